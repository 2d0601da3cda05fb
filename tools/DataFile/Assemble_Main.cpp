// loomwright-asm <text> <data file>: assembles a bytecode text into a data
// file of one room whose creation code is the entry "main"; every other
// entry is a script, in the order of the text. The runner plays it with
// "-headless -game <data file>" and ends after the creation code.
#include "DataFile/DataFileWriter.h"
#include "DataFile/DataFileWriter_Code.h"
#include "DataFile/DataFileWriter_Rooms.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names of the text's entries other than "main", in order.
std::vector<std::string> ScriptNames(const std::string& text)
{
    std::vector<std::string> names;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string directive, name;
        if (words >> directive >> name && directive == ".code" && name != "main") names.push_back(name);
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: loomwright-asm <text> <data file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    DataFile::Assembler assembler;
    if (!assembler.Assemble(text.str())) {
        std::fprintf(stderr, "%s: %s\n", argv[1], assembler.Error().c_str());
        return 1;
    }
    if (assembler.CodeIndex("main") < 0) {
        std::fprintf(stderr, "%s: no entry \"main\"\n", argv[1]);
        return 1;
    }
    DataFile::Writer w;
    DataFile::HeaderSpec header;
    header.gameName = "assembled";
    header.roomOrder = {0};
    w.Gen8(header);
    DataFile::Objt(w, {});
    DataFile::RoomSpec room;
    room.name = "room_main";
    room.creationCode = assembler.CodeIndex("main");
    DataFile::Room(w, {room});
    // Scripts come before the code, whose function names may name them.
    std::vector<DataFile::ScriptSpec> scripts;
    for (const std::string& name : ScriptNames(text.str()))
        scripts.push_back({name, static_cast<uint32_t>(assembler.CodeIndex(name))});
    w.Scpt(scripts);
    w.Glob({});
    assembler.WriteChunks(w);
    if (!w.WriteFile(argv[2])) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
