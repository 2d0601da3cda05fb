-- The tilemap scene of bench/Tilemap_bench.cpp in LOVE: the same 256 x 256
-- cells of 16 x 16 tiles from the same 64 x 64 tileset, seen through a
-- 640 x 480 view that scrolls as the engine's does, for 200 frames back to
-- back (no sleep between them); the clock stops once the last frame has been
-- read back from the GPU. Prints the frame rate and quits. Like the engine's
-- tilemap drawing, each frame takes only the cells in view: they are added
-- to a stream SpriteBatch, cleared every frame, and drawn at once.
local FRAMES = tonumber(os.getenv("TILEMAP_FRAMES") or "200")
local CELLS, TILE, SIDE, WIDTH, HEIGHT = 256, 16, 64, 640, 480

-- The same 32-bit linear congruential generator.
local state = 12345
local function nextRandom()
    state = (state * 1664525 + 1013904223) % 4294967296
    return math.floor(state / 256) / 16777216
end

-- Tile t is a square of its own colour with a darker one-pixel rim.
local function tilesetImage()
    local data = love.image.newImageData(SIDE, SIDE)
    data:mapPixel(function(x, y)
        local t = math.floor(y / TILE) * 4 + math.floor(x / TILE)
        local rim = (x % TILE == 0 or y % TILE == 0) and 2 or 1
        local r = math.floor((40 + 13 * t) / rim)
        local g = math.floor((200 - 11 * t) / rim)
        local b = math.floor((90 + 9 * t) / rim)
        return r / 255, g / 255, b / 255, 1
    end)
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

-- The map: cells[row * CELLS + column + 1] is the quad of that cell's tile.
local function buildMap()
    local quads = {}
    for t = 0, 15 do
        quads[t] = love.graphics.newQuad((t % 4) * TILE, math.floor(t / 4) * TILE, TILE, TILE, SIDE, SIDE)
    end
    local cells = {}
    for i = 1, CELLS * CELLS do
        cells[i] = quads[1 + math.floor(nextRandom() * 15)]
    end
    return cells
end

-- The cells that meet the view, added to the emptied batch, then drawn.
local function drawFrame(batch, cells, frame)
    local x = (frame * 7) % (CELLS * TILE - WIDTH)
    local y = (frame * 5) % (CELLS * TILE - HEIGHT)
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    batch:clear()
    local left, right = math.floor(x / TILE), math.min(CELLS - 1, math.floor((x + WIDTH - 1) / TILE))
    local top, bottom = math.floor(y / TILE), math.min(CELLS - 1, math.floor((y + HEIGHT - 1) / TILE))
    for row = top, bottom do
        local base = row * CELLS + 1
        for column = left, right do
            batch:add(cells[base + column], column * TILE, row * TILE)
        end
    end
    love.graphics.draw(batch, -x, -y)
    love.graphics.present()
end

function love.run()
    local image = tilesetImage()
    local cells = buildMap()
    local batch = love.graphics.newSpriteBatch(image, (WIDTH / TILE + 1) * (HEIGHT / TILE + 1), "stream")
    -- One frame outside the timing, as in the engine's run.
    drawFrame(batch, cells, 0)
    local start = love.timer.getTime()
    for frame = 1, FRAMES do
        love.event.pump()
        drawFrame(batch, cells, frame)
    end
    -- Wait for the GPU: reading a pixel back waits for all the work before it.
    local canvas = love.graphics.newCanvas(1, 1)
    love.graphics.setCanvas(canvas)
    love.graphics.rectangle("fill", 0, 0, 1, 1)
    love.graphics.setCanvas()
    canvas:newImageData()
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d frames of a %d x %d-cell tilemap in %.3f s, %.1f fps\n", FRAMES, CELLS, CELLS,
        seconds, FRAMES / seconds))
    io.flush()
    return function() return 0 end
end
