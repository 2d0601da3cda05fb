-- The Jovian planets' orbits (the Computer Language Benchmarks Game's
-- n-body): 200,000 steps, the system's energy printed in units of 1e-9.
local PI = 3.141592653589793
local SOLAR_MASS = 4 * PI * PI
local DAYS = 365.24
local x = {}
local y = {}
local z = {}
local vx = {}
local vy = {}
local vz = {}
local mass = {}

local function body(i, px, py, pz, pvx, pvy, pvz, m)
  x[i] = px
  y[i] = py
  z[i] = pz
  vx[i] = pvx * DAYS
  vy[i] = pvy * DAYS
  vz[i] = pvz * DAYS
  mass[i] = m * SOLAR_MASS
end

local function init()
  body(1, 0, 0, 0, 0, 0, 0, 1)
  body(2, 4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
    1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04)
  body(3, 8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
    -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04)
  body(4, 1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
    2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05)
  body(5, 1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
    2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05)
  local px, py, pz = 0.0, 0.0, 0.0
  for i = 1, 5 do
    px = px + vx[i] * mass[i]
    py = py + vy[i] * mass[i]
    pz = pz + vz[i] * mass[i]
  end
  vx[1] = -px / SOLAR_MASS
  vy[1] = -py / SOLAR_MASS
  vz[1] = -pz / SOLAR_MASS
end

local function advance(dt)
  for i = 1, 5 do
    local xi, yi, zi = x[i], y[i], z[i]
    local vxi, vyi, vzi = vx[i], vy[i], vz[i]
    local mi = mass[i]
    for j = i + 1, 5 do
      local dx, dy, dz = xi - x[j], yi - y[j], zi - z[j]
      local d2 = dx * dx + dy * dy + dz * dz
      local mag = dt / (d2 * math.sqrt(d2))
      local mj = mass[j] * mag
      vxi = vxi - dx * mj
      vyi = vyi - dy * mj
      vzi = vzi - dz * mj
      local mim = mi * mag
      vx[j] = vx[j] + dx * mim
      vy[j] = vy[j] + dy * mim
      vz[j] = vz[j] + dz * mim
    end
    vx[i] = vxi
    vy[i] = vyi
    vz[i] = vzi
  end
  for i = 1, 5 do
    x[i] = x[i] + dt * vx[i]
    y[i] = y[i] + dt * vy[i]
    z[i] = z[i] + dt * vz[i]
  end
end

local function energy()
  local e = 0.0
  for i = 1, 5 do
    local mi = mass[i]
    e = e + 0.5 * mi * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i])
    for j = i + 1, 5 do
      local dx, dy, dz = x[i] - x[j], y[i] - y[j], z[i] - z[j]
      e = e - mi * mass[j] / math.sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end

local function bench()
  init()
  for step = 1, 200000 do advance(0.01) end
  return math.floor(energy() * 1e9)
end

local runs = tonumber(os.getenv("CLASSIC_RUNS"))
local result = 0
for run = 1, runs do result = bench() end
print(result)
