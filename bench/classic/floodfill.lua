-- A 2-D grid flood fill: a 700 x 700 grid of cells (a row after row in one
-- table), about three in ten walls placed by a linear congruential
-- generator, filled from the middle through open neighbours with an
-- explicit stack; the cells reached are counted, twice with other walls.
local grid = {}
local stack = {}
local seed = 1

local function setup(w, h, density)
  for i = 1, w * h do
    seed = (seed * 1103 + 12345) % 2147483648
    local cell = 0
    if (seed - seed % 65536) / 65536 % 100 < density then cell = 1 end
    grid[i] = cell
  end
end

local function push(top, cell)
  if grid[cell] == 0 then
    grid[cell] = 2
    top = top + 1
    stack[top] = cell
  end
  return top
end

local function fill(w, h)
  local start = (h - h % 2) / 2 * w + (w - w % 2) / 2 + 1
  grid[start] = 0
  local top = push(0, start)
  local count = 0
  while top > 0 do
    local cell = stack[top]
    top = top - 1
    count = count + 1
    local x = (cell - 1) % w
    if x > 0 then top = push(top, cell - 1) end
    if x < w - 1 then top = push(top, cell + 1) end
    if cell > w then top = push(top, cell - w) end
    if cell <= w * (h - 1) then top = push(top, cell + w) end
  end
  return count
end

local function bench()
  seed = 1
  setup(700, 700, 30)
  local total = fill(700, 700)
  setup(700, 700, 38)
  return total + fill(700, 700)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
