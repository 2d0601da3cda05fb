-- Text work: lines of numbers joined with commas, each line then split
-- again (searching for the comma, copying the piece, reading its number),
-- its digits 7 counted byte by byte and its upper-case form measured, and
-- an alphabet built character by character.
local function strings(lines)
  local total = 0
  for k = 1, lines do
    local line = ""
    for i = 1, 60 do line = line .. i * k .. "," end
    local rest = line
    while #rest > 0 do
      local p = rest:find(",", 1, true)
      total = total + tonumber(rest:sub(1, p - 1))
      rest = rest:sub(p + 1, #rest)
    end
    for i = 1, #line do
      if line:byte(i) == 55 then total = total + 1 end
    end
    local word = ""
    for c = 97, 122 do word = word .. string.char(c) end
    total = total + #word:upper() + #line
  end
  return total
end

local function bench()
  return strings(5000)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
