// The records of extension packages as the data file's "EXTN" chunk gives
// them: a package holds files (a native library, or functions the game's
// scripts implement), a file holds functions and constants. Each record owns
// its texts and children.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CExtensionPackage;

constexpr int32_t EXTENSION_MAX_ARGUMENT_KINDS = 16;
// Function argument and result kinds in the records.
enum : int32_t { EXTENSION_KIND_STRING = 1, EXTENSION_KIND_REAL = 2 };
// File kinds.
enum : int32_t { EXTENSION_FILE_LIBRARY = 1, EXTENSION_FILE_SCRIPTS = 4 };
// The calling-convention code of the C convention.
constexpr int32_t EXTENSION_CONVENTION_C = 12;

class CExtensionFunction {
public:
    virtual ~CExtensionFunction() = default;

    std::string name;         // what scripts call it
    std::string externalName; // its entry point in the library
    int32_t convention = 0;
    int32_t id = 0;
    int32_t argumentCount = -1;
    int32_t resultKind = EXTENSION_KIND_REAL;
    std::string spareText;
    CExtensionPackage* package = nullptr;

    // Kinds of arguments past the sixteenth read as real and are not stored.
    int32_t ArgumentKind(int32_t i) const;
    void SetArgumentKind(int32_t i, int32_t kind);

private:
    int32_t m_kinds[EXTENSION_MAX_ARGUMENT_KINDS] = {
        EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL,
        EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL,
        EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL,
        EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL, EXTENSION_KIND_REAL,
    };
};

class CExtensionConstant {
public:
    virtual ~CExtensionConstant() = default;
    std::string name, value;
};

// A growable list of owned children: a new count destroys those past it and
// makes new ones with their defaults (a negative count counts as 0).
template <class Child>
class ExtensionChildren {
public:
    void SetCount(int32_t n)
    {
        const size_t count = n > 0 ? static_cast<size_t>(n) : 0;
        const size_t old = m_children.size();
        m_children.resize(count);
        for (size_t i = old; i < count; ++i) m_children[i] = std::make_unique<Child>();
    }
    int32_t Count() const { return static_cast<int32_t>(m_children.size()); }
    // Null outside 0 .. count - 1.
    Child* At(int32_t i) const
    {
        return i >= 0 && i < Count() ? m_children[static_cast<size_t>(i)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<Child>> m_children;
};

class CExtensionFile {
public:
    virtual ~CExtensionFile() = default;

    std::string fileName; // relative to the game folder
    int32_t kind = 0;
    std::string initName, finalName;
    ExtensionChildren<CExtensionFunction> functions;
    ExtensionChildren<CExtensionConstant> constants;

    // The first function of exactly that name, or null.
    CExtensionFunction* FindFunction(const char* name) const;
};

class CExtensionPackage {
public:
    CExtensionPackage();
    virtual ~CExtensionPackage() = default;

    std::string name;
    std::string secondText, thirdText;
    ExtensionChildren<CExtensionFile> files;

    // The first function of that name over the files in order, or null.
    CExtensionFunction* FindFunction(const char* name) const;
};
