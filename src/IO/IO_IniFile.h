// INI texts: named sections of key = value entries, read leniently (nothing
// is ever reported; what cannot be read is skipped) and written back whole.
// Sections and keys are kept newest first, as parsed and as added, so a name
// given twice resolves to its last occurrence in the text, and the written
// text lists them in that order. Names match exactly.
#pragma once

#include <deque>
#include <string>

struct IniKey {
    std::string key, value;
};

struct IniSection {
    std::string name;
    std::deque<IniKey> keys; // newest first
};

class IniFile {
public:
    // Keeps the name and reads the file (save area, else game folder); with
    // `log` its text goes to the runner log. A missing file gives an empty INI.
    void Open(const char* fileName, bool log);
    // An INI that is never written to a file.
    void OpenFromString(const char* text);

    const IniSection* FindSection(const std::string& name) const;
    IniSection* FindSection(const std::string& name);
    const IniKey* FindKey(const std::string& section, const std::string& key) const;
    IniKey* FindKey(const std::string& section, const std::string& key);
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;
    // The value as a decimal integer: leading blanks, a sign, the longest run
    // of digits (0 when there is none); `fallback` when the key is missing.
    int ReadInt(const std::string& section, const std::string& key, int fallback) const;
    // Stores the value (section and key made when missing). The section
    // "SYSTEM_COMMAND" with key "INI_FILE_FLUSH" and value "NOW" writes the
    // file at once instead. False for a missing name.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);
    // The whole text (every value in double quotes, CR LF line ends); when
    // something changed and the INI has a file, the file is rewritten.
    std::string Write();
    bool Modified() const { return m_modified; }

private:
    void Load();
    bool AtBlank() const;
    void SkipBlanks();
    bool ParseSection();
    bool ParseKey(IniKey* entry);

    std::string m_fileName;
    bool m_hasFile = false;
    std::deque<IniSection> m_sections; // newest first
    bool m_modified = false;
    std::string m_text; // while parsing
    size_t m_position = 0;
    int m_lineCount = 0;
};
