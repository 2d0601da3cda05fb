-- Sieve of Eratosthenes over a table of flags (after "Are We Fast Yet"'s
-- Sieve): the primes up to 50,000, counted a hundred times a run.
local flags = {}

local function sieve(size)
  local count = 0
  for i = 1, size do flags[i] = true end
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
  local count = 0
  for n = 1, 100 do count = sieve(50000) end
  return count
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
