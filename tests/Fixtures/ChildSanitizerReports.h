// The checked suite (scripts/test-sanitize) has every process write its
// sanitizer reports to files of the run, where any report fails the suite.
// A test whose child makes a report on purpose has the child write it where
// the test reads it instead, and fails on any report there other than the
// one it means to cause (UnexpectedSanitizerReports,
// HoldsOnlySanitizerReports):
// - ChildReportsOnStandardError for the programs started while it lives (a
//   runner, or the program a death test starts again), through the
//   sanitizers' options in the environment: their reports come on their
//   standard error;
// - ForkedReportsCaught for the processes this one forks while it lives
//   without starting a program, which keep this process's report path:
//   their reports go to files of a folder of its own, which Text() reads.
#pragma once

#include "Host_Sanitizer.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>
#if HOST_CHECKED_BUILD
#include <sanitizer/common_interface_defs.h>
#endif

// The first line of each sanitizer report in `output` (a child's standard
// error, or the text of report files) that holds none of `expected`: the
// kinds of report ("SEGV on unknown address", "detected memory leaks" ...)
// the test means to cause.
inline std::vector<std::string> UnexpectedSanitizerReports(const std::string& output,
                                                           const std::vector<std::string>& expected)
{
    static const char* const kReportLines[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                               "ERROR: UndefinedBehaviorSanitizer", ": runtime error: ",
                                               "Sanitizer: nested bug", "Sanitizer: CHECK failed"};
    std::vector<std::string> unexpected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto in = [&](const std::string& part) { return line.find(part) != std::string::npos; };
        if (std::any_of(std::begin(kReportLines), std::end(kReportLines), in) &&
            std::none_of(expected.begin(), expected.end(), in))
            unexpected.push_back(line);
    }
    return unexpected;
}

// A death test's standard error that holds no sanitizer report but of the
// kinds expected.
MATCHER_P(HoldsOnlySanitizerReports, expected, "holds no sanitizer report but of the kinds expected")
{
    const std::vector<std::string> unexpected = UnexpectedSanitizerReports(arg, expected);
    for (const std::string& line : unexpected) *result_listener << "\n  another report: " << line;
    return unexpected.empty();
}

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

class ForkedReportsCaught {
public:
    ForkedReportsCaught()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lw_reports_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_folder = pattern;
        else
            ADD_FAILURE() << "no folder for the reports of the forked processes";
        SetReportPath(m_folder.empty() ? "stderr" : (m_folder + "/report").c_str());
    }
    // Back to the path the options name (the last log_path of
    // ASAN_OPTIONS), or standard error.
    ~ForkedReportsCaught()
    {
        std::string path = "stderr";
        const char* options = std::getenv("ASAN_OPTIONS");
        for (const char* at = options; at != nullptr && (at = std::strstr(at, "log_path=")) != nullptr;) {
            at += std::strlen("log_path=");
            path.assign(at, std::strcspn(at, ": \t"));
        }
        SetReportPath(path.c_str());
        std::error_code ignored;
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    }
    ForkedReportsCaught(const ForkedReportsCaught&) = delete;
    ForkedReportsCaught& operator=(const ForkedReportsCaught&) = delete;

    // The reports written so far, one file after the other.
    std::string Text() const
    {
        std::string text;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, ignored)) {
            std::ifstream file(entry.path());
            text.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return text;
    }

private:
    static void SetReportPath([[maybe_unused]] const char* path)
    {
#if HOST_CHECKED_BUILD
        __sanitizer_set_report_path(path);
#endif
    }
    std::string m_folder;
};
