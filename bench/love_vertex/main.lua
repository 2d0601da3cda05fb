-- The vertex-buffer scene of bench/VertexBuffer_bench.cpp in LOVE: the same
-- 1,000,000 small textured triangles a frame, from one static Mesh made once
-- (position, texture coordinate, colour), with the same 8 × 8 checkerboard
-- texture, for 5 frames. A loop of its own runs the frames back to back (no
-- sleep between them); the clock stops once the last frame has been read
-- back from the GPU. Prints the frame rate and quits.
local FRAMES = tonumber(os.getenv("VERTEX_FRAMES") or "5")
local TRIANGLES = tonumber(os.getenv("VERTEX_TRIANGLES") or "1000000")
local SIDE = 4

-- The same 32-bit linear congruential generator.
local state = 12345
local function nextRandom()
    state = (state * 1664525 + 1013904223) % 4294967296
    return math.floor(state / 256) / 16777216
end

local function checkerTexture()
    local data = love.image.newImageData(8, 8)
    for y = 0, 7 do
        for x = 0, 7 do
            if (math.floor(x / 2) + math.floor(y / 2)) % 2 == 1 then
                data:setPixel(x, y, 0xE0 / 255, 0xA0 / 255, 0x40 / 255, 1)
            else
                data:setPixel(x, y, 0x40 / 255, 0x60 / 255, 0xC0 / 255, 1)
            end
        end
    end
    local image = love.graphics.newImage(data)
    image:setFilter("nearest", "nearest")
    return image
end

local function makeMesh()
    local vertices = {}
    for _ = 1, TRIANGLES do
        local x = nextRandom() * (640 - SIDE)
        local y = nextRandom() * (480 - SIDE)
        vertices[#vertices + 1] = {x, y, 0, 0, 1, 1, 1, 1}
        vertices[#vertices + 1] = {x + SIDE, y, 1, 0, 1, 1, 1, 1}
        vertices[#vertices + 1] = {x, y + SIDE, 0, 1, 1, 1, 1, 1}
    end
    local mesh = love.graphics.newMesh(vertices, "triangles", "static")
    mesh:setTexture(checkerTexture())
    return mesh
end

local function drawScene(mesh)
    love.graphics.clear(16 / 255, 32 / 255, 48 / 255)
    love.graphics.draw(mesh)
end

function love.run()
    local mesh = makeMesh()
    -- One frame outside the timing, as in the engine's run.
    drawScene(mesh)
    love.graphics.present()
    local start = love.timer.getTime()
    for _ = 1, FRAMES do
        love.event.pump()
        drawScene(mesh)
        love.graphics.present()
    end
    -- Wait for the GPU: reading a pixel back waits for all the work before it.
    local canvas = love.graphics.newCanvas(1, 1)
    love.graphics.setCanvas(canvas)
    love.graphics.rectangle("fill", 0, 0, 1, 1)
    love.graphics.setCanvas()
    canvas:newImageData()
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d frames of %d triangles in %.3f s, %.2f fps\n", FRAMES, TRIANGLES, seconds,
        FRAMES / seconds))
    io.flush()
    return function() return 0 end
end
