#pragma once

#include "platform/db/session.hpp"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace engine_test {

/// A SQLite database file built from a script for one test, removed afterwards.
class sqlite_file {
public:
    explicit sqlite_file(const std::string& script) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::path(testing::TempDir()) /
                ("engine_datastore_" + std::to_string(getpid()) + "_" + std::to_string(counter++) +
                 ".sqlite");
        std::filesystem::remove(path_);
        if (sqlite3_open(path_.c_str(), &db_) != SQLITE_OK) {
            throw std::runtime_error("cannot create " + path_.string());
        }
        // Without syncing: the file is thrown away after the test.
        exec("PRAGMA synchronous=OFF");
        exec("BEGIN;" + script + ";COMMIT;");
    }
    ~sqlite_file() {
        sqlite3_close(db_);
        std::filesystem::remove(path_);
    }
    sqlite_file(const sqlite_file&) = delete;
    sqlite_file& operator=(const sqlite_file&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message != nullptr ? message : "unknown error";
            sqlite3_free(message);
            throw std::runtime_error("fixture SQL failed: " + text);
        }
    }

    const std::filesystem::path& path() const { return path_; }

    /// Logs a session on to this file; the test fails when that does not work.
    void connect(platform::db::session& session) const {
        session.DBMS = "SQLite";
        session.Database = path_.string();
        ASSERT_EQ(session.connect(), 0) << session.sqlerrtext();
    }

private:
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

} // namespace engine_test
