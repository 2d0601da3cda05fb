// The checked suite (scripts/test-sanitize) has every process write its
// sanitizer reports to files of the run, where any report fails the suite.
// A test whose child makes a report on purpose (and may read it on the
// child's standard error) has the child write it there instead, so that no
// file is left:
// - ChildReportsOnStandardError for the programs started while it lives (a
//   runner, or the program a death test starts again), through the
//   sanitizers' options in the environment;
// - ForkedReportsOnStandardError for the processes this one forks while it
//   lives without starting a program, which keep this process's report path.
#pragma once

#include "Host_Sanitizer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#if HOST_CHECKED_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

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
        std::string old = {};
        bool had = false;
    };
    Kept m_kept[3] = {{"ASAN_OPTIONS"}, {"LSAN_OPTIONS"}, {"UBSAN_OPTIONS"}};
};

class ForkedReportsOnStandardError {
public:
    ForkedReportsOnStandardError() { SetReportPath("stderr"); }
    // Back to the path the options name (the last log_path of
    // ASAN_OPTIONS), or standard error.
    ~ForkedReportsOnStandardError()
    {
        std::string path = "stderr";
        const char* options = std::getenv("ASAN_OPTIONS");
        for (const char* at = options; at != nullptr && (at = std::strstr(at, "log_path=")) != nullptr;) {
            at += std::strlen("log_path=");
            path.assign(at, std::strcspn(at, ": \t"));
        }
        SetReportPath(path.c_str());
    }
    ForkedReportsOnStandardError(const ForkedReportsOnStandardError&) = delete;
    ForkedReportsOnStandardError& operator=(const ForkedReportsOnStandardError&) = delete;

private:
    static void SetReportPath([[maybe_unused]] const char* path)
    {
#if HOST_CHECKED_BUILD
        __sanitizer_set_report_path(path);
#endif
    }
};
