// The checked suite (scripts/test-sanitize) has every process write its
// sanitizer reports to files of the run, where any report fails the suite.
// A test that makes a report on purpose and reads it on a child's standard
// error holds a ChildReportsOnStandardError while it starts that child (a
// runner, or the program a death test starts again): the child writes its
// reports there instead, and no file is left.
#pragma once

#include <cstdlib>
#include <string>

class ChildReportsOnStandardError {
public:
    ChildReportsOnStandardError()
    {
        for (Kept& kept : m_kept) {
            const char* old = std::getenv(kept.name);
            kept.had = old != nullptr;
            if (kept.had) kept.old = old;
            // The last log_path of the options counts.
            setenv(kept.name, (kept.old + ":log_path=stderr").c_str(), 1);
        }
    }
    ~ChildReportsOnStandardError()
    {
        for (const Kept& kept : m_kept) {
            if (kept.had)
                setenv(kept.name, kept.old.c_str(), 1);
            else
                unsetenv(kept.name);
        }
    }
    ChildReportsOnStandardError(const ChildReportsOnStandardError&) = delete;
    ChildReportsOnStandardError& operator=(const ChildReportsOnStandardError&) = delete;

private:
    struct Kept {
        const char* name;
        std::string old;
        bool had = false;
    };
    Kept m_kept[3] = {{"ASAN_OPTIONS"}, {"LSAN_OPTIONS"}, {"UBSAN_OPTIONS"}};
};
