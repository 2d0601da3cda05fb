// Games whose code is bytecode written as assembler text, run by the built
// loomwright-runner: the scripts' output (the "-output" file), the runner's
// log and the exit code.
#pragma once

#include "Base/Error.h"
#include "Code/Code_Main.h"
#include "Code/Code_Object.h"
#include "Code/VM_Exec.h"
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Extensions.h"
#include "DataFile/DataFileWriter_Rooms.h"
#include "DataFile/DataFileWriter_Shaders.h"
#include "DataFile/DataFileWriter_Sprites.h"
#include "Runner/RunnerTestSupport.h"
#include "Script/Script_Main.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace BytecodeGame {

struct Game {
    std::string code;                 // assembler text
    std::string roomCreation;         // code entry run as the room's creation code ("" for none)
    std::vector<std::string> scripts; // code entries that are scripts, by script index
    std::vector<DataFile::ObjectSpec> objects;
    std::vector<DataFile::RoomInstanceSpec> instances;
    bool withRoom = true;
    // Rooms 1, 2 ... after room_main, in the room order after it.
    std::vector<DataFile::RoomSpec> moreRooms;
    // The header's last instance and tile ids: new ones count up from them.
    uint32_t lastInstanceId = 100000, lastTileId = 10000000;
    uint32_t roomColour = 0; // the room's background colour, red in the low byte
    // The layer runtime (major version 2): backgrounds with tile sets, and
    // the room's layer records (room format 2).
    uint32_t major = 1;
    std::vector<DataFile::BackgroundSpec> backgrounds;
    std::vector<DataFile::RoomLayerSpec> layers;
    uint32_t infoFlags = 0; // the header's info flags (0x8000: the object runtime is on)
    std::vector<DataFile::ShaderSpec> shaders; // the "SHDR" chunk, when any
    // Sprites with their texture-page entries and pages, when any.
    std::vector<DataFile::SpriteSpec> sprites;
    std::vector<DataFile::TexturePageEntrySpec> entries;
    std::vector<DataFile::TexturePageSpec> pages;
    // 14 and below: the older code, variable and function layouts, and the
    // older opcode numbering the runner maps back at load.
    uint8_t bytecodeVersion = 16;
    std::vector<DataFile::ExtensionPackageSpec> extensions; // the "EXTN" chunk, when any
    int32_t steamAppId = 0; // the header's Steam app id
    // Changes the built file before it is read: a layout another writer may
    // choose where ours has one of its own.
    std::function<void(std::vector<uint8_t>& file)> restate;
    int32_t gameId = 0;     // the header's game id
    // False: the variable chunk names no instance variable; the code carries
    // their ids (see DataFile::Assembler::WriteChunks).
    bool listInstanceVariables = true;
};

struct Run {
    int exitCode = -1;
    std::string output; // the scripts' output
    std::string log;    // the runner's log
    std::string err;
    std::string out; // the program's standard output

    // What the game printed: the scripts' output file holds nothing else.
    std::string Printed() const { return output; }
};

// Points the runner's save folder into the scratch folder while it lives;
// a game's saves land in <folder>/bytecode/.
struct SaveHome {
    explicit SaveHome(const std::string& folder) { setenv("XDG_DATA_HOME", folder.c_str(), 1); }
    ~SaveHome() { unsetenv("XDG_DATA_HOME"); }
};

// Copies a picture the game saved (screen_save) beside the build, for people
// to look at, under `keptAs` (its own name when empty); false when the game
// saved none.
inline bool KeepSavedPicture(const ScratchFolder& folder, const std::string& name, const std::string& keptAs = "")
{
    const std::string saved = folder.File("bytecode/" + name);
    if (!std::filesystem::exists(saved)) return false;
    if (const char* build = std::getenv("LW_TEST_BINARY_DIR"))
        std::filesystem::copy_file(saved, std::string(build) + "/" + (keptAs.empty() ? name : keptAs),
                                   std::filesystem::copy_options::overwrite_existing);
    return true;
}

// The pixel at (x, y) of a PNG file as 0xAARRGGBB; 0 when it cannot be read.
inline uint32_t PixelOf(const std::string& path, uint32_t x, uint32_t y)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return 0;
    image.format = PNG_FORMAT_BGRA;
    std::vector<uint32_t> words(PNG_IMAGE_SIZE(image) / 4);
    if (!png_image_finish_read(&image, nullptr, words.data(), 0, nullptr) || x >= image.width || y >= image.height)
        return 0;
    return words[size_t(y) * image.width + x];
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The data file (and its debug side file) of a game; fails the test when the
// assembler refuses the text.
inline DataFile::Writer Build(const Game& game, DataFile::Assembler& assembler)
{
    EXPECT_TRUE(assembler.Assemble(game.code)) << assembler.Error();
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "bytecode";
    header.roomOrder = {0};
    for (uint32_t more = 1; more <= game.moreRooms.size(); ++more) header.roomOrder.push_back(more);
    header.lastInstanceId = game.lastInstanceId;
    header.lastTileId = game.lastTileId;
    header.major = game.major;
    header.infoFlags = game.infoFlags;
    header.bytecodeVersion = game.bytecodeVersion;
    header.steamAppId = static_cast<uint32_t>(game.steamAppId);
    header.gameId = static_cast<uint32_t>(game.gameId);
    w.Gen8(header);
    if (!game.extensions.empty()) DataFile::Extn(w, game.extensions);
    if (!game.backgrounds.empty()) DataFile::Bgnd(w, game.backgrounds, game.major);
    if (!game.entries.empty()) DataFile::Tpag(w, game.entries);
    if (!game.pages.empty()) DataFile::Txtr(w, game.pages);
    if (!game.sprites.empty()) DataFile::Sprt(w, game.sprites, game.major);
    DataFile::Objt(w, game.objects, game.bytecodeVersion);
    if (game.withRoom) {
        DataFile::RoomSpec room;
        room.name = "room_main";
        room.creationCode = game.roomCreation.empty() ? -1 : assembler.CodeIndex(game.roomCreation);
        room.colour = game.roomColour;
        room.instances = game.instances;
        room.layers = game.layers;
        if (!game.layers.empty()) room.flags = 2u << 16;
        std::vector<DataFile::RoomSpec> rooms = {room};
        rooms.insert(rooms.end(), game.moreRooms.begin(), game.moreRooms.end());
        DataFile::Room(w, rooms, game.bytecodeVersion);
    }
    // Scripts come before the code, whose function names may name them.
    std::vector<DataFile::ScriptSpec> scripts;
    for (const std::string& name : game.scripts)
        scripts.push_back({name, static_cast<uint32_t>(assembler.CodeIndex(name))});
    w.Scpt(scripts);
    w.Glob({});
    if (!game.shaders.empty())
        DataFile::Shdr(w, game.shaders);
    if (game.bytecodeVersion >= 15) {
        assembler.WriteChunks(w, game.listInstanceVariables);
    } else {
        std::string refusal;
        EXPECT_TRUE(assembler.WriteVersion14Chunks(w, &refusal)) << refusal;
    }
    return w;
}

// Arguments written as "real 1.5", "i32 5", "i64 5000000000", "bool 1",
// "str ab", "undef", "null", "unset", "array", "ptr".
inline RValue MakeArgument(const std::string& text)
{
    const std::string kind = text.substr(0, text.find(' '));
    const std::string rest = text.find(' ') == std::string::npos ? "" : text.substr(text.find(' ') + 1);
    RValue v;
    ValueMakeUndefined(v);
    if (kind == "real") ValueMakeReal(v, std::stod(rest));
    else if (kind == "i32") ValueMakeInt32(v, std::stoi(rest));
    else if (kind == "i64") ValueMakeInt64(v, std::stoll(rest));
    else if (kind == "bool") ValueMakeBool(v, rest == "1");
    else if (kind == "str") ValueMakeString(v, rest.c_str());
    else if (kind == "null") v.kind = VALUE_NULL;
    else if (kind == "unset") v.kind = VALUE_UNSET;
    else if (kind == "array") {
        RValue element;
        ValueMakeReal(element, 1);
        ArraySetElement(v, element, 0);
        v.pArray->owner = nullptr; // the value is copied into the run
    }
    else if (kind == "emptyarray") { // an array that has no rows at all
        v.kind = VALUE_ARRAY;
        v.pArray = ArrayCreate(nullptr);
    }
    else if (kind == "ptr") ValueMakePointer(v, &v);
    return v;
}

// One argument in assembler form: an integer, a double or a string.
struct Arg {
    std::string push;
    Arg(int i) : push(" push.i " + std::to_string(i) + "\n conv.i.v\n") {}
    Arg(double d) : push(" push.d " + std::to_string(d) + "\n conv.d.v\n") {}
    Arg(const char* s) : push(" push.s \"" + std::string(s) + "\"\n conv.s.v\n") {}
};

// Assembler text that pushes the arguments (the last one first) and calls the
// routine, leaving its result on the stack.
inline std::string CallWith(const std::string& routine, const std::vector<Arg>& args)
{
    std::string text;
    for (auto a = args.rbegin(); a != args.rend(); ++a) text += a->push;
    return text + " call.i " + routine + " " + std::to_string(args.size()) + "\n";
}

inline std::string CallWithInts(const std::string& routine, const std::vector<int>& args)
{
    return CallWith(routine, std::vector<Arg>(args.begin(), args.end()));
}

// The call's result printed on the scripts' output.
inline std::string Printed(const std::string& call)
{
    return call + " call.i show_debug_message 1\n popz.v\n";
}

// The call's result dropped.
inline std::string Dropped(const std::string& call)
{
    return call + " popz.v\n";
}

// The room's creation code: the steps, then the end of the code.
inline void SetRoomCreation(Game& game, const std::vector<std::string>& steps)
{
    game.code = ".code room_create\n";
    for (const std::string& step : steps)
        game.code += step;
    game.code += " exit.i\n";
    game.roomCreation = "room_create";
}

// The room holds one instance of one object, `name`, with these events.
inline void PlaceOne(Game& game, const std::string& name, std::vector<DataFile::EventSpec> events)
{
    DataFile::ObjectSpec object;
    object.name = name;
    object.events = std::move(events);
    game.objects = {object};
    game.instances = {{0, 0, 0, 100001}};
}

// The room holds one instance of one object, `name`, whose step event runs
// the game's second code unit.
inline void PlaceOneStepper(Game& game, const std::string& name)
{
    PlaceOne(game, name, {{3, 0, 1}});
}

// A game whose room prints "room started", then calls `external` (no
// arguments, a real result) of the native library `fileName` in the game
// folder through an extension package.
inline Game ExtensionCallGame(const char* fileName, const char* external)
{
    DataFile::ExtensionFunctionSpec function;
    function.name = "ext_call";
    function.id = 0;
    function.externalName = external;
    function.resultKind = 2;
    DataFile::ExtensionFileSpec file;
    file.fileName = fileName;
    file.functions = {function};
    DataFile::ExtensionPackageSpec package;
    package.name = "calling";
    package.files = {file};
    Game game;
    game.extensions = {package};
    SetRoomCreation(game, {Printed(" push.s \"room started\"\n conv.s.v\n"), Dropped(CallWith("ext_call", {}))});
    return game;
}

// Runs the game with the options in front of the runner's own.
inline Run PlayWith(const ScratchFolder& folder, const Game& game, std::vector<std::string> arguments)
{
    DataFile::Assembler assembler;
    std::vector<uint8_t> bytes = Build(game, assembler).Build();
    if (game.restate) game.restate(bytes);
    const std::string file = folder.File("game.win");
    EXPECT_TRUE(DataFile::WriteBytes(file, bytes));
    EXPECT_TRUE(DataFile::WriteBytes(folder.File("game.kwdebug"), assembler.DebugFile()));
    const std::string output = folder.File("output.txt"), log = folder.File("runner.txt");
    arguments.insert(arguments.end(), {"-output", output, "-debugoutput", log, "-game", file});
    const ProgramResult r = RunProgram(RunnerProgramPath(), arguments, folder.Path());
    return {r.exitCode, ReadText(output), ReadText(log), r.err, r.out};
}

// Runs the game headless (it ends after the room's creation code).
inline Run Play(const ScratchFolder& folder, const Game& game, std::vector<std::string> extra = {})
{
    extra.insert(extra.begin(), "-headless");
    return PlayWith(folder, game, std::move(extra));
}

// Runs the game frame by frame in the offscreen window until its own code
// ends it (game_end).
inline Run PlayFrames(const ScratchFolder& folder, const Game& game)
{
    return PlayWith(folder, game, {});
}

// A game read in this process through the runner's own loading; its code
// entries run on the machine with the global object as self. A fatal error
// is recorded instead of ending the process.
class InProcess {
public:
    explicit InProcess(const Game& game)
    {
        ResetRunnerState();
        g_headless = true;
        s_exits = 0;
        g_processExit = [](int) { ++s_exits; };
        m_block = Build(game, m_assembler).Build();
        if (game.restate) game.restate(m_block);
        m_loaded = PreScanBlock(m_block) && GameDataChunks(m_block.data(), static_cast<uint32_t>(m_block.size())) &&
                   Script_Prepare();
    }
    ~InProcess()
    {
        g_processExit = nullptr;
        ReleaseRunnerState();
    }
    InProcess(const InProcess&) = delete;
    InProcess& operator=(const InProcess&) = delete;

    bool Loaded() const { return m_loaded; }

    // Runs an entry; its result (unset when it left none). The arguments are
    // copied into the run; `locals`, when given, is the run's locals object.
    RValue Run(const std::string& name, std::vector<RValue> arguments = {}, KWObjectBase* locals = nullptr)
    {
        g_error.fatalOccurred = false;
        CCode code(m_assembler.CodeIndex(name), false);
        RValue result;
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNSET;
        VM::Exec(&code, g_globalObject, g_globalObject, &result, locals, static_cast<int32_t>(arguments.size()),
                 arguments.empty() ? nullptr : arguments.data());
        return result;
    }

    // The result as text ("none" when there is none); releases it.
    std::string RunText(const std::string& name, std::vector<RValue> arguments = {})
    {
        RValue result = Run(name, std::move(arguments));
        if (ValueKind(result) == VALUE_UNSET) return "none";
        const std::string text = Text(result);
        ValueFree(result);
        return text;
    }

    static std::string Text(RValue value)
    {
        ValueTextBuffer buffer;
        ValueTextBuffer_Init(buffer, 64);
        ValueToText(value, buffer);
        std::string text = buffer.text;
        ValueTextBuffer_Free(buffer);
        return text;
    }
    // The text of the last error report, "" when there was none.
    static std::string LastError() { return g_error.last; }
    // Fatal errors since the game was read.
    static int Exits() { return s_exits; }

    const DataFile::Assembler& Assembler() const { return m_assembler; }

private:
    static inline int s_exits = 0;
    DataFile::Assembler m_assembler;
    std::vector<uint8_t> m_block;
    bool m_loaded = false;
};

} // namespace BytecodeGame
