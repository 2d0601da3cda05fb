-- The audio scene needs sound only: no window, no graphics.
function love.conf(t)
    t.window = nil
    t.modules.window = false
    t.modules.graphics = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.image = false
    t.modules.font = false
end
