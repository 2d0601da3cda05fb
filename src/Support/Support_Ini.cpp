/*
 * Parses ini text into a map of sections, each a map of keys to trimmed text, and answers lookups
 * from it. Load reads a file whole and passes it to Parse, which adds to what is already held.
 */
#include "Support/Support_Ini.h"


#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

} // namespace

bool RunnerIni::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    Parse(text.str());
    return true;
}

void RunnerIni::Parse(const std::string& text)
{
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        // The file is opened in binary, so this also strips the carriage return of a CRLF line.
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line[0] == '[') {
            const size_t end = line.find(']');
            // In "[video]" the bracket is at 6, so 5 characters are taken; without a closing
            // bracket the rest of the line is the name.
            section = Trim(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // A repeated key keeps its last value, and keys before any section line go under the empty
        // name.
        m_sections[section][Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
}

const std::string* RunnerIni::FindKey(const std::string& section, const std::string& key) const
{
    auto s = m_sections.find(section);
    if (s == m_sections.end()) return nullptr;
    auto k = s->second.find(key);
    return k == s->second.end() ? nullptr : &k->second;
}

int RunnerIni::ReadInt(const std::string& section, const std::string& key, int fallback) const
{
    const std::string* value = FindKey(section, key);
    return value == nullptr ? fallback : static_cast<int>(std::strtol(value->c_str(), nullptr, 10));
}
