/*
 * Turns INI text into sections and keys in one forward pass, then serves lookups, edits and the
 * rewrite from that structure alone. Open and OpenFromString fill m_text and call Load, which
 * drives ParseSection and ParseKey; both move the shared m_position and step over blanks and
 * comments through SkipBlanks. Edits work on m_sections in memory and set m_modified, which Write
 * uses to decide whether the file must be rewritten.
 */
#include "IO/IO_IniFile.h"

#include "Platform/Console.h"
#include "Support/Support_SaveArea.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The whole file from the save area, else the game folder; false when neither has it.
bool ReadIniFile(const std::string& name, std::string* text)
{
    int64_t length = 0;
    uint8_t* bytes = SaveArea_FileExists(name.c_str()) ? SaveArea_ReadFile(name.c_str(), &length)
                                                       : Bundle_ReadFile(name.c_str(), &length);
    if (bytes == nullptr) return false;
    // Taken by length, not up to a terminating 0, so a zero byte inside the file does not cut the
    // text short.
    text->assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    MemoryManager::Free(bytes);
    return true;
}

// Text made only of the given characters becomes empty: the search then answers npos. Otherwise
// "ab \t" has its last kept character at 1 and is resized to 2.
void CutTrailing(std::string& text, const char* characters)
{
    const size_t last = text.find_last_not_of(characters);
    text.resize(last == std::string::npos ? 0 : last + 1);
}

} // namespace

// The name is kept even when no file is found, so a later Write after an edit goes to that name.
void IniFile::Open(const char* fileName, bool log)
{
    m_fileName = fileName != nullptr ? fileName : "";
    m_hasFile = true;
    m_text.clear();
    if (ReadIniFile(m_fileName, &m_text) && log)
        g_runnerConsole->Output("%s file contents: %s\n", m_fileName.c_str(), m_text.c_str());
    Load();
}

void IniFile::OpenFromString(const char* text)
{
    m_hasFile = false;
    m_text = text != nullptr ? text : "";
    Load();
}

// Comment starters count as blank, so SkipBlanks can treat a whole comment as a gap. The end of
// the text is not blank, which is what ends its loop.
bool IniFile::AtBlank() const
{
    if (m_position >= m_text.size()) return false;
    const char c = m_text[m_position];
    return c == ' ' || c == '\t' || IsLineEnd(c) || c == '#' || c == ';';
}

void IniFile::SkipBlanks()
{
    while (AtBlank()) {
        const char c = m_text[m_position];
        if (c == '#' || c == ';') {
            // A comment runs to the end of its line; its line end goes with it.
            while (m_position < m_text.size() && !IsLineEnd(m_text[m_position])) ++m_position;
            if (m_position < m_text.size() && m_text[m_position] == '\r') ++m_position;
            if (m_position < m_text.size() && m_text[m_position] == '\n') ++m_position;
            m_lineCount += 2;
            continue;
        }
        if (c == '\n') ++m_lineCount;
        ++m_position;
    }
}

// Searches ahead for the next '[', so anything before the first header is skipped. The name is
// what stands between the brackets, blanks included: "[ a ]" gives " a ". With no complete header
// left, the position goes to the end of the text, which also ends the loop in Load.
bool IniFile::ParseSection()
{
    SkipBlanks();
    const size_t open = m_text.find('[', m_position);
    const size_t close = open == std::string::npos ? std::string::npos : m_text.find(']', open + 1);
    if (close == std::string::npos) {
        m_position = m_text.size();
        return false;
    }
    m_sections.push_front(IniSection{m_text.substr(open + 1, close - open - 1), {}});
    m_position = close + 1;
    return true;
}

// False means that no entry was read, and the position tells Load why: on a '[' a new section
// begins, at the end of the text nothing is left, anywhere else a key without a value was passed
// over and reading goes on from there.
bool IniFile::ParseKey(IniKey* entry)
{
    SkipBlanks();
    if (m_position >= m_text.size() || m_text[m_position] == '[') return false;
    const size_t equals = m_text.find('=', m_position);
    if (equals == std::string::npos) {
        m_position = m_text.size();
        return false;
    }
    entry->key = m_text.substr(m_position, equals - m_position);
    CutTrailing(entry->key, " \t\r\n");
    m_position = equals + 1;
    // SkipBlanks also crosses line ends and comments, so the stretch it passed is checked
    // afterwards. In "a=\nb=2" it moves from 2 to 3 over the line end: a is dropped and the next
    // call starts at b. An "a=" that ends the text crosses no line end and is kept with an empty
    // value.
    const size_t before = m_position;
    SkipBlanks();
    // A value that would start on a later line: the key has none and is dropped.
    for (size_t i = before; i < m_position; ++i)
        if (IsLineEnd(m_text[i])) return false;
    const size_t start = m_position;
    size_t end = start;
    const char quote = start < m_text.size() ? m_text[start] : '\0';
    if (quote == '"' || quote == '\'') {
        // Inside quotes '#' and ';' are ordinary characters, so "a;b" in quotes gives a;b, while
        // unquoted it gives a. Without a closing quote the value runs to the end of the line.
        end = start + 1;
        while (end < m_text.size() && m_text[end] != quote && !IsLineEnd(m_text[end])) ++end;
        entry->value = m_text.substr(start + 1, end - start - 1);
    } else {
        while (end < m_text.size() && m_text[end] != '#' && m_text[end] != ';' && !IsLineEnd(m_text[end])) ++end;
        entry->value = m_text.substr(start, end - start);
    }
    // Applies to quoted values too: blanks just before the closing quote are lost, those after the
    // opening quote stay.
    CutTrailing(entry->value, " \t");
    // What follows on the line (a closing quote and anything after it) is ignored.
    while (end < m_text.size() && !IsLineEnd(m_text[end]) && m_text[end] != '#' && m_text[end] != ';') ++end;
    // Rests on the line end, the comment or the end of the text; the next SkipBlanks takes it from
    // there.
    m_position = end;
    return true;
}

void IniFile::Load()
{
    m_sections.clear();
    m_position = 0;
    m_lineCount = 0;
    // Steps over a UTF-8 byte order mark.
    if (m_text.size() > 2 && m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_position = 3;
    if (ParseSection()) {
        while (m_position < m_text.size()) {
            const size_t before = m_position;
            IniKey entry;
            if (ParseKey(&entry)) {
                // The front section is the one whose header was read last, because ParseSection
                // adds at the front.
                m_sections.front().keys.push_front(std::move(entry));
            } else if (m_position < m_text.size() && m_text[m_position] == '[') {
                if (!ParseSection()) break;
            } else if (m_position == before) {
                // Ends the loop should a pass neither read an entry nor move the position, which
                // would otherwise repeat forever.
                break;
            }
        }
    }
    // Only needed while parsing. Clearing alone would keep the capacity, hence the request to
    // shrink.
    m_text.clear();
    m_text.shrink_to_fit();
}

// The first match is the newest section of that name. FindKey looks no further, so with two
// sections [a], a key found only in the earlier one is not seen.
const IniSection* IniFile::FindSection(const std::string& name) const
{
    for (const IniSection& section : m_sections)
        if (section.name == name) return &section;
    return nullptr;
}

IniSection* IniFile::FindSection(const std::string& name)
{
    // as_const selects the const overload; without it this function would call itself without end.
    // The cast only removes the const added here.
    return const_cast<IniSection*>(std::as_const(*this).FindSection(name));
}

// The answer points into the section's deque. Adding entries at the front leaves it valid, but
// deleting entries or loading again may not.
const IniKey* IniFile::FindKey(const std::string& section, const std::string& key) const
{
    if (const IniSection* s = FindSection(section))
        for (const IniKey& k : s->keys)
            if (k.key == key) return &k;
    return nullptr;
}

IniKey* IniFile::FindKey(const std::string& section, const std::string& key)
{
    return const_cast<IniKey*>(std::as_const(*this).FindKey(section, key));
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    const IniKey* k = FindKey(section, key);
    return k != nullptr ? k->value : fallback;
}

int IniFile::ReadInt(const std::string& section, const std::string& key, int fallback) const
{
    const IniKey* k = FindKey(section, key);
    if (k == nullptr) return fallback;
    const char* p = k->value.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    long long value = 0;
    // Capped after each digit, so the 64-bit value cannot overflow however long the run is.
    // "99999999999" gives 2147483647 and with a minus sign -2147483647; " -12abc" gives -12.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + (*p - '0'), 0x7FFFFFFFLL);
    return static_cast<int>(sign * value);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set before anything else, so the flush command below finds the INI modified and rewrites the
    // file even when no value has changed.
    m_modified = true;
    // Tested before the null check. This section is never stored by this method, and any key or
    // value given with it answers true.
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            Write();
        return true;
    }
    if (section == nullptr || key == nullptr) return false;
    IniKey* k = FindKey(section, key);
    if (k == nullptr) {
        IniSection* s = FindSection(section);
        if (s == nullptr) {
            m_sections.push_front(IniSection{section, {}});
            s = &m_sections.front();
        }
        s->keys.push_front(IniKey{key, ""});
        k = &s->keys.front();
    }
    k->value = value != nullptr ? value : "";
    return true;
}

// Removes only the newest entry of that name: after "x=1" and "x=2", deleting x makes 1 readable.
// The INI counts as modified even when nothing was found.
bool IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    m_modified = true;
    IniSection* s = FindSection(section);
    if (s == nullptr) return false;
    for (auto k = s->keys.begin(); k != s->keys.end(); ++k)
        if (k->key == key) {
            s->keys.erase(k);
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const std::string& section)
{
    m_modified = true;
    for (auto s = m_sections.begin(); s != m_sections.end(); ++s)
        if (s->name == section) {
            // The erase invalidates the iterator, so the loop must be left at once. An older
            // section of the same name stays and is found from then on.
            m_sections.erase(s);
            return true;
        }
    return false;
}

std::string IniFile::Write()
{
    std::string text;
    for (const IniSection& section : m_sections) {
        text += "[" + section.name + "]\r\n";
        for (const IniKey& k : section.keys) text += k.key + "=\"" + k.value + "\"\r\n";
    }
    // An INI opened from a string only gets its text returned, and its modified flag stays set.
    if (m_modified && m_hasFile) {
        SaveArea_WriteFile(m_fileName.c_str(), text.data(), static_cast<int64_t>(text.size()));
        m_modified = false;
    }
    return text;
}
