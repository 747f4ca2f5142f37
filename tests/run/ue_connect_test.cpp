/*
 * Checks how the window's ue_connect uses the settings file written next to a fresh SQLite
 * installation. It covers which log-on is used and how the facility row becomes
 * idt_facility_rptcrit and gs_dbversion. It also checks that a refused log-on returns -1 and
 * leaves sqlca unconnected. Each case rewrites the settings through connect() and disconnects
 * before the next, because sqlca and gs_dbversion are globals that outlive a single connection.
 * SetUp clears the version, so a value left by an earlier test cannot satisfy a later check.
 */
#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "run/w_autorpt.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>

namespace {

using platform::datetime;

class Connect : public ::testing::Test {
protected:
    void SetUp() override {
        gs_ini_file = "kto.ini";
        gs_dbversion.clear();
    }
    void TearDown() override {
        sqlca.disconnect();
        ::unsetenv("KTO_INI");
    }
    std::int16_t connect(const std::string& ini) {
        installation.write_kto_ini(ini);
        return window.ue_connect();
    }
    test_support::sqlite_installation installation{"2012-06-20 07:03:07"};
    platform::events::event_loop loop;
    w_autorpt window{loop};
};

// The given pair is used only when LogId and LogPassword are both present and the password is
// non-empty. One of them alone, or an empty password, falls back to the default account. A quoted
// single space counts as given and is kept untrimmed.
TEST_F(Connect, UsesTheDefaultLogOnUnlessBothUserAndPasswordAreGiven) {
    struct Case {
        const char* credentials;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"", "ktouser", "pelunar"},
        {"LogId=clerk\n", "ktouser", "pelunar"},
        {"LogPassword=secret\n", "ktouser", "pelunar"},
        {"LogId=clerk\nLogPassword=\n", "ktouser", "pelunar"},
        {"LogId=clerk\nLogPassword=secret\n", "clerk", "secret"},
        {"LogId=\" \"\nLogPassword=\" \"\n", " ", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.credentials);
        EXPECT_EQ(connect(installation.database_section() + c.credentials), 0);
        EXPECT_EQ(sqlca.LogId, c.user);
        EXPECT_EQ(sqlca.LogPassword, c.password);
        sqlca.disconnect();
    }
}

// The day count is always taken back from the clock's date, whatever its sign. From 2012-06-20,
// both 7 and -7 give 2012-06-13, 20 gives 2012-05-31, and NULL or 0 give the clock's own date.
TEST_F(Connect, FacilityLookBackIsAlwaysTakenBackwards) {
    struct Case {
        const char* criteria;
        const char* expected_date;
    };
    const Case cases[] = {
        {"7", "2012-06-13"}, {"-7", "2012-06-13"}, {"NULL", "2012-06-20"},
        {"0", "2012-06-20"}, {"20", "2012-05-31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.criteria);
        // Deleting first leaves exactly one facility row, key 1, for each case.
        installation.exec("DELETE FROM FACILITY; INSERT INTO FACILITY (FACILITYKEY, "
                          "REPORTDATECRITERIA, DBVERSION) VALUES (1, " +
                          std::string(c.criteria) + ", '4.2');");
        ASSERT_EQ(connect(installation.database_section()), 0);
        ASSERT_TRUE(window.idt_facility_rptcrit.has_value());
        EXPECT_EQ(datetime{*window.idt_facility_rptcrit},
                  *platform::parse_datetime(c.expected_date));
        sqlca.disconnect();
    }
}

// DBVERSION is trimmed (' 4.1 ' gives "4.1"). When it is NULL or blank, dbv from a [system]
// section is used if present, otherwise "4.2". A non-blank DBVERSION wins over dbv, as "4.3" does
// over "4.1".
TEST_F(Connect, SchemaVersionIsTrimmedOrTakenFromTheSettings) {
    struct Case {
        const char* dbversion;
        const char* system_section;
        const char* expected;
    };
    const Case cases[] = {
        {"' 4.1 '", "", "4.1"},
        {"NULL", "", "4.2"},
        {"'   '", "", "4.2"},
        {"NULL", "[system]\ndbv=4.1.3\n", "4.1.3"},
        {"'4.3'", "[system]\ndbv=4.1\n", "4.3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dbversion);
        installation.exec("DELETE FROM FACILITY; INSERT INTO FACILITY (FACILITYKEY, "
                          "REPORTDATECRITERIA, DBVERSION) VALUES (1, 1, " +
                          std::string(c.dbversion) + ");");
        ASSERT_EQ(connect(installation.database_section() + c.system_section), 0);
        EXPECT_EQ(gs_dbversion, c.expected);
        sqlca.disconnect();
    }
}

// With no facility row, the connection still succeeds, with version "4.2" and a look-back date
// equal to the clock's date.
TEST_F(Connect, MissingFacilityRowMeansNoLookBack) {
    installation.exec("DELETE FROM FACILITY;");
    ASSERT_EQ(connect(installation.database_section()), 0);
    EXPECT_EQ(gs_dbversion, "4.2");
    EXPECT_EQ(datetime{*window.idt_facility_rptcrit}, *platform::parse_datetime("2012-06-20"));
}

TEST_F(Connect, RefusedLogOnReturnsMinusOne) {
    struct Case {
        const char* name;
        std::string ini;
    };
    const Case cases[] = {
        {"missing database file", "[Database]\nDBMS=SQLite\nDatabase=" +
                                      (installation.folder() / "absent.db").string() + "\n"},
        {"unknown interface", "[Database]\nDBMS=Carrier Pigeon\n"},
        {"no settings file: default Oracle interface, no server", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty ini marks the case with no settings file at all. KTO_INI points at a path that
        // does not exist, so the connection falls back to the Oracle interface with an empty
        // server name and the default user. TearDown unsets the variable.
        if (c.ini.empty()) {
            ::setenv("KTO_INI", (installation.folder() / "no-such.ini").c_str(), 1);
            EXPECT_EQ(window.ue_connect(), -1);
            EXPECT_EQ(sqlca.DBMS, "O73 ORACLE v7.x");
            EXPECT_EQ(sqlca.ServerName, "");
            EXPECT_EQ(sqlca.LogId, "ktouser");
        } else {
            EXPECT_EQ(connect(c.ini), -1);
        }
        EXPECT_FALSE(sqlca.connected());
    }
    // A log-on refused for a missing file must not create that file as a side effect.
    EXPECT_FALSE(std::filesystem::exists(installation.folder() / "absent.db"));
}

} // namespace
