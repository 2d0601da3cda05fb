-- A k-nucleotide-like count: a sequence of 400,000 bases drawn by a linear
-- congruential generator, then for k = 1, 2, 4, 6 and 8 the number of times
-- each k-mer occurs, counted in a table indexed by the k-mer read as a
-- base-4 number (up to 65,536 counters). The checksum weighs each count by
-- its k-mer.
local bases = {}
local counts = {}
local seed = 7

local function generate(n)
  for i = 1, n do
    seed = (seed * 1103 + 12345) % 65536
    local r = seed % 16
    local b = 0
    if r >= 5 then b = 1 end
    if r >= 8 then b = 2 end
    if r >= 11 then b = 3 end
    bases[i] = b
  end
end

local function count(n, k)
  local size = 1
  for i = 1, k do size = size * 4 end
  for i = 1, size do counts[i] = 0 end
  local key = 0
  for i = 1, k - 1 do key = key * 4 + bases[i] end
  for i = k, n do
    key = key % (size / 4) * 4 + bases[i]
    counts[key + 1] = counts[key + 1] + 1
  end
  local sum = 0
  local most = 0
  for i = 1, size do
    local c = counts[i]
    sum = (sum + c * (i % 1000 + 1)) % 1000000007
    if c > most then most = c end
  end
  return sum + most
end

local function bench()
  seed = 7
  generate(400000)
  local total = 0
  total = total + count(400000, 1)
  total = total + count(400000, 2)
  total = total + count(400000, 4)
  total = total + count(400000, 6)
  total = total + count(400000, 8)
  return total
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
