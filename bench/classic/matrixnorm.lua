-- The largest singular value (the norm) of the infinite matrix A(i, j) = 1 / ((i + j)(i + j + 1)
-- / 2 + i + 1) on 350 x 350 (the Computer Language Benchmarks Game's
-- matrix-norm program), printed in units of 1e-9. One table holds the three
-- vectors u, v and the scratch t at offsets 0, n and 2n.
local vec = {}

local function A(i, j)
  local ij = i + j
  return 1.0 / (ij * (ij + 1) / 2 + i + 1)
end

local function mulAv(n, from, to)
  for i = 0, n - 1 do
    local sum = 0.0
    for j = 0, n - 1 do sum = sum + A(i, j) * vec[from + j + 1] end
    vec[to + i + 1] = sum
  end
end

local function mulAtv(n, from, to)
  for i = 0, n - 1 do
    local sum = 0.0
    for j = 0, n - 1 do sum = sum + A(j, i) * vec[from + j + 1] end
    vec[to + i + 1] = sum
  end
end

local function mulAtAv(n, from, to)
  mulAv(n, from, 2 * n)
  mulAtv(n, 2 * n, to)
end

local function matrixnorm(n)
  for i = 1, n do vec[i] = 1.0 end
  for i = 1, 10 do
    mulAtAv(n, 0, n)
    mulAtAv(n, n, 0)
  end
  local vBv, vv = 0.0, 0.0
  for i = 1, n do
    local ui, vi = vec[i], vec[n + i]
    vBv = vBv + ui * vi
    vv = vv + vi * vi
  end
  return math.floor(math.sqrt(vBv / vv) * 1e9)
end

local function bench()
  return matrixnorm(350)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
