-- Sieve of Eratosthenes over one table of 2,000,001 flags, filled and swept
-- upward: the primes up to two million, counted once a run.
local flags = {}

local function sieve(size)
  for i = 1, size do flags[i] = true end
  local count = 0
  for i = 2, size do
    if flags[i] then
      count = count + 1
      local k = i + i
      while k <= size do
        flags[k] = false
        k = k + i
      end
    end
  end
  return count
end

local function bench()
  return sieve(2000001)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
