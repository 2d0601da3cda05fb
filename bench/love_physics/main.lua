-- The physics scene of bench/Physics_bench.cpp in LOVE: 2,000 dynamic boxes
-- of 1.6 × 1.6 m (density 1, friction 0.2) in 50 rows of 40 over a static
-- floor between two static walls, gravity 10 m/s², steps of 1/60 s with 10
-- velocity and 10 position iterations. Each step also reads every box's
-- position and angle into a table (the engine writes them back into its
-- instances) and counts the solved contacts in a post-solve callback (the
-- engine turns them into collision events). The first steps run untimed as
-- a warm-up; the clock runs over the next ones. Prints the steps a second.
local STEPS = tonumber(os.getenv("PHYSICS_STEPS") or "300")
local WARMUP = tonumber(os.getenv("PHYSICS_WARMUP") or "30")
local COLUMNS, ROWS = 40, 50
local SCALE = 0.1 -- metres a pixel, as the engine's room

local function boxX(i) return 30 + (i % COLUMNS) * 20 + (math.floor(i / COLUMNS) % 2) * 4 end
local function boxY(i) return 1190 - math.floor(i / COLUMNS) * 20 end
local walls = {{420, 1210, 440, 10}, {0, 650, 10, 570}, {840, 650, 10, 570}}

function love.run()
    love.physics.setMeter(1)
    local world = love.physics.newWorld(0, 10, true)
    local contacts = 0
    world:setCallbacks(nil, nil, nil, function() contacts = contacts + 1 end)
    for _, w in ipairs(walls) do
        local body = love.physics.newBody(world, w[1] * SCALE, w[2] * SCALE, "static")
        love.physics.newFixture(body, love.physics.newRectangleShape(2 * w[3] * SCALE, 2 * w[4] * SCALE), 0)
    end
    local boxes = {}
    local shape = love.physics.newRectangleShape(1.6, 1.6)
    for i = 0, COLUMNS * ROWS - 1 do
        -- The engine places instances at whole pixels.
        local body = love.physics.newBody(world, math.floor(boxX(i)) * SCALE, math.floor(boxY(i)) * SCALE, "dynamic")
        local fixture = love.physics.newFixture(body, shape, 1)
        fixture:setFriction(0.2)
        boxes[#boxes + 1] = body
    end
    local xs, ys, angles = {}, {}, {}
    local function step()
        world:update(1 / 60, 10, 10)
        for i = 1, #boxes do
            local b = boxes[i]
            xs[i], ys[i] = b:getPosition()
            angles[i] = -math.deg(b:getAngle())
        end
    end
    for _ = 1, WARMUP do step() end
    contacts = 0
    local start = love.timer.getTime()
    for _ = 1, STEPS do step() end
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d steps of %d boxes in %.3f s (%d contacts, top box at y %.1f), %.1f fps\n", STEPS,
        #boxes, seconds, contacts, ys[#boxes] / SCALE, STEPS / seconds))
    io.flush()
    return function() return 0 end
end
