/*
 * Exercises profile, a reader of sectioned key=value settings texts, through three entry points.
 * parse reads an in-memory text, load reads a file path, and locate picks the path from the
 * KTO_INI environment variable. Lookups use text, number or number16, each taking a caller's
 * default that is returned whenever the value is missing or unusable.
 */
#include "platform/settings/profile.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using platform::settings::profile;

// One text covers the reader's edge cases: CRLF line ends, a comment line, padded names and
// values, and quoted values. It also has a duplicated key, numbers that are bad, fractional,
// signed or out of range, a line without "=", and a section header with no closing bracket.
const char* const kto_ini = "\xEF\xBB\xBF"
                            "; written by the administrative application\r\n"
                            "[Database]\r\n"
                            "  DBMS = SQLite  \r\n"
                            "LogId=\" \"\r\n"
                            "LogPassword=\"\"\r\n"
                            "ServerName=\r\n"
                            "DbParm=a=1;b=2 ; not a comment\r\n"
                            "[ Reports ]\r\n"
                            "rptcriteriadays=7\r\n"
                            "rptcriteriadays=9\r\n"
                            "previousaccesses= 12 \r\n"
                            "bad=12abc\r\n"
                            "fraction=1.5\r\n"
                            "negative=-3\r\n"
                            "huge=99999999999\r\n"
                            "plus=+4\r\n"
                            "noequals\r\n"
                            "[broken\r\n"
                            "orphan=1\r\n";

TEST(Profile, TextReadsWithWindowsProfileSemantics) {
    const profile p = profile::parse(kto_ini);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"Database", "DBMS", "SQLite"},         // blanks around names and values trimmed
        {"database", "dbms", "SQLite"},         // names without regard to case
        {"DATABASE", "LogId", " "},             // one pair of quotes unwrapped, blank kept
        {"Database", "LogPassword", ""},        // quoted empty value
        {"Database", "ServerName", ""},         // empty value is not the default
        {"Database", "DbParm", "a=1;b=2 ; not a comment"}, // no inline comments
        {"reports", "rptcriteriadays", "7"},    // first occurrence wins
        {"Database", "Database", "<default>"},  // missing key
        {"system", "dbv", "<default>"},         // missing section
        {"reports", "noequals", "<default>"},   // a line without '=' is no key
        {"broken", "orphan", "<default>"},      // unterminated section header opens nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(p.text(c.section, c.key, "<default>"), c.expected);
    }
}

TEST(Profile, NumbersAreWholeNumbersOrTheDefault) {
    const profile p = profile::parse(kto_ini);
    struct Case {
        const char* key;
        long expected;
        std::int16_t expected16;
    };
    // Values out of range are clamped rather than replaced by the default. 99999999999 gives
    // 2147483647 from number and 32767 from number16. Text that is not a whole number, such as
    // "12abc" or "1.5", gives the default.
    const Case cases[] = {
        {"previousaccesses", 12, 12}, {"negative", -3, -3},       {"plus", 4, 4},
        {"bad", -1, -1},              {"fraction", -1, -1},       {"missing", -1, -1},
        {"huge", 2147483647, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(p.number("Reports", c.key, -1), c.expected);
        EXPECT_EQ(p.number16("Reports", c.key, -1), c.expected16);
    }
    // Clamping also works downward, so -70000 becomes the smallest 16-bit value.
    EXPECT_EQ(profile::parse("[s]\nk=-70000\n").number16("s", "k", 5), -32768);
}

TEST(Profile, MissingFileAnswersDefaults) {
    // A file that cannot be opened gives an empty profile rather than an error, so every lookup
    // returns its default.
    const profile p = profile::load("/nonexistent/dir/kto.ini");
    EXPECT_EQ(p.text("Database", "DBMS", "O73 ORACLE v7.x"), "O73 ORACLE v7.x");
    EXPECT_EQ(p.number("discrepancy resolution", "previousaccesses", -1), -1);
}

TEST(Profile, LocateUsesKtoIniOrTheWorkingDirectory) {
    const auto dir = std::filesystem::temp_directory_path() / "profile_locate_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "elsewhere.ini";
    // The temporary stream is flushed and closed at the end of this statement, before the profile
    // reads the file.
    std::ofstream(file) << "[system]\ndbv=4.1\n";

    ::unsetenv("KTO_INI");
    // With KTO_INI unset or empty, locate returns the bare name, which resolves against the
    // working directory.
    EXPECT_EQ(platform::settings::locate("kto.ini"), std::filesystem::path("kto.ini"));
    ::setenv("KTO_INI", file.c_str(), 1);
    EXPECT_EQ(profile::load(platform::settings::locate("kto.ini")).text("system", "dbv", "4.2"),
              "4.1");
    ::setenv("KTO_INI", "", 1);
    EXPECT_EQ(platform::settings::locate("kto.ini"), std::filesystem::path("kto.ini"));
    ::unsetenv("KTO_INI");
    std::filesystem::remove_all(dir);
}

} // namespace
