-- The window of the vertex-buffer scene: 640 × 480, no vsync, nothing the scene does not use.
function love.conf(t)
    t.window.width = 640
    t.window.height = 480
    t.window.vsync = 0
    t.window.title = "vertex"
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
