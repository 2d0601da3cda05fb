-- The text scene of bench/Text_bench.cpp in LOVE: 100 lines of 100
-- characters a frame (10,000 glyphs) for 200 frames, printed with the same
-- font file at 12 pixels to the em, the lines from the same generator.
-- A loop of its own runs the frames back to back (no sleep between them);
-- the clock stops once the last frame has been read back from the GPU.
-- Prints the frame rate and quits.
local FRAMES = tonumber(os.getenv("TEXT_FRAMES") or "200")
local LINES = tonumber(os.getenv("TEXT_LINES") or "100")
local FACE = os.getenv("TEXT_FACE") or "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local COLUMNS = 100
local ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?-+*/()"

-- The same 32-bit linear congruential generator.
local state = 12345
local function nextRandom()
    state = (state * 1664525 + 1013904223) % 4294967296
    return math.floor(state / 256) / 16777216
end

local function makeLines()
    local lines = {}
    for i = 1, LINES do
        local chars = {}
        for j = 1, COLUMNS do
            local k = math.floor(nextRandom() * #ALPHABET) + 1
            chars[j] = ALPHABET:sub(k, k)
        end
        lines[i] = table.concat(chars)
    end
    return lines
end

local function drawScene(font, lines)
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    love.graphics.setFont(font)
    love.graphics.setColor(1, 1, 1, 1)
    for i = 1, LINES do
        love.graphics.print(lines[i], 2, (i - 1) * 480 / LINES)
    end
end

function love.run()
    local file = assert(io.open(FACE, "rb"))
    local bytes = file:read("*a")
    file:close()
    local font = love.graphics.newFont(love.filesystem.newFileData(bytes, "face.ttf"), 12)
    local lines = makeLines()

    -- One frame outside the timing, as in the engine's run.
    drawScene(font, lines)
    love.graphics.present()
    local start = love.timer.getTime()
    for _ = 1, FRAMES do
        love.event.pump()
        drawScene(font, lines)
        love.graphics.present()
    end
    -- Wait for the GPU: reading a pixel back waits for all the work before it.
    local canvas = love.graphics.newCanvas(1, 1)
    love.graphics.setCanvas(canvas)
    love.graphics.rectangle("fill", 0, 0, 1, 1)
    love.graphics.setCanvas()
    canvas:newImageData()
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d frames of %d glyphs in %.3f s, %.1f fps\n", FRAMES, LINES * COLUMNS, seconds,
        FRAMES / seconds))
    io.flush()
    return function() return 0 end
end
