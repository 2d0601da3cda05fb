-- The particle scene of bench/Particles_bench.cpp in LOVE: a ParticleSystem
-- of 100,000 live particles updated and drawn each frame for 200 frames.
-- 500 particles a step over the whole screen, each living 200 steps (a step
-- is 1/60 s), moving 1 pixel a step in a random direction and fading out,
-- drawn from the engine's disk shape (a 64 × 64 disk of radius 30, its edge
-- smoothed by 4 × 4 samples a pixel) at size 0.0625. The system is filled to
-- its steady count first, outside the timing; the clock stops once the last
-- frame has been read back from the GPU. Prints the frame rate and quits.
local FRAMES = tonumber(os.getenv("PARTICLE_FRAMES") or "200")
local EMIT = tonumber(os.getenv("PARTICLE_EMIT") or "500")
local LIFE = 200
local STEP = 1 / 60

local function diskImage()
    local side, samples = 64, 4
    local data = love.image.newImageData(side, side)
    for y = 0, side - 1 do
        for x = 0, side - 1 do
            local covered = 0
            for sy = 0, samples - 1 do
                for sx = 0, samples - 1 do
                    local dx = x + (sx + 0.5) / samples - side / 2
                    local dy = y + (sy + 0.5) / samples - side / 2
                    if math.sqrt(dx * dx + dy * dy) <= 30 then covered = covered + 1 end
                end
            end
            data:setPixel(x, y, 1, 1, 1, math.floor(covered / (samples * samples) * 255 + 0.5) / 255)
        end
    end
    return love.graphics.newImage(data)
end

local function drawScene(system)
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    system:update(STEP)
    love.graphics.draw(system)
end

function love.run()
    local system = love.graphics.newParticleSystem(diskImage(), EMIT * LIFE)
    system:setParticleLifetime(LIFE * STEP)
    system:setEmissionRate(EMIT / STEP)
    system:setEmissionArea("uniform", 320, 240)
    system:setPosition(320, 240)
    system:setSpeed(1 / STEP)
    system:setSpread(2 * math.pi)
    system:setSizes(0.0625)
    system:setColors(1, 160 / 255, 64 / 255, 1, 1, 160 / 255, 64 / 255, 0)
    system:start()

    -- Filled to the steady count, and one frame drawn, outside the timing.
    for _ = 1, LIFE do system:update(STEP) end
    drawScene(system)
    love.graphics.present()
    local live = system:getCount()

    local start = love.timer.getTime()
    for _ = 1, FRAMES do
        love.event.pump()
        drawScene(system)
        love.graphics.present()
    end
    -- Wait for the GPU: reading a pixel back waits for all the work before it.
    local canvas = love.graphics.newCanvas(1, 1)
    love.graphics.setCanvas(canvas)
    love.graphics.rectangle("fill", 0, 0, 1, 1)
    love.graphics.setCanvas()
    canvas:newImageData()
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d frames of %d particles in %.3f s, %.1f fps\n", FRAMES, live, seconds,
        FRAMES / seconds))
    io.flush()
    return function() return 0 end
end
