-- The sprite scene of bench/SpriteQuads_bench.cpp in LOVE: 10,000 rotated,
-- alpha-blended 32 x 32 sprites a frame for 200 frames, positions and angles
-- from the same generator. Prints the frame rate and quits.
local FRAMES = tonumber(os.getenv("SPRITE_FRAMES") or "200")
local SPRITES = tonumber(os.getenv("SPRITE_COUNT") or "10000")
local SIDE = 32
local SCALE = tonumber(os.getenv("SPRITE_SCALE") or "1")

local image
local sprites = {}
local frame = -1 -- one frame outside the timing, as in the engine's run
local start

-- The same 32-bit linear congruential generator.
local state = 12345
local function nextRandom()
    state = (state * 1664525 + 1013904223) % 4294967296
    return math.floor(state / 256) / 16777216
end

function love.load()
    local data = love.image.newImageData(SIDE, SIDE)
    for y = 0, SIDE - 1 do
        for x = 0, SIDE - 1 do
            local dx, dy = x + 0.5 - SIDE / 2, y + 0.5 - SIDE / 2
            local edge = math.max(0, math.min(1, 16 - math.sqrt(dx * dx + dy * dy)))
            local alpha = math.floor(edge * 255) / 255
            local red = ((128 + 4 * x) % 256) / 255
            data:setPixel(x, y, red, 128 / 255, (255 - 4 * y) / 255, alpha)
        end
    end
    image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    for i = 1, SPRITES do
        local x = nextRandom() * 640
        local y = nextRandom() * 480
        local angle = nextRandom() * 6.2831853
        sprites[i] = {x, y, angle}
    end
end

function love.draw()
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    love.graphics.setColor(1, 1, 1, 0.8)
    local turn = 0.02 * math.max(frame, 0)
    for i = 1, SPRITES do
        local s = sprites[i]
        love.graphics.draw(image, s[1], s[2], s[3] + turn, SCALE, SCALE, 16, 16)
    end
end

function love.update()
    frame = frame + 1
    if frame == 0 then
        start = love.timer.getTime()
    elseif frame == FRAMES then
        local seconds = love.timer.getTime() - start
        io.write(string.format("love: %d frames of %d sprites in %.3f s, %.1f fps\n", FRAMES, SPRITES, seconds,
            FRAMES / seconds))
        io.flush()
        love.event.quit()
    end
end
