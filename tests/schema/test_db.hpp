#pragma once

// A small SQLite reader for the schema tests: statements with named parameters, rows as text.

#include <map>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace schema_test {

using cell = std::optional<std::string>;
using row = std::vector<cell>;

class test_db {
public:
    /// Opens `path` read-write (":memory:" for a fresh in-memory database).
    explicit test_db(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
    }
    ~test_db() { sqlite3_close(db_); }
    test_db(const test_db&) = delete;
    test_db& operator=(const test_db&) = delete;

    void exec(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            const std::string text = message ? message : "?";
            sqlite3_free(message);
            throw std::runtime_error(text + " in: " + sql);
        }
    }

    /// Runs one statement, binding each `:name` from `params` (null, text, or an integer when
    /// the value is all digits); throws on any error, including a parameter left unbound.
    std::vector<row> query(const std::string& sql, const std::map<std::string, cell>& params = {}) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        }
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
            const std::string name = sqlite3_bind_parameter_name(stmt, i) + 1;
            const auto it = params.find(name);
            if (it == params.end()) {
                sqlite3_finalize(stmt);
                throw std::runtime_error("no value for :" + name);
            }
            if (!it->second) {
                sqlite3_bind_null(stmt, i);
                continue;
            }
            const std::string& value = *it->second;
            const bool digits =
                !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                sqlite3_bind_int64(stmt, i, std::stoll(value));
            } else {
                sqlite3_bind_text(stmt, i, value.c_str(), -1, SQLITE_TRANSIENT);
            }
        }
        std::vector<row> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            row r;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                r.push_back(text ? cell(reinterpret_cast<const char*>(text)) : std::nullopt);
            }
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
        }
        return rows;
    }

    /// The single value of a one-row, one-column query; "NULL" for null.
    std::string scalar(const std::string& sql, const std::map<std::string, cell>& params = {}) {
        const auto rows = query(sql, params);
        if (rows.size() != 1 || rows[0].size() != 1) {
            throw std::runtime_error("expected one value from: " + sql);
        }
        return rows[0][0].value_or("NULL");
    }

    long long count(const std::string& sql, const std::map<std::string, cell>& params = {}) {
        return std::stoll(scalar(sql, params));
    }

    /// The plan lines of EXPLAIN QUERY PLAN, one text per step.
    std::vector<std::string> plan(const std::string& sql,
                                  const std::map<std::string, cell>& params) {
        std::vector<std::string> lines;
        for (const auto& r : query("EXPLAIN QUERY PLAN " + sql, params)) {
            lines.push_back(r.back().value_or(""));
        }
        return lines;
    }

    struct column_info {
        std::string table;
        std::string name;
        std::string declared_type;
    };

    /// Every column of every table, in table order then column order.
    std::vector<column_info> columns() {
        std::vector<column_info> result;
        for (const auto& t : query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY "
                                   "rowid")) {
            for (const auto& c :
                 query("SELECT name, type FROM pragma_table_info(:t)", {{"t", *t[0]}})) {
                result.push_back({*t[0], *c[0], *c[1]});
            }
        }
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

} // namespace schema_test
