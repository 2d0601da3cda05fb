-- Binary trees of two-element tables, built bottom-up and walked (the
-- Computer Language Benchmarks Game's binary-trees) to depth 14: a leaf
-- holds two zeros. The nodes of all trees walked are counted.
local function bottomUp(depth)
  if depth > 0 then
    depth = depth - 1
    local left, right = bottomUp(depth), bottomUp(depth)
    local node = { left, right }
    return node
  end
  local leaf = { 0, 0 }
  return leaf
end

local function check(tree)
  local left = tree[1]
  if left ~= 0 then
    local right = tree[2]
    return 1 + check(left) + check(right)
  end
  return 1
end

local function binarytrees(maxDepth)
  local total = check(bottomUp(maxDepth + 1))
  local longLived = bottomUp(maxDepth)
  local depth = 4
  while depth <= maxDepth do
    local iterations = 1
    for i = 1, maxDepth - depth + 4 do iterations = iterations * 2 end
    for i = 1, iterations do total = total + check(bottomUp(depth)) end
    depth = depth + 2
  end
  return total + check(longLived)
end

local function bench()
  return binarytrees(14)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
