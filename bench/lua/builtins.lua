-- The same million calls as bench/ScriptLibrary_bench.cpp, in Lua 5.4:
-- math.sin, math.random, string.sub and math.atan, each after a warm-up.
-- Prints one line per routine: "<built-in> <nanoseconds per call>".
local CALLS, WARMUP = 1000000, 100000
local sin, random, sub, atan = math.sin, math.random, string.sub, math.atan
local clock = os.clock
local sink

local function time(run)
  run(WARMUP)
  local start = clock()
  run(CALLS)
  return (clock() - start) * 1e9 / CALLS
end

local text = "DEEP DRILL SQUAD"
local results = {
  {"sin", time(function(n) for i = 0, n - 1 do sink = sin(i * 0.001) end end)},
  {"irandom", time(function(n) for _ = 1, n do sink = random(0, 100) end end)},
  {"string_copy", time(function(n)
    for i = 0, n - 1 do local s = 1 + (i & 7); sink = sub(text, s, s + 4) end
  end)},
  {"point_direction", time(function(n)
    for i = 0, n - 1 do sink = atan(((i >> 8) & 255) - 128, (i & 255) - 128) end
  end)},
}
for _, r in ipairs(results) do print(string.format("%s %.2f", r[1], r[2])) end
