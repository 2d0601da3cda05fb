-- The sprite scene of bench/SpriteQuads_bench.cpp in LOVE: SPRITE_COUNT
-- (10,000) rotated, alpha-blended 32 x 32 sprites a frame for SPRITE_FRAMES
-- (200) frames back to back (no sleep between them), positions and angles
-- from the same generator. The first frame is drawn outside the timing, as in
-- the engine's run, and the clock stops once the last frame has been read
-- back from the GPU. Prints the frame rate with the main thread's CPU time per
-- frame and quits.
local FRAMES = tonumber(os.getenv("SPRITE_FRAMES") or "200")
local SPRITES = tonumber(os.getenv("SPRITE_COUNT") or "10000")
local SIDE = 32
local THROUGH_CANVAS = os.getenv("SPRITE_CANVAS") == "1"

-- The main thread's CPU time in seconds (printed per frame beside the frame rate).
local ffi = require("ffi")
ffi.cdef[[
typedef struct { long tv_sec; long tv_nsec; } lw_timespec;
int clock_gettime(int clock, lw_timespec* now);
]]
local function threadCpuSeconds()
    local now = ffi.new("lw_timespec")
    ffi.C.clock_gettime(3, now) -- CLOCK_THREAD_CPUTIME_ID
    return tonumber(now.tv_sec) + tonumber(now.tv_nsec) / 1e9
end

-- The same 32-bit linear congruential generator.
local state = 12345
local function nextRandom()
    state = (state * 1664525 + 1013904223) % 4294967296
    return math.floor(state / 256) / 16777216
end

local function discImage()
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
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

local function drawFrame(image, sprites, frame, canvas)
    if canvas then love.graphics.setCanvas(canvas) end
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    love.graphics.setColor(1, 1, 1, 0.8)
    local turn = 0.02 * frame
    for i = 1, #sprites do
        local s = sprites[i]
        love.graphics.draw(image, s[1], s[2], s[3] + turn, 1, 1, 16, 16)
    end
    if canvas then
        love.graphics.setCanvas()
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.setBlendMode("replace")
        love.graphics.draw(canvas, 0, 0)
        love.graphics.setBlendMode("alpha")
    end
    love.graphics.present()
end

function love.run()
    local image = discImage()
    local canvas = THROUGH_CANVAS and love.graphics.newCanvas(640, 480) or nil
    local sprites = {}
    for i = 1, SPRITES do
        local x = nextRandom() * 640
        local y = nextRandom() * 480
        local angle = nextRandom() * 6.2831853
        sprites[i] = {x, y, angle}
    end
    -- One frame outside the timing: the window's first showing and the program's first use.
    drawFrame(image, sprites, 0, canvas)
    local start = love.timer.getTime()
    local mainStart = threadCpuSeconds()
    for frame = 0, FRAMES - 1 do
        love.event.pump()
        drawFrame(image, sprites, frame, canvas)
    end
    -- Wait for the GPU: reading a pixel back waits for all the work before it.
    local probe = love.graphics.newCanvas(1, 1)
    love.graphics.setCanvas(probe)
    love.graphics.rectangle("fill", 0, 0, 1, 1)
    love.graphics.setCanvas()
    probe:newImageData()
    local seconds = love.timer.getTime() - start
    local mainMs = (threadCpuSeconds() - mainStart) * 1000 / FRAMES
    io.write(string.format("love: %d frames of %d sprites in %.3f s, main thread %.2f ms/frame, %.1f fps\n", FRAMES,
        SPRITES, seconds, mainMs, FRAMES / seconds))
    io.flush()
    return function() return 0 end
end
