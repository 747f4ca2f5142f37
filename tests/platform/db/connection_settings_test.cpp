/*
 * Tests the two pure functions that choose and build database log-ons. family_of maps the first
 * blank-separated word of a DBMS setting to the SQLite or ODBC backend, or to nothing.
 * odbc_connection_string joins a server value, user, password and extra parameters into one ODBC
 * attribute string.
 */
#include "platform/db/connection_settings.hpp"

#include <gtest/gtest.h>

namespace platform::db {
namespace {

// Only the first word counts, compared without case, and leading blanks or a tab around it are
// skipped. The word must match whole, so "SQLite3", "ODBC32" and "ORACLE" give nothing, and "xyz
// SQLite" gives nothing because its first word is xyz.
TEST(family_of, maps_the_first_word_without_regard_to_case) {
    struct dbms_case {
        const char* dbms;
        std::optional<backend_family> expected;
    };
    const dbms_case cases[] = {
        {"SQLite", backend_family::sqlite},
        {"sqlite embedded file", backend_family::sqlite},
        {"  SQLITE", backend_family::sqlite},
        {"ODBC", backend_family::odbc},
        {"odbc", backend_family::odbc},
        {"O73 SERVER v7.x", backend_family::odbc},
        {"o84 anything", backend_family::odbc},
        {"O90", backend_family::odbc},
        {"ORA", backend_family::odbc},
        {"ora\tsomething", backend_family::odbc},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"SQLite3", std::nullopt},
        {"ODBC32", std::nullopt},
        {"O10 server", std::nullopt},
        {"ORACLE", std::nullopt},
        {"xyz SQLite", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("DBMS '") + c.dbms + "'");
        EXPECT_EQ(family_of(c.dbms), c.expected);
    }
}

TEST(odbc_connection_string, builds_the_log_on_attributes) {
    struct string_case {
        const char* name;
        const char* server;
        const char* user;
        const char* password;
        const char* dbparm;
        const char* expected;
    };
    // A server value containing "=" is used as the whole connection string; otherwise it becomes
    // DSN=. A value with a separator or blanks is put in braces with closing braces doubled, so
    // a;b}c becomes {a;b}}c}. UID or PWD keys already in the string, matched without case and with
    // spaces allowed around "=", stop the matching log-on value from being added. Keys inside
    // braced values do not count.
    const string_case cases[] = {
        {"data source name", "cntvar_test", "ktouser", "pelunar", "",
         "DSN=cntvar_test;UID=ktouser;PWD=pelunar"},
        {"blanks kept by braces", "dsn", " ", " ", "", "DSN=dsn;UID={ };PWD={ }"},
        {"separator and brace in a password", "dsn", "u", "a;b}c", "",
         "DSN=dsn;UID=u;PWD={a;b}}c}"},
        {"dbparm comes last", "dsn", "u", "p", "CHARSET=utf8mb4;OPTION=3",
         "DSN=dsn;UID=u;PWD=p;CHARSET=utf8mb4;OPTION=3"},
        {"whole connection string", "DRIVER=/x.so;SERVER=h", "u", "p", "",
         "DRIVER=/x.so;SERVER=h;UID=u;PWD=p"},
        {"trailing separator not doubled", "DRIVER=/x.so;", "u", "p", "",
         "DRIVER=/x.so;UID=u;PWD=p"},
        {"string's own user and password win", "DRIVER=/x.so;uid = admin;Pwd=secret", "ktouser",
         "pelunar", "", "DRIVER=/x.so;uid = admin;Pwd=secret"},
        {"string's own user only", "DRIVER=/x.so;UID=admin", "ktouser", "pelunar", "",
         "DRIVER=/x.so;UID=admin;PWD=pelunar"},
        {"UID inside a braced value is no key", "DRIVER=/x.so;PWD={a;UID=b}", "u", "p", "",
         "DRIVER=/x.so;PWD={a;UID=b};UID=u"},
        {"empty user and password add nothing", "dsn", "", "", "", "DSN=dsn"},
        {"name with a separator", "a;b", "u", "p", "", "DSN={a;b};UID=u;PWD=p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(odbc_connection_string(c.server, c.user, c.password, c.dbparm), c.expected);
    }
}

} // namespace
} // namespace platform::db
