-- A float loop calling arithmetic built-ins: a damped oscillator stepped
-- 1,000,000 times, its position's square root, absolute value and floor
-- taken each step, the sum printed in units of 1e-3.
local function floatmath(steps)
  local x, v, dt = 1.0, 0.0, 0.001
  local sum = 0.0
  for i = 1, steps do
    local a = -x * 4.0 - v * 0.01
    v = v + a * dt
    x = x + v * dt
    local m = math.abs(x)
    sum = sum + math.sqrt(m) + math.floor(m * 100.0) * 0.01 + math.abs(v) * 0.5
  end
  return math.floor(sum * 1000)
end

local function bench()
  return floatmath(1000000)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
