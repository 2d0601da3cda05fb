-- Text built and searched: a text of 4,000 words made piece by piece,
-- then, for each of 3,000 search words, the text cut at each match and the
-- matches counted by searching what is left; the letters 'e' counted byte
-- by byte.
local function word(n)
  local w = ""
  local k = n
  while k > 0 do
    w = w .. string.char(97 + k % 7)
    k = (k - k % 7) / 7
  end
  return w
end

local function textsearch(words, searches)
  local text = ""
  for i = 1, words do text = text .. word(i * 37 % 1000 + 1) .. " " end
  local total = 0
  for s = 1, searches do
    local needle = " " .. word(s) .. " "
    -- The needle ends the searched text, so each search finds it.
    local rest = text .. needle
    local p = rest:find(needle, 1, true)
    while p < #rest - #needle + 1 do
      total = total + 1
      rest = rest:sub(p + 1, #rest)
      p = rest:find(needle, 1, true)
    end
  end
  for i = 1, #text do
    if text:byte(i) == 101 then total = total + 1 end
  end
  return total + #text
end

local function bench()
  return textsearch(4000, 3000)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
