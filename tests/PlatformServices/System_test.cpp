// Base64 and the digests of texts, the user's language and region from the
// locale variables, the system queries and variables, and the program
// priority.
#include "PlatformTestSupport.h"

#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Function/Function_Misc.h"
#include "Graphics_API/Graphics_Device.h"
#include "Host_System.h"
#include "PlatformServices/PlatformServices_System.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace SystemTests {

// Runs the platform built-ins by name through Call and compares their answers, which arrive as
// text with strings in double quotes and numbers bare. Shared state is put back after use:
// LocaleScope restores the environment, while the variable and built-in tables are emptied, filled
// with the group under test and emptied again. The priority test works on threads of its own, so
// the test runner's thread keeps its niceness.
TEST_F(PlatformServicesTest, DigestsOfTextsMatchTheKnownVectors)
{
    struct Case {
        const char* routine;
        const char* text;
        const char* digest;
    };
    // The empty text has a digest too, that of zero bytes, and must not give an empty answer.
    const Case cases[] = {
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_string_utf8", "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // Each letter followed by a 0 byte: "a\0b\0c\0".
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        // One two-byte character: two bytes either way, in another order.
        {"md5_string_utf8", "\xc3\xa9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},
        {"md5_string_unicode", "\xc3\xa9", "ed71e8ffd3d8c47c1a2e22c53cd384aa"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.routine, {c.text}).answer, std::string("\"") + c.digest + "\"") << c.routine << " " << c.text;
}

TEST_F(PlatformServicesTest, Base64RoundTripsAndStopsAtInvalidText)
{
    struct Case {
        const char* text;
        const char* encoded;
    };
    // The lengths cover each padding: one byte beyond a group of three gives "==", two give "=",
    // none gives no padding. "deep drill" has 10 bytes, 3 * 3 + 1, hence "=="; the accented word
    // has 5, hence "=".
    const Case cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"deep drill", "ZGVlcCBkcmlsbA=="},
        {"\xc3\xa9t\xc3\xa9", "w6l0w6k="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Call("base64_encode", {c.text}).answer, std::string("\"") + c.encoded + "\"") << c.text;
        EXPECT_EQ(Call("base64_decode", {c.encoded}).answer, std::string("\"") + c.text + "\"") << c.encoded;
    }
    // The fields swap roles here: text is the decoder's input and encoded the answer expected. The
    // last row decodes to abc, a 0 byte and def, of which only abc is seen.
    const Case invalid[] = {
        {"YWJj*ZGVl", "abc"},  // stops at the first character outside the alphabet
        {"YQ==YWJj", "a"},     // and at the first "="
        {"!!!!", ""},
        {"YWJjAGRlZg==", "abc"}, // the answer ends at a 0 byte
    };
    for (const Case& c : invalid)
        EXPECT_EQ(Call("base64_decode", {c.text}).answer, std::string("\"") + c.encoded + "\"") << c.text;
}

// A locale variable set for a test's duration (null: unset).
class LocaleScope {
public:
    LocaleScope(const char* lcAll, const char* lcMessages, const char* lang)
    {
        const char* values[] = {lcAll, lcMessages, lang};
        for (int i = 0; i < 3; ++i) {
            // The old value is copied before setenv or unsetenv runs, since the pointer from
            // getenv may not survive a change. m_had tells a variable that was empty from one that
            // was unset.
            if (const char* old = std::getenv(kNames[i])) m_old[i] = old, m_had[i] = true;
            if (values[i] != nullptr)
                setenv(kNames[i], values[i], 1);
            else
                unsetenv(kNames[i]);
        }
    }
    ~LocaleScope()
    {
        for (int i = 0; i < 3; ++i) {
            if (m_had[i])
                setenv(kNames[i], m_old[i].c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string m_old[3];
    bool m_had[3] = {};
};

TEST_F(PlatformServicesTest, LanguageAndRegionComeFromTheLocaleVariables)
{
    struct Case {
        const char *lcAll, *lcMessages, *lang;
        const char *language, *region;
    };
    // The first five rows name no locale and fall back to "en" without a region. The region is the
    // last part, so zh_Hant_TW gives TW, not Hant. Some languages are answered under another code,
    // as km gives kh. The last two rows fix the precedence: LC_ALL, then LC_MESSAGES, then LANG,
    // with an empty variable passed over.
    const Case cases[] = {
        {nullptr, nullptr, "C", "en", ""},
        {nullptr, nullptr, "POSIX", "en", ""},
        {nullptr, nullptr, "C.UTF-8", "en", ""},
        {nullptr, nullptr, "", "en", ""},
        {nullptr, nullptr, nullptr, "en", ""},
        {nullptr, nullptr, "de_DE.UTF-8", "de", "DE"},
        {nullptr, nullptr, "pt_BR", "pt", "BR"},
        {nullptr, nullptr, "zh_Hant_TW", "zh", "TW"},
        {nullptr, nullptr, "sr_RS@latin", "hr", "RS"},
        {nullptr, nullptr, "hsb_DE.UTF-8", "dsb", "DE"},
        {nullptr, nullptr, "km_KH", "kh", "KH"},
        {nullptr, nullptr, "nb_NO.UTF-8", "no", "NO"},
        {nullptr, nullptr, "ca_ES@valencia", "ca", "ES"},
        {nullptr, nullptr, "fa_IR", "--", "IR"},
        {nullptr, nullptr, "da", "da", ""},
        {"fr_CA.UTF-8", "it_IT", "de_DE", "fr", "CA"},
        {"", "it_IT", "de_DE", "it", "IT"},
    };
    for (const Case& c : cases) {
        // Lives for one row, so the variables are restored before the next row sets its own.
        LocaleScope scope(c.lcAll, c.lcMessages, c.lang);
        const std::string which = c.lang ? c.lang : "(unset)";
        EXPECT_EQ(Call("os_get_language").answer, std::string("\"") + c.language + "\"") << which;
        EXPECT_EQ(Call("os_get_region").answer, std::string("\"") + c.region + "\"") << which;
    }
}

TEST_F(PlatformServicesTest, SystemQueries)
{
    const double version = OS_GetVersion();
    EXPECT_GT(version, 65536.0) << "a kernel of version 1 or later";
    EXPECT_EQ(Call("os_is_network_connected").answer == "1", Host_IsNetworkConnected());
    const double before = std::stod(Call("get_timer").answer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The sleep lasts at least 2 ms, or 2000 microseconds, and may last longer, so there is no
    // upper limit. The readings come from two built-ins, which must therefore share one clock.
    EXPECT_GE(std::stod(Call("Kiwa_GetTimer").answer) - before, 2000.0) << "microseconds";
}

// The read-only variables of the platform.
TEST_F(PlatformServicesTest, ThePlatformVariablesAreReadOnly)
{
    BuiltinVariable_FreeAll();
    PlatformServices_RegisterVariables();
    g_deviceState.screen = {800, 450};
    const std::pair<const char*, double> cases[] = {
        {"os_type", 0}, {"os_device", -1}, {"os_version", OS_GetVersion()},
        {"os_browser", -1}, {"browser_width", 800}, {"browser_height", 450},
    };
    for (const auto& [name, value] : cases) {
        const BuiltinVariable* variable = BuiltinVariable_Get(BuiltinVariable_Find(name));
        ASSERT_NE(variable, nullptr) << name;
        EXPECT_FALSE(variable->settable) << name;
        RValue out;
        ValueMakeUndefined(out);
        EXPECT_TRUE(variable->getter(nullptr, -1, &out)) << name;
        EXPECT_EQ(out.val, value) << name;
    }
    g_deviceState = DeviceState{};
    BuiltinVariable_FreeAll();
}

// The priority moves the calling thread alone (a thread of the test's own),
// from the niceness it started with; 3 is held at 2, and an unknown value
// is the normal priority.
TEST(ProgramPriority, MovesTheCallingThreadAndStopsShortOfRealTime)
{
    struct Case {
        int level;
        int offset;
    };
    // Niceness runs against priority: a larger number yields to other threads, so level -2 adds 10
    // and level 2 takes 10 away.
    const Case cases[] = {{-3, 19}, {-2, 10}, {-1, 5}, {0, 0}, {5, 0}, {-9, 0}, {1, -5}, {2, -10}, {3, -10}};
    Builtin_FreeAll();
    Misc_RegisterBuiltins();
    int id = -1;
    ASSERT_TRUE(Builtin_Find("set_program_priority", &id));
    // A new Linux thread inherits the niceness of its creator, so this is the base for each row's
    // thread.
    const int start = Host_ThreadNiceness();
    const bool canRaise = geteuid() == 0;
    for (const Case& c : cases) {
        if (c.offset < 0 && !canRaise) continue; // an unprivileged thread cannot be raised
        // Outside the range of -20 to 19, so a value that was never written cannot pass.
        int niceness = 99;
        // Each row needs a fresh thread, because an unprivileged one could not climb back from an
        // earlier row's lowering. The join makes the result ready before it is compared.
        std::thread([&] {
            RValue arg, result;
            ValueMakeReal(arg, c.level);
            ValueMakeUndefined(result);
            Builtin_Call(id, result, nullptr, nullptr, 1, &arg);
            niceness = Host_ThreadNiceness();
        }).join();
        // Niceness stays within -20 to 19: from a start of 5, level -3 asks for 24 and ends at 19.
        EXPECT_EQ(niceness, std::clamp(start + c.offset, -20, 19)) << c.level;
    }
    Builtin_FreeAll();
    EXPECT_EQ(Host_ThreadNiceness(), start) << "the test's own thread keeps its priority";
}

} // namespace SystemTests
