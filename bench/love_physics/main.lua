-- The physics scene of bench/Physics_bench.cpp in LOVE: 1,500 dynamic boxes
-- of 1 × 1 m (density 1, friction 0.2) in 30 rows of 50 in a static
-- container (a floor and two walls), gravity 10 m/s², steps of 1/60 s with 8
-- velocity and 8 position iterations. Each step a Lua post-solve callback
-- counts the solved contacts (the engine's collision events count the
-- contact pairs), Lua reads every body's position and angle (the engine's
-- controller reads every box's x, y and image_angle), and a 640 × 480 frame
-- is presented. The first steps run untimed as a warm-up; the clock runs
-- over the next ones. Prints the time, the contacts, the boxes' mean place
-- in pixels and the steps a second.
local STEPS = tonumber(os.getenv("PHYSICS_STEPS") or "600")
local WARMUP = tonumber(os.getenv("PHYSICS_WARMUP") or "30")
local COLUMNS, ROWS = 50, 30
local SCALE = 0.1 -- metres a pixel, as the engine's room

local function boxX(i) return 23 + (i % COLUMNS) * 12 + (math.floor(i / COLUMNS) % 2) * 3 end
local function boxY(i) return 464 - math.floor(i / COLUMNS) * 12 end
local walls = {{320, 475, 320, 5}, {5, 240, 5, 240}, {635, 240, 5, 240}}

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
    local shape = love.physics.newRectangleShape(1, 1)
    for i = 0, COLUMNS * ROWS - 1 do
        local body = love.physics.newBody(world, boxX(i) * SCALE, boxY(i) * SCALE, "dynamic")
        local fixture = love.physics.newFixture(body, shape, 1)
        fixture:setFriction(0.2)
        boxes[#boxes + 1] = body
    end
    local sum = 0
    local function step()
        world:update(1 / 60, 8, 8)
        for i = 1, #boxes do
            local x, y = boxes[i]:getPosition()
            sum = sum + x / SCALE + y / SCALE - math.deg(boxes[i]:getAngle())
        end
        love.graphics.clear(0, 0, 0)
        love.graphics.present()
    end
    for _ = 1, WARMUP do step() end
    contacts = 0
    local start = love.timer.getTime()
    for _ = 1, STEPS do step() end
    local seconds = love.timer.getTime() - start
    local mx, my = 0, 0
    for i = 1, #boxes do
        local x, y = boxes[i]:getPosition()
        mx, my = mx + x / SCALE, my + y / SCALE
    end
    io.write(string.format("love: %d steps of %d boxes in %.3f s (%d contacts, mean box at %.1f, %.1f), %.1f fps\n",
        STEPS, #boxes, seconds, contacts, mx / #boxes, my / #boxes, STEPS / seconds))
    io.flush()
    return function() return 0 end
end
