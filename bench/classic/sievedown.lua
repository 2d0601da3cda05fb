-- The sieve of sieveup.lua swept downward: the 2,000,001 flags filled from
-- the top, each prime's multiples struck from the highest one down, and the
-- primes counted from the top.
local flags = {}

local function sieve(size)
  for i = size, 1, -1 do flags[i] = true end
  local i = 2
  while i * i <= size do
    if flags[i] then
      local k = size - size % i
      while k > i do
        flags[k] = false
        k = k - i
      end
    end
    i = i + 1
  end
  local count = 0
  for j = size, 2, -1 do
    if flags[j] then count = count + 1 end
  end
  return count
end

local function bench()
  return sieve(2000001)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
