/*
 * Holds linked program binaries in one static list that mirrors a file on disk.
 * HostProgramCache_Open comes first, with a context current: it resets the list, notes the
 * driver's identity and reads the file. A load then searches the list by the joined stage sources,
 * and a store replaces the matching record and writes the whole list out again. Without a cache
 * folder or a binary format the cache stays unusable, loads answer 0 and stores do nothing.
 */
#include "Host_ProgramCache.h"

#include "Host_Folders.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char kMagic[8] = {'L', 'W', 'G', 'L', 'P', 'R', 'O', 'G'};
constexpr uint32_t kVersion = 1;
// Bounds both directions: 16 << 20 is 16777216 bytes, the limit passed when reading, and a longer
// image is not written, though its records still serve the current run.
constexpr uint64_t kMaxFileSize = 16u << 20;

struct Record {
    std::string sources; // vertex source, a zero byte, fragment source
    GLenum format = 0;
    std::vector<uint8_t> binary;
};

struct ProgramCache {
    std::string path;
    std::string driver; // vendor, renderer and version of the context
    bool usable = false; // the driver can hand out program binaries
    std::vector<Record> records;
    HostProgramCacheCounts counts;
};
ProgramCache s_cache;

// The zero byte keeps the boundary in the key: "ab" with "c" and "a" with "bc" would otherwise
// both join to "abc".
std::string Sources(const std::string& vertex, const std::string& fragment)
{
    std::string joined = vertex;
    joined.push_back('\0');
    return joined + fragment;
}

std::string DriverIdentity()
{
    std::string identity;
    for (GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
        const auto* text = reinterpret_cast<const char*>(glGetString(name));
        identity += text ? text : "";
        identity.push_back('\n');
    }
    return identity;
}

// Reads the file's pieces in order; every read fails once one has run past
// the end, so a damaged file is noticed at its end.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool U32(uint32_t& value)
    {
        // The four bytes are taken in the machine's own order, which is also how PutU32 lays them
        // down.
        if (!Has(4)) return false;
        std::memcpy(&value, bytes_.data() + at_, 4);
        at_ += 4;
        return true;
    }
    template <class Container>
    bool Block(Container& out)
    {
        uint32_t length = 0;
        if (!U32(length) || !Has(length)) return false;
        out.assign(bytes_.begin() + std::ptrdiff_t(at_), bytes_.begin() + std::ptrdiff_t(at_ + length));
        at_ += length;
        return true;
    }
    bool Magic()
    {
        if (!Has(sizeof kMagic) || std::memcmp(bytes_.data(), kMagic, sizeof kMagic) != 0) return false;
        at_ += sizeof kMagic;
        return true;
    }
    bool AtEnd() const { return at_ == bytes_.size(); }

private:
    // Subtracting cannot wrap, since at_ only advances after this check and so stays within the
    // size. With 10 bytes and at_ at 8, a request for 4 fails.
    bool Has(size_t count) const { return count <= bytes_.size() - at_; }
    const std::vector<uint8_t>& bytes_;
    size_t at_ = 0;
};

// The records of a file written for this driver; none for anything else.
std::vector<Record> ReadRecords(const std::vector<uint8_t>& bytes, const std::string& driver)
{
    Reader reader(bytes);
    uint32_t version = 0, count = 0;
    std::string writer;
    if (!reader.Magic() || !reader.U32(version) || version != kVersion || !reader.Block(writer) || writer != driver ||
        !reader.U32(count))
        return {};
    std::vector<Record> records;
    // The count comes from the file and reserves nothing up front; one that is too large ends at
    // the first read that fails, and the whole result is dropped.
    for (uint32_t i = 0; i < count; ++i) {
        Record record;
        if (!reader.Block(record.sources) || !reader.U32(record.format) || !reader.Block(record.binary)) return {};
        records.push_back(std::move(record));
    }
    return reader.AtEnd() ? records : std::vector<Record>{};
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + 4);
}

template <class Container>
void PutBlock(std::vector<uint8_t>& out, const Container& block)
{
    PutU32(out, uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

// Writes the pieces in the order ReadRecords takes them; a change of layout needs a new kVersion,
// so that older files are turned away.
void WriteFile(const ProgramCache& cache)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof kMagic);
    PutU32(out, kVersion);
    PutBlock(out, cache.driver);
    PutU32(out, uint32_t(cache.records.size()));
    for (const Record& record : cache.records) {
        PutBlock(out, record.sources);
        PutU32(out, record.format);
        PutBlock(out, record.binary);
    }
    if (out.size() <= kMaxFileSize && Host_CreateFolders(Host_FolderOf(cache.path)))
        Host_WriteFileAtomic(cache.path, out.data(), out.size());
}

// Errors a refused binary leaves are not the caller's.
void ClearErrors()
{
    // Each call takes one recorded error, so it repeats until none is left.
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

void HostProgramCache_Open()
{
    ProgramCache& cache = s_cache;
    cache = ProgramCache{};
    const std::string base = Host_CacheBaseFolder();
    // Starts at 0 because a context that does not know the query leaves it untouched, which then
    // counts as no format.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    ClearErrors();
    if (base.empty() || formats <= 0) return;
    cache.usable = true;
    cache.path = base + "loomwright/gl-programs";
    cache.driver = DriverIdentity();
    std::vector<uint8_t> bytes;
    if (Host_FileReadable(cache.path) && Host_ReadFile(cache.path, bytes, kMaxFileSize))
        cache.records = ReadRecords(bytes, cache.driver);
}

GLuint HostProgramCache_Load(const std::string& vertexSource, const std::string& fragmentSource)
{
    ProgramCache& cache = s_cache;
    if (!cache.usable) return 0;
    const std::string sources = Sources(vertexSource, fragmentSource);
    auto found = std::find_if(cache.records.begin(), cache.records.end(),
                              [&sources](const Record& r) { return r.sources == sources; });
    if (found == cache.records.end()) return 0;
    GLuint program = glCreateProgram();
    glProgramBinary(program, found->format, found->binary.data(), GLsizei(found->binary.size()));
    GLint linked = 0;
    // A refused binary shows up as a failed link status, whatever error glProgramBinary raised.
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ClearErrors();
    if (!linked) {
        // Refused (another driver build, a damaged record): compiled again and replaced.
        glDeleteProgram(program);
        cache.records.erase(found);
        return 0;
    }
    ++cache.counts.loaded;
    return program;
}

void HostProgramCache_Store(const std::string& vertexSource, const std::string& fragmentSource, GLuint program)
{
    ProgramCache& cache = s_cache;
    if (!cache.usable) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // Sized by the driver's own figure and cut down below to the bytes really written; a length of
    // 0 ends without a record.
    Record record{Sources(vertexSource, fragmentSource), 0, std::vector<uint8_t>(size_t(std::max(length, 0)))};
    GLsizei written = 0;
    if (length > 0)
        glGetProgramBinary(program, length, &written, &record.format, record.binary.data());
    ClearErrors();
    if (written <= 0) return;
    record.binary.resize(size_t(written));
    // Removing the old record first keeps one per pair of sources, so the search in
    // HostProgramCache_Load can stop at its first match.
    std::erase_if(cache.records, [&record](const Record& r) { return r.sources == record.sources; });
    cache.records.push_back(std::move(record));
    ++cache.counts.stored;
    WriteFile(cache);
}

const HostProgramCacheCounts& HostProgramCache_Counts()
{
    return s_cache.counts;
}

const std::string& HostProgramCache_Path()
{
    // Empty while the cache is unusable, as the path is set only after those checks.
    return s_cache.path;
}
