-- Fannkuch-redux on the permutations of 9 (the Computer Language Benchmarks
-- Game's fannkuch-redux): the checksum times 1000 plus the most flips.
local function fannkuch(n)
  local perm = {}
  local perm1 = {}
  local count = {}
  local maxFlips, checksum, permCount = 0, 0, 0
  for i = 1, n do perm1[i] = i - 1 end
  local r = n
  while true do
    while r ~= 1 do
      count[r] = r
      r = r - 1
    end
    for i = 1, n do perm[i] = perm1[i] end
    local flips = 0
    local k = perm[1]
    while k ~= 0 do
      local i, j = 1, k + 1
      while i < j do
        local t = perm[i]
        perm[i] = perm[j]
        perm[j] = t
        i = i + 1
        j = j - 1
      end
      flips = flips + 1
      k = perm[1]
    end
    if flips > maxFlips then maxFlips = flips end
    if permCount % 2 == 0 then checksum = checksum + flips else checksum = checksum - flips end
    while true do
      if r == n then return checksum * 1000 + maxFlips end
      local perm0 = perm1[1]
      for i = 1, r do perm1[i] = perm1[i + 1] end
      perm1[r + 1] = perm0
      count[r + 1] = count[r + 1] - 1
      if count[r + 1] > 0 then break end
      r = r + 1
    end
    permCount = permCount + 1
  end
end

local function bench()
  return fannkuch(9)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
