-- Eight queens by backtracking over tables of free rows and diagonals
-- (after "Are We Fast Yet"'s Queens), solved 10,000 times a run.
local freeRows = {}
local freeMaxs = {}
local freeMins = {}
local queenRows = {}

local function placeQueen(c)
  for r = 1, 8 do
    if freeRows[r] and freeMaxs[c + r] and freeMins[c - r + 8] then
      queenRows[r] = c
      freeRows[r] = false
      freeMaxs[c + r] = false
      freeMins[c - r + 8] = false
      if c == 8 then return true end
      if placeQueen(c + 1) then return true end
      freeRows[r] = true
      freeMaxs[c + r] = true
      freeMins[c - r + 8] = true
    end
  end
  return false
end

local function queens()
  for i = 1, 8 do freeRows[i] = true end
  for i = 1, 16 do
    freeMaxs[i] = true
    freeMins[i] = true
  end
  return placeQueen(1)
end

local function bench()
  local solved = 0
  for i = 1, 10000 do
    if queens() then solved = solved + queenRows[1] end
  end
  return solved
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
