-- The Computer Language Benchmarks Game's spectral-norm on 400 x 400: the
-- vectors u, v and the scratch t in tables of their own, the matrix
-- A(i, j) = 1 / ((i + j)(i + j + 1) / 2 + i + 1) worked out inline; the
-- norm printed in units of 1e-9. A table is written only through the name
-- that holds it, so A^T is applied by one function per target.
local u, v, t = {}, {}, {}

-- t = A x
local function mulAv(n, x)
  for i = 0, n - 1 do
    local sum = 0.0
    for j = 0, n - 1 do
      local ij = i + j
      sum = sum + x[j + 1] / (ij * (ij + 1) / 2 + i + 1)
    end
    t[i + 1] = sum
  end
end

-- The i-th element of A^T t.
local function atRow(n, i)
  local sum = 0.0
  for j = 0, n - 1 do
    local ij = i + j
    sum = sum + t[j + 1] / (ij * (ij + 1) / 2 + j + 1)
  end
  return sum
end

local function mulAtAvToV(n)
  mulAv(n, u)
  for i = 0, n - 1 do v[i + 1] = atRow(n, i) end
end

local function mulAtAvToU(n)
  mulAv(n, v)
  for i = 0, n - 1 do u[i + 1] = atRow(n, i) end
end

local function eigennorm(n)
  for i = 1, n do
    u[i] = 1.0
    v[i] = 0.0
    t[i] = 0.0
  end
  for i = 1, 10 do
    mulAtAvToV(n)
    mulAtAvToU(n)
  end
  local vBv, vv = 0.0, 0.0
  for i = 1, n do
    vBv = vBv + u[i] * v[i]
    vv = vv + v[i] * v[i]
  end
  return math.floor(math.sqrt(vBv / vv) * 1e9)
end

local function bench()
  return eigennorm(400)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
