-- A JSON-like document as nested tables, built bottom-up and walked: a node
-- is { 1, child count, children... }, a number { 2, value } or a text
-- { 3, text }; the walk sums the numbers, the texts' lengths and the nodes.
-- Four levels of eight fan-out over leaves of three, walked twenty times.
local function build(depth, n)
  if depth == 0 then
    if n % 3 == 0 then
      local text = { 3, "key" .. n }
      return text
    end
    local number = { 2, n % 1000 }
    return number
  end
  local count = 8
  if depth == 1 then count = 3 end
  local node = { 1, count, 0, 0, 0, 0, 0, 0, 0, 0 }
  for k = 1, count do node[2 + k] = build(depth - 1, n * 8 + k) end
  return node
end

local function walk(node)
  local kind = node[1]
  if kind == 2 then return node[2] end
  if kind == 3 then return #node[2] end
  local total = 1
  for k = 1, node[2] do total = total + walk(node[2 + k]) end
  return total
end

local function bench()
  local total = 0
  for i = 1, 4 do
    local tree = build(5, i)
    for j = 1, 5 do total = total + walk(tree) end
  end
  return total
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
