// A small reader of ini files: "[section]" lines and "key=value" lines;
// lines starting with ';' or '#' are comments. Names match exactly.
#pragma once

#include <map>
#include <string>

class RunnerIni {
public:
    bool Load(const std::string& path);
    void Parse(const std::string& text);
    // The key's value text, or null when the key is missing.
    const std::string* FindKey(const std::string& section, const std::string& key) const;
    // The value read as a decimal integer (text that is not a number reads
    // as 0), or `fallback` when the key is missing.
    int ReadInt(const std::string& section, const std::string& key, int fallback) const;

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};
