/*
 * Starts programs and documents through the host, takes paths apart, matches names against
 * wildcard masks, and queries, creates or deletes files and folders. A shell request first tests
 * whether its target is runnable, then either starts it with split arguments or hands it to the
 * desktop's opener; a direct program start skips that test and can wait. Answers about files are
 * asked of the system anew on each call, and stat follows links, so a link to a file counts as
 * that file.
 */
#include "IO/IO_FileSystem.h"

#include "Code/VM_Exec.h"
#include "Host_Folders.h"
#include "Host_Process.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>
#include <vector>

namespace {

std::string TextOr(const char* text)
{
    return text != nullptr ? text : "";
}

void PumpWhileWaiting()
{
    if (g_vmHooks.pumpMessages != nullptr) g_vmHooks.pumpMessages();
}

// The position of the separator that splits a path: the last backslash, else
// the last slash.
size_t SplitPoint(const std::string& path)
{
    // A backslash wins even when a slash comes later: "a\b/c" splits into "a" and "b/c".
    const size_t backslash = path.rfind('\\');
    return backslash != std::string::npos ? backslash : path.rfind('/');
}

// A nonzero result stops the tree walk, so the first entry that cannot be removed ends the
// deletion.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

} // namespace

// The parameters reach the target only when it is a program; for a document or an address they are
// dropped. The call does not ask the host to wait.
bool Shell_Execute(const char* file, const char* parameters, const char* folder)
{
    if (file == nullptr || file[0] == '\0') return false;
    const std::string target = file, where = TextOr(folder);
    if (Shell_IsProgram(target, where)) {
        std::vector<std::string> argv = Program_SplitArguments(parameters);
        argv.insert(argv.begin(), target);
        return Host_StartProgram(argv, where, false, nullptr);
    }
    // A document or an address goes to the desktop's opener as one argument;
    // a leading '-' would be read as one of its options.
    return Host_StartProgram({"xdg-open", target[0] == '-' ? "./" + target : target}, where, false, nullptr);
}

// A name containing a slash is tested directly, a relative one against `folder`. A bare name is
// looked up in PATH alone, so a program lying in `folder` has to be given as "./tool".
bool Shell_IsProgram(const std::string& file, const std::string& folder)
{
    auto executable = [](const std::filesystem::path& path) {
        struct stat info;
        // The regular-file test is needed because folders commonly carry the execute permission
        // too.
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (file.find('/') != std::string::npos) {
        const std::filesystem::path path(file);
        return executable(path.is_absolute() || folder.empty() ? path : std::filesystem::path(folder) / path);
    }
    const char* searchPath = Host_GetEnvironment("PATH");
    std::string directories = searchPath != nullptr ? searchPath : "";
    // For "/bin:/usr/bin", 13 characters long, `start` goes 0, 5, 14 and the loop ends. An empty
    // element, which a shell takes for the current folder, is skipped.
    for (size_t start = 0; start <= directories.size();) {
        size_t end = directories.find(':', start);
        if (end == std::string::npos) end = directories.size();
        const std::string directory = directories.substr(start, end - start);
        if (!directory.empty() && executable(std::filesystem::path(directory) / file)) return true;
        start = end + 1;
    }
    return false;
}

bool Program_Execute(const char* program, const char* arguments, const char* folder, bool wait)
{
    if (program == nullptr || program[0] == '\0') return false;
    std::vector<std::string> argv = Program_SplitArguments(arguments);
    argv.insert(argv.begin(), program);
    return Host_StartProgram(argv, TextOr(folder), wait, PumpWhileWaiting);
}

// Splits at white space outside quotes. The text a "b c" "" d\"e gives four arguments: a, b c, an
// empty one, and d"e. A quote left open runs to the end of the text.
std::vector<std::string> Program_SplitArguments(const char* text)
{
    std::vector<std::string> arguments;
    if (text == nullptr) return arguments;
    std::string current;
    // `inArgument` is kept apart from `current` so that a pair of quotes with nothing inside still
    // yields an empty argument.
    bool inArgument = false, quoted = false;
    for (const char* p = text; *p != '\0'; ++p) {
        // A backslash is special only directly before a quote; elsewhere it is kept, so C:\dir
        // passes unchanged.
        if (*p == '\\' && p[1] == '"') {
            current += '"';
            inArgument = true;
            ++p;
        } else if (*p == '"') {
            // Inside quotes a doubled quote stands for one: "a""b" gives a"b.
            if (quoted && p[1] == '"') {
                current += '"';
                ++p;
            } else {
                quoted = !quoted;
            }
            inArgument = true;
        } else if (!quoted && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) {
            if (inArgument) arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += *p;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(current);
    return arguments;
}

std::string GetCurrentDir()
{
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool File_Exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool Directory_Exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string File_GetPath(const std::string& path)
{
    const size_t at = SplitPoint(path);
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string File_GetName(const std::string& path)
{
    const size_t at = SplitPoint(path);
    return at == std::string::npos ? path : path.substr(at + 1);
}

std::string File_GetDrive(const std::string& path)
{
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive ? path.substr(0, 2) : std::string();
}

// The dot is part of the answer and only the last path part is searched: "a.tar.gz" gives ".gz",
// "a.b/c" gives nothing, and ".profile" gives the whole name.
std::string File_GetExt(const std::string& path)
{
    const std::string name = File_GetName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

namespace {

// UTF-8 text as characters; a byte that starts no character stands for itself.
std::u32string Characters(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes must follow, and the mask keeps its
        // payload bits. For C3 A9, `extra` is 1, the lead leaves 3, and 3 * 64 + 0x29 makes 0xE9.
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
        size_t j = i + 1;
        for (; j < text.size() && j <= i + extra && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80; ++j)
            c = (c << 6) | (static_cast<unsigned char>(text[j]) & 0x3F);
        // A sequence cut short is abandoned: the lead byte is stored alone and reading resumes at
        // the very next byte, so the loop still advances.
        if (j != i + 1 + extra) {
            c = lead;
            j = i + 1;
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

constexpr size_t kMaxMaskBytes = 1024;

// Letters of every script compare in either case: each is taken as its
// capital (so the Greek final and plain sigma meet at the capital too).
char32_t Folded(char32_t c)
{
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c)));
}

} // namespace

// Each mask character turns the set of reachable name positions into the next set, so there is no
// backtracking and the work grows with mask length times name length. The name matches if its end
// is reachable after the last mask character; an empty mask therefore matches only an empty name.
bool File_MatchesMask(const std::string& name, const std::string& mask)
{
    // No path is longer than that; the work stays bounded.
    if (mask.size() > kMaxMaskBytes) return false;
    const std::u32string n = Characters(name), m = Characters(mask);
    const size_t lastDot = n.rfind(U'.');
    // reached[p]: the mask read so far can match the first p characters.
    std::vector<char> reached(n.size() + 1, 0), next(n.size() + 1);
    reached[0] = 1;
    for (size_t i = 0; i < m.size(); ++i) {
        const char32_t token = m[i], following = i + 1 < m.size() ? m[i + 1] : U'\0';
        std::fill(next.begin(), next.end(), 0);
        // A star makes each position from the first reachable one onwards reachable. When a '.'
        // follows in the mask it stops at the name's last dot: "*." thus accepts "ab" but not
        // "a.b", whose end it would otherwise reach, where a final '.' matches nothing.
        if (token == U'*') {
            bool open = false;
            for (size_t p = 0; p <= n.size(); ++p) {
                open = open || reached[p];
                next[p] = open;
                if (following == U'.' && p == lastDot) open = false;
            }
        } else {
            for (size_t p = 0; p <= n.size(); ++p) {
                if (!reached[p]) continue;
                const bool atEnd = p == n.size();
                if (token == U'?')
                    next[atEnd || n[p] == U'.' ? p : p + 1] = 1;
                else if (token == U'.' && (following == U'*' || following == U'?' || following == U'\0') && atEnd)
                    next[p] = 1;
                else if (!atEnd && Folded(n[p]) == Folded(token))
                    next[p + 1] = 1;
            }
        }
        if (std::find(next.begin(), next.end(), 1) == next.end()) return false;
        reached.swap(next);
    }
    return reached[n.size()] != 0;
}

// Zero means the path is empty or cannot be queried, since an entry that is found has 16 or 32
// set. A folder named ".git" without write access gives 16 + 1 + 2 = 19.
uint32_t File_GetAttributes(const std::string& path)
{
    struct stat info;
    if (path.empty() || stat(path.c_str(), &info) != 0) return 0;
    uint32_t bits = S_ISDIR(info.st_mode) ? 16u : 32u;
    if (access(path.c_str(), W_OK) != 0) bits |= 1u;
    if (File_GetName(path).rfind('.', 0) == 0) bits |= 2u;
    return bits;
}

bool Directory_Create(const std::string& path)
{
    return !path.empty() && Host_CreateFolders(path);
}

// Contents go before their folder because a folder must be empty to be removed. False after a
// failure midway can leave the tree partly deleted.
bool Directory_DeleteTree(const std::string& path)
{
    if (path.empty() || !Directory_Exists(path)) return false;
    // Depth first, links removed as themselves.
    return nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}
