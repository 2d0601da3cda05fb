-- The audio scene of bench/Audio_bench.cpp in LOVE: WAV_VOICES looping
-- static sources of one WAV tone and OGG_STREAMS looping stream sources of
-- Ogg files, which lie beside this file (the comparison script copies both
-- into one folder). After a second of warm-up the
-- process's CPU time (user and system, from /proc/self/stat) is taken over
-- AUDIO_SECONDS of frames at 60 a second; prints it as percent of one core.
local seconds = tonumber(os.getenv("AUDIO_SECONDS") or "5")
local wavVoices = tonumber(os.getenv("WAV_VOICES") or "64")
local oggStreams = tonumber(os.getenv("OGG_STREAMS") or "4")
local sources = {}

local function cpuSeconds()
    local f = io.open("/proc/self/stat", "r")
    local line = f:read("*l")
    f:close()
    local rest = line:match("%) (.*)")
    local fields = {}
    for field in rest:gmatch("%S+") do fields[#fields + 1] = field end
    -- utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
    return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

function love.run()
    local tone = love.sound.newSoundData("tone.wav")
    local playing = 0
    for i = 1, wavVoices do
        local s = love.audio.newSource(tone)
        s:setLooping(true)
        if s:play() then playing = playing + 1 end
        sources[#sources + 1] = s
    end
    for i = 1, oggStreams do
        local s = love.audio.newSource("stream" .. i .. ".ogg", "stream")
        s:setLooping(true)
        if s:play() then playing = playing + 1 end
        sources[#sources + 1] = s
    end
    return function()
        local frame = 1 / 60
        local function run(duration)
            local start = love.timer.getTime()
            local next = start
            while love.timer.getTime() - start < duration do
                next = next + frame
                local wait = next - love.timer.getTime()
                if wait > 0 then love.timer.sleep(wait) end
            end
        end
        run(1.0)
        local cpu, wall = cpuSeconds(), love.timer.getTime()
        run(seconds)
        cpu, wall = cpuSeconds() - cpu, love.timer.getTime() - wall
        print(string.format("love: %.2f%% of one core (%d of %d sources playing)", 100 * cpu / wall, playing,
                            wavVoices + oggStreams))
        return 0
    end
end
