-- The empty-frame scene presents a 640 x 480 frame without vertical sync, as
-- the engine's side does; no sound.
function love.conf(t)
    t.window.width = 640
    t.window.height = 480
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
end
