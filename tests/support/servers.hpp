#pragma once

// Test servers: a test that needs one calls the macro below at its start (or in SetUp).
// When the server's variable is missing the test is skipped, unless the run demands every
// server (CNTVAR_TEST_REQUIRE_SERVERS=1, as scripts/test sets it), where it fails instead:
// a CI run must never pass by skipping.

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace test_support {

/// True when the run demands every test server (CNTVAR_TEST_REQUIRE_SERVERS=1).
inline bool servers_required() {
    const char* v = std::getenv("CNTVAR_TEST_REQUIRE_SERVERS");
    return v != nullptr && std::string(v) == "1";
}

/// The ODBC connection string of the MariaDB test server's administrator (it may create
/// databases and users), from CNTVAR_TEST_MARIADB; nullopt when it is not set or empty.
inline std::optional<std::string> mariadb_admin_connection() {
    const char* v = std::getenv("CNTVAR_TEST_MARIADB");
    if (v == nullptr || *v == '\0') {
        return std::nullopt;
    }
    return std::string(v);
}

} // namespace test_support

/// Declares `const std::string var` holding the MariaDB administrator's connection string, or
/// skips (fails when servers are required) the current test. Usable in a test body or SetUp.
#define CNTVAR_REQUIRE_MARIADB(var)                                                                \
    const auto var##_found = test_support::mariadb_admin_connection();                             \
    if (!var##_found) {                                                                            \
        if (test_support::servers_required()) {                                                    \
            FAIL() << "CNTVAR_TEST_MARIADB is not set; start scripts/test-servers/mariadb";        \
        }                                                                                          \
        GTEST_SKIP() << "no MariaDB test server (CNTVAR_TEST_MARIADB unset)";                      \
    }                                                                                              \
    const std::string var = *var##_found
