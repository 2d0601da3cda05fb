-- The empty-frame scene of bench/EmptyFrame_bench.cpp in LOVE: each frame
-- pumps the events, clears the window to black and presents it, as LOVE's
-- own loop does with nothing to draw. The first frames run untimed as a
-- warm-up; the clock runs over the next ones. Prints the frames counted,
-- the time and the frame rate.
local FRAMES = tonumber(os.getenv("FRAME_COUNT") or "600")
local WARMUP = tonumber(os.getenv("FRAME_WARMUP") or "30")

function love.run()
    local counted = 0
    local function frame()
        love.event.pump()
        love.graphics.clear(0, 0, 0)
        love.graphics.present()
        counted = counted + 1
    end
    for _ = 1, WARMUP do frame() end
    counted = 0
    local start = love.timer.getTime()
    for _ = 1, FRAMES do frame() end
    local seconds = love.timer.getTime() - start
    io.write(string.format("love: %d frames in %.3f s, %.1f fps\n", counted, seconds, counted / seconds))
    io.flush()
    return function() return 0 end
end
