/*
 * Keeps the score table in memory and turns it into file bytes and back. Loading decodes straight
 * into g_highScores, place by place, so damage costs only the places from that point on. Saving
 * encodes the whole table, writes a second file and swaps it in. Two flags link the calls:
 * changed, raised by an addition, lets the shutdown save run, and damagedFileKept, raised by a
 * load, makes the next save put the old file aside.
 */
#include "Run/Run_Score.h"

#include "Platform/Console.h"
#include "Option/Option_RunnerState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

HighScoreTable g_highScores;
HighScoreDisplay g_highScoreDisplay;

namespace {

constexpr char kMagic[4] = {'H', 'I', 'S', 'C'};
constexpr uint8_t kPadding = 0xF0;
const std::optional<std::string> kNoName;

bool ValidPlace(int place)
{
    return place >= 1 && place <= HIGHSCORE_PLACES;
}

std::optional<std::string> NameOf(const char* name)
{
    return name != nullptr ? std::optional<std::string>(name) : std::nullopt;
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    // Lowest byte first, whatever the machine's own order: 300 becomes 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t GetU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

// The file's bytes: each entry is its name length, the name, padding to a
// multiple of 4, and the score. A place without a name has length 0; its
// score is written like any other, so no score is lost on the way through
// the file.
std::vector<uint8_t> Encode(const HighScoreTable& table)
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    // Holds the place of the length field, which is known only once all entries are written.
    PutU32(out, 0);
    for (const HighScorePlace& place : table.places) {
        const std::string name = place.name.value_or("");
        // The header is 8 bytes, so padding the whole buffer to a multiple of 4 also aligns each
        // entry. "Ann" takes 4 + 3 + 1 + 4 = 12 bytes.
        PutU32(out, static_cast<uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        while (out.size() % 4 != 0) out.push_back(kPadding);
        PutU32(out, static_cast<uint32_t>(place.score));
    }
    // The length counts the whole file, the 8 header bytes included.
    const uint32_t length = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
    return out;
}

// Reads the places the bytes hold into the table. Returns the damage found
// (empty for none) and the first place not read.
std::string Decode(const std::vector<uint8_t>& bytes, HighScoreTable& table, int& firstUnread)
{
    firstUnread = 1;
    const size_t size = bytes.size();
    if (size < 8 || std::memcmp(bytes.data(), kMagic, 4) != 0) return "it does not start with HISC";
    // A length field smaller than the file passes; the reads below are bounded by the real size
    // instead.
    if (GetU32(bytes.data() + 4) > size) return "its length field is larger than the file";
    size_t at = 8;
    for (int place = 1; place <= HIGHSCORE_PLACES; ++place) {
        // The position never passes the size, so this unsigned subtraction cannot wrap.
        if (size - at < 4) return "it ends before place " + std::to_string(place);
        const uint32_t length = GetU32(bytes.data() + at);
        at += 4;
        // Must come before the rounding below: a length of 0xFFFFFFFF plus 3 would wrap to 2 and
        // slip past the size test.
        if (length > HIGHSCORE_NAME_LIMIT)
            return "the name of place " + std::to_string(place) + " is " + std::to_string(length) + " bytes long";
        // Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8.
        const size_t padded = (length + 3u) & ~size_t(3);
        if (size - at < padded + 4) return "it ends inside place " + std::to_string(place);
        HighScorePlace& p = table.places[place - 1];
        p.name = length == 0 ? std::nullopt
                             : std::optional<std::string>(std::string(bytes.begin() + long(at), bytes.begin() + long(at + length)));
        at += padded;
        p.score = static_cast<int32_t>(GetU32(bytes.data() + at));
        at += 4;
        // Moves on only after both name and score are stored, so a place cut short keeps its old
        // contents.
        firstUnread = place + 1;
    }
    return {};
}

std::string SavePath()
{
    const std::string& folder = Runner_SaveFolder();
    // The two are joined as they are, so the folder must bring its own closing separator. An empty
    // result makes the load and the save do nothing.
    return folder.empty() ? std::string() : folder + HIGHSCORE_FILE_NAME;
}

} // namespace

void HighScore_Set(int place, const char* name, int32_t score)
{
    if (!ValidPlace(place)) return;
    // Neither sorts the table nor raises the changed flag, so the order is up to the caller and
    // HighScore_SaveIfChanged does not act on this alone.
    g_highScores.places[place - 1] = HighScorePlace{std::string(name != nullptr ? name : ""), score};
}

void HighScore_Add(const char* name, int32_t score)
{
    // Equal scores keep the earlier entry above: with 90, 70, 70, 50 a new 70 lands at index 3,
    // place 4.
    int at = 0;
    while (at < HIGHSCORE_PLACES && g_highScores.places[at].score >= score) ++at;
    if (at == HIGHSCORE_PLACES) return;
    // Runs from the bottom up, so each entry is moved down before its slot is overwritten.
    for (int p = HIGHSCORE_PLACES - 1; p > at; --p) g_highScores.places[p] = std::move(g_highScores.places[p - 1]);
    g_highScores.places[at] = HighScorePlace{NameOf(name), score};
    g_highScores.changed = true;
}

int32_t HighScore_Value(int place)
{
    return ValidPlace(place) ? g_highScores.places[place - 1].score : 0;
}

// The reference points into the table, so a later change to that place changes what the caller
// sees.
const std::optional<std::string>& HighScore_Name(int place)
{
    return ValidPlace(place) ? g_highScores.places[place - 1].name : kNoName;
}

void HighScore_Clear()
{
    for (HighScorePlace& place : g_highScores.places) place = HighScorePlace{g_highScoreDisplay.nobody, 0};
}

bool HighScore_Save(const std::string& path)
{
    const std::vector<uint8_t> bytes = Encode(g_highScores);
    std::error_code error;
    const std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);
    // Written beside the file and then renamed over it, so a failed write
    // leaves the old table in place.
    const std::string temporary = path + ".new";
    bool written = false;
    if (std::FILE* file = std::fopen(temporary.c_str(), "wb")) {
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The close comes first in the expression so that it happens even after a short write; it
        // can fail too, when buffered bytes do not reach the disk.
        written = std::fclose(file) == 0 && written;
    }
    // Waits for a complete new file, so a failed write leaves the damaged one where it was.
    if (written && g_highScores.damagedFileKept && std::filesystem::exists(target, error)) {
        const std::string aside = path + ".damaged";
        std::filesystem::rename(target, aside, error);
        if (!error) g_runnerConsole->Output("High scores: the damaged file was kept as \"%s\"\n", aside.c_str());
    }
    if (written) written = std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        g_runnerConsole->Output("High scores: \"%s\" could not be written (%s); the scores stay unsaved\n", path.c_str(),
                                std::strerror(errno));
        std::remove(temporary.c_str());
        return false;
    }
    // Reached only on success; after a failure both flags stand and a later save tries again.
    g_highScores.changed = false;
    g_highScores.damagedFileKept = false;
    return true;
}

void HighScore_Load(const std::string& path)
{
    g_highScores.changed = false;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (errno != ENOENT)
            g_runnerConsole->Output("High scores: \"%s\" could not be read (%s)\n", path.c_str(), std::strerror(errno));
        return;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int firstUnread = 1;
    const std::string damage = Decode(bytes, g_highScores, firstUnread);
    if (damage.empty()) return;
    // The file may hold more than was read, so the next save must not simply replace it. The
    // changed flag stays down, so the load alone causes no save.
    g_highScores.damagedFileKept = true;
    g_runnerConsole->Output("High scores: \"%s\" is damaged (%s); places %d to 10 start empty\n", path.c_str(),
                            damage.c_str(), firstUnread);
}

void HighScore_LoadFile()
{
    const std::string path = SavePath();
    if (!path.empty()) HighScore_Load(path);
}

void HighScore_SaveIfChanged()
{
    const std::string path = SavePath();
    if (g_highScores.changed && !path.empty()) HighScore_Save(path);
}
