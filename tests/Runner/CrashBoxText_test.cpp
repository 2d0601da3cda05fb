// The text the crash box shows: bytes that are no UTF-8 replaced, lines
// wrapped by the columns their characters take, and a text too long for the
// screen cut with a mark. The box itself on a screen is in
// DialogsOnScreen_test.cpp.
#include "Host_Crash.h"

#include <gtest/gtest.h>

#include <string>

namespace CrashBoxTextTests {

std::string Times(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

const std::string kReplaced = "\xEF\xBF\xBD"; // U+FFFD
const std::string kMark = "\xE2\x80\xA6 (cut short; the whole text is in the log)";

struct BoxCase {
    const char* name;
    std::string text, shown;
};

TEST(CrashBoxText, TheBoxShowsValidCharactersInLinesThatFitTheScreen)
{
    const std::string han = "\xE4\xB8\xAD"; // a CJK character, two columns wide
    const std::string line60(60, 'a');
    const BoxCase cases[] = {
        {"a Latin-1 byte of a library path", "in \"/home/ren\xE9/lib.so\"", "in \"/home/ren" + kReplaced + "/lib.so\""},
        {"an overlong slash", "a\xC0\xAF" "b", "a" + kReplaced + kReplaced + "b"},
        {"a surrogate", "a\xED\xA0\x80" "b", "a" + kReplaced + kReplaced + kReplaced + "b"},
        {"a code past U+10FFFF", "a\xF4\x90\x80\x80", "a" + Times(kReplaced, 4)},
        {"a character cut short at the end", "a\xE2\x82", "a" + kReplaced + kReplaced},
        {"a stray continuation byte", "\x80" "a", kReplaced + "a"},
        {"valid characters of every length", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        // 200 wide characters: 30 to a line, the last line 20.
        {"200 CJK characters", Times(han, 200), Times(Times(han, 30) + "\n", 6) + Times(han, 20)},
        {"two letters and 29 wide characters fill 60 columns", "ab" + Times(han, 30),
         "ab" + Times(han, 29) + "\n" + han},
        // 30 lines fit; a 31st line cuts the text after 29 and adds the mark.
        {"thirty full lines", std::string(1800, 'a'), Times(line60 + "\n", 29) + line60},
        {"one character more", std::string(1801, 'a'), Times(line60 + "\n", 29) + kMark},
        {"a text of 10 KiB", std::string(10240, 'a'), Times(line60 + "\n", 29) + kMark},
        {"a text of 10 KiB in lines of its own", Times("line\n", 2048), Times("line\n", 29) + kMark},
    };
    for (const BoxCase& c : cases) EXPECT_EQ(Host_CrashBoxText(c.text), c.shown) << c.name;
}

} // namespace CrashBoxTextTests
