-- A table filled upward from empty, one element past its end at a time, to
-- 2,000,000 elements; a few of them summed.
local items = {}

local function fill(count)
  items = {}
  for i = 1, count do items[i] = i end
  return items[1] + items[count - 1] + items[count]
end

local function bench()
  return fill(2000000)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
