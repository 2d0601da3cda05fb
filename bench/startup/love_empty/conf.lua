-- An empty project: LOVE's own window at 640 x 480 and its default modules.
function love.conf(t)
    t.window.width = 640
    t.window.height = 480
    t.window.title = "empty"
end
