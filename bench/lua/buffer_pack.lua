-- The same 10,000,000 values as bench/Buffer_bench.cpp in Lua 5.4: u8, s32
-- and f64 in turn, each packed with string.pack (little-endian) into a
-- string built from chunks, then read back with string.unpack, after a
-- warm-up of the whole count. Prints "write <ns per value>" and "read <ns per value>".
local VALUES = 10000000
local pack, unpack, concat = string.pack, string.unpack, table.concat
local clock = os.clock
local formats = {"<B", "<i4", "<d"}

local function value_at(i)
  local k = i % 3
  if k == 0 then return i & 255 elseif k == 1 then return -i else return i * 0.5 end
end

local function write(n)
  local chunks, parts = {}, {}
  for i = 0, n - 1 do
    parts[#parts + 1] = pack(formats[i % 3 + 1], value_at(i))
    if #parts == 4096 then chunks[#chunks + 1] = concat(parts); parts = {} end
  end
  chunks[#chunks + 1] = concat(parts)
  return concat(chunks)
end

local function read(data, n)
  local pos, sum, v = 1, 0, 0
  for i = 0, n - 1 do
    v, pos = unpack(formats[i % 3 + 1], data, pos)
    sum = sum + v
  end
  return sum
end

read(write(VALUES), VALUES) -- the warm-up runs the whole count
local start = clock()
local data = write(VALUES)
local write_ns = (clock() - start) * 1e9 / VALUES
start = clock()
local sum = read(data, VALUES)
local read_ns = (clock() - start) * 1e9 / VALUES
local expected = 0
for i = 0, VALUES - 1 do expected = expected + value_at(i) end
assert(sum == expected, "the values read back differ from those written")
print(string.format("write %.2f", write_ns))
print(string.format("read %.2f", read_ns))
