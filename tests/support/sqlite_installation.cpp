/*
 * Builds a throwaway SQLite installation: a mkdtemp folder holding installation.db, filled from
 * schema/sqlite.sql in the source tree, with the DUAL view redefined to return a fixed SYSDATE.
 * Each exec opens the file, runs the SQL and closes it again, so no connection is held between
 * calls. Failures are gtest assertions rather than exceptions.
 */
#include "tests/support/sqlite_installation.hpp"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sstream>

namespace test_support {

sqlite_installation::sqlite_installation(const std::string& clock) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cntvar-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
    // that becomes the folder path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    folder_ = pattern;
    file_ = folder_ / "installation.db";
    std::ifstream schema(std::filesystem::path(CNTVAR_SOURCE_DIR) / "schema" / "sqlite.sql");
    std::stringstream sql;
    sql << schema.rdbuf();
    exec(sql.str());
    set_clock(clock);
}

sqlite_installation::~sqlite_installation() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void sqlite_installation::exec(const std::string& sql) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

void sqlite_installation::set_clock(const std::string& clock) const {
    // The view is dropped without IF EXISTS, so the schema must already define DUAL. The clock
    // text goes between the quotes exactly as given.
    exec("DROP VIEW DUAL; CREATE VIEW DUAL AS SELECT '" + clock + "' AS SYSDATE;");
}

void sqlite_installation::write_kto_ini(const std::string& content) const {
    const auto ini = folder_ / "kto.ini";
    std::ofstream(ini) << content;
    ::setenv("KTO_INI", ini.c_str(), 1);
}

std::string sqlite_installation::database_section() const {
    return "[Database]\nDBMS=SQLite\nDatabase=" + file_.string() + "\n";
}

} // namespace test_support
