-- The Mandelbrot set on a 750 x 750 grid, at most 50 iterations a point
-- (after the Computer Language Benchmarks Game's mandelbrot): the points
-- that stay inside, counted.
local function mandelbrot(size)
  local inside = 0
  for y = 0, size - 1 do
    local ci = 2.0 * y / size - 1.0
    for x = 0, size - 1 do
      local cr = 2.0 * x / size - 1.5
      local zr, zi, zrzr, zizi = 0.0, 0.0, 0.0, 0.0
      local i = 0
      while i < 50 and zrzr + zizi <= 4.0 do
        zi = 2.0 * zr * zi + ci
        zr = zrzr - zizi + cr
        zrzr = zr * zr
        zizi = zi * zi
        i = i + 1
      end
      if zrzr + zizi <= 4.0 then inside = inside + 1 end
    end
  end
  return inside
end

local function bench()
  return mandelbrot(750)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
