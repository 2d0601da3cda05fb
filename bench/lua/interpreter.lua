-- The four programs of bench/Interpreter_bench.cpp's comparison group, in
-- Lua 5.4, written as the assembled programs compute them: recursive
-- fib(30); a nested loop summing a 1000 x 1000 array of reals; a text built
-- from 100,000 pieces (100 lines of the numbers 0 to 999, each line then
-- added to the whole); 1,000,000 calls of a two-argument function.
-- Each runs once as a warm-up (its result checked), then again and again
-- for at least half a second, as Google Benchmark times the engine's side;
-- prints one line per program: "<name> <mean nanoseconds per run>".
local MIN_SECONDS = 0.5
local clock = os.clock

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local data = {}
for i = 0, 999 do
  local row = {}
  for j = 0, 999 do row[j + 1] = i + j + 0.5 end
  data[i + 1] = row
end

local function array_sum()
  local sum = 0.0
  for i = 0, 999 do
    for j = 0, 999 do sum = sum + data[i + 1][j + 1] end
  end
  return sum
end

local function string_build()
  local total = ""
  for _ = 0, 99 do
    local line = ""
    for j = 0, 999 do line = line .. j end
    total = total .. line
  end
  return total
end

local function add2(a, b) return a + b end
local function script_calls()
  local s = 0.0
  for i = 0, 999999 do s = add2(s, i) end
  return s
end

local programs = {
  {"fib30", function() return fib(30) end, 832040},
  {"array_sum", array_sum, 999500000},
  {"string_build", function() return #string_build() end, 289000},
  {"script_calls", script_calls, 499999500000},
}
for _, p in ipairs(programs) do
  local name, run, expected = p[1], p[2], p[3]
  if run() ~= expected then error(name .. " computed the wrong result") end
  local runs, start = 0, clock()
  repeat
    run()
    runs = runs + 1
  until clock() - start >= MIN_SECONDS
  print(string.format("%s %.0f", name, (clock() - start) * 1e9 / runs))
end
