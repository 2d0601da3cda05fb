-- The array fill of bench/Interpreter_bench.cpp's BM_ArrayGrow in Lua 5.4:
-- a fresh table filled upward, element i holding i, to 1,000, 10,000,
-- 100,000, 1,000,000 and 2,000,000 elements. Each size runs once as a
-- warm-up (its length checked), then again and again for at least half a
-- second, as Google Benchmark times the engine's side; prints one line per
-- size: "grow_<count> <mean nanoseconds per run>".
local MIN_SECONDS = 0.5
local clock = os.clock

local grown
local function grow(count)
  grown = {}
  local i = 0
  while i < count do
    grown[i + 1] = i
    i = i + 1
  end
  return i
end

for _, count in ipairs({1000, 10000, 100000, 1000000, 2000000}) do
  if grow(count) ~= count or #grown ~= count then error("grow " .. count .. " filled the wrong length") end
  local runs, start = 0, clock()
  repeat
    grow(count)
    runs = runs + 1
  until clock() - start >= MIN_SECONDS
  print(string.format("grow_%d %.0f", count, (clock() - start) * 1e9 / runs))
end
