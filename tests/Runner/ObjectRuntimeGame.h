// Games of the object runtime written as assembler text: printing values
// as the runtime's text, try blocks, throws, scripts and the room creation
// code that runs them with the script-object flag of the header set.
#pragma once

#include "Runner/BytecodeGame.h"

#include <string>
#include <vector>

namespace ObjectRuntimeGame {

constexpr uint32_t kScriptObjects = 0x8000;

inline std::string Show(const std::string& text)
{
    return " push.s \"" + text + "\"\n conv.s.v\n call.i show_debug_message 1\n popz.v\n";
}

// Prints the value that `compute` leaves, as the runtime's text ("" + value).
inline std::string ShowValue(const std::string& compute)
{
    return " push.s \"\"\n conv.s.v\n" + compute + " add.v.v js\n call.i show_debug_message 1\n popz.v\n";
}

// Prints "<label> <text of the value on top>" and drops it.
inline std::string ShowLabelled(const std::string& label)
{
    return " pop.v.v local.shown\n push.s \"" + label + " \"\n conv.s.v\n push.v local.shown\n add.v.v js\n"
           " call.i show_debug_message 1\n popz.v\n";
}

// A try block around `body` whose catch code (named `name`) runs `handler`
// on the thrown value.
inline std::string TryCatchWith(const std::string& body, const std::string& handler, const std::string& name)
{
    return " push.i -1\n conv.i.v\n push.i @" + name + "\n conv.i.v\n call.i @@try_hook@@ 2\n popz.v\n" + body +
           " call.i @@try_unhook@@ 0\n popz.v\n b " + name + "_end\n" + name + ":\n call.i @@try_unhook@@ 0\n popz.v\n" +
           handler + " call.i @@finish_catch@@ 0\n popz.v\n" + name + "_end:\n";
}

// The same whose catch prints "<label> <thrown value>".
inline std::string TryCatch(const std::string& body, const std::string& label, const std::string& name)
{
    return TryCatchWith(body, ShowLabelled(label), name);
}

inline std::string Throw(const std::string& text)
{
    return " push.s \"" + text + "\"\n conv.s.v\n call.i @@throw@@ 1\n popz.v\n";
}

// A script of the object runtime: its code starts past an "exit" at offset 0,
// so that loading does not run it as code of the global scope.
inline std::string Script(const std::string& name, const std::string& body)
{
    return ".code " + name + " start=4\n exit.i\n" + body + " exit.i\n";
}

inline BytecodeGame::Game ObjectGame(const std::string& creation, const std::string& scripts = "")
{
    BytecodeGame::Game game;
    game.infoFlags = kScriptObjects;
    game.code = scripts + ".code room_create\n" + creation + " exit.i\n";
    game.roomCreation = "room_create";
    return game;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) lines.push_back(text.substr(at, end - at));
    return lines;
}

} // namespace ObjectRuntimeGame
