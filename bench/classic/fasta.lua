-- The Computer Language Benchmarks Game's fasta, its output folded into a
-- checksum: 200,000 bases cut from the repeated ALU text and 400,000 drawn
-- from the weighted alphabet by the linear congruential generator, in
-- lines of 60, each line's bytes hashed into the sum.
local ALU = "GGCCGGGCGCGGTGGCTCACGCCTGTAATCCCAGCACTTTGGGAGGCCGAGGCGGGCGGATCACCTGAGGTCAGGAGTTCGAGACCAGCCTGGCCAACATGGTGAAACCCCGTCTCTACTAAAAATACAAAAATTAGCCGGGCGTGGTGGCGCGCGCCTGTAATCCCAGCTACTCGGGAGGCTGAGGCAGGAGAATCGCTTGAACCCGGGAGGCGGAGGTTGCAGTGAGCCGAGATCGCGCCACTGCACTCCAGCCTGGGCGACAGAGCGAGACTCCGTCTCAAAAA"
local codes = {}
local weights = {}
local seed = 42

local function random(max)
  seed = (seed * 3877 + 29573) % 139968
  return max * seed / 139968
end

-- The cumulative weights of the 15 IUB codes.
local function setup()
  local letters = "acgtBDHKMNRSVWY"
  local p = { 0.27, 0.12, 0.12, 0.27, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02, 0.02 }
  local sum = 0.0
  for i = 1, 15 do
    sum = sum + p[i]
    weights[i] = sum
    codes[i] = letters:byte(i)
  end
end

local function hash(line, h)
  for i = 1, #line do h = (h * 31 + line:byte(i)) % 1000000007 end
  return h
end

local function repeatFasta(n, h)
  local text = ALU .. ALU
  local size = #ALU
  local start = 1
  while n > 0 do
    local len = 60
    if n < 60 then len = n end
    h = hash(text:sub(start, start + len - 1), h)
    start = start + len
    if start > size then start = start - size end
    n = n - len
  end
  return h
end

local function randomFasta(n, h)
  while n > 0 do
    local len = 60
    if n < 60 then len = n end
    local line = ""
    for i = 1, len do
      local r = random(1.0)
      local k = 1
      while weights[k] < r and k < 15 do k = k + 1 end
      line = line .. string.char(codes[k])
    end
    h = hash(line, h)
    n = n - len
  end
  return h
end

local function bench()
  seed = 42
  local h = repeatFasta(200000, 0)
  return randomFasta(400000, h)
end

setup()
local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
