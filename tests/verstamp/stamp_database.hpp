#pragma once

#include "tests/verstamp/odbc_admin.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace verstamp_test {

/// The rights the tool's log-on user normally has on its database.
inline const std::vector<std::string> full_rights = {"SELECT, INSERT, UPDATE ON {db}.*"};

/// A fresh database for one test, as an installation has it for the tool: APPTYPE, DEPARTMENT,
/// NODE and APPLICATION, the sequences nextnodekey (from 100) and nextdtkey (from 500), the
/// tool's log-on user with `grants` on it ("{db}" stands for the database name), and a private
/// odbc.ini whose data source, named like the database, reaches it. The database, the rights
/// and the odbc.ini go again when the object goes. Throws std::runtime_error when the server
/// refuses any of it.
class StampDatabase {
public:
    StampDatabase(const std::string& admin_connection, std::vector<std::string> grants);
    ~StampDatabase();
    StampDatabase(const StampDatabase&) = delete;
    StampDatabase& operator=(const StampDatabase&) = delete;

    /// The database name, which is also the data source name.
    const std::string& name() const { return name_; }
    /// Holds odbc.ini and odbcinst.ini: the ODBCSYSINI of the tool's run.
    const std::filesystem::path& odbc_dir() const { return odbc_dir_; }

    /// Runs a statement inside the database as the administrator; "{db}" stands for its name.
    void execute(const std::string& sql);
    /// See OdbcAdmin::rows.
    std::vector<std::string> rows(const std::string& sql);

private:
    void build(const std::string& admin_connection);
    void clean_up() noexcept;
    std::string with_name(std::string text) const;

    std::string name_;
    std::vector<std::string> grants_;
    std::filesystem::path odbc_dir_;
    std::unique_ptr<OdbcAdmin> server_;
    std::unique_ptr<OdbcAdmin> inside_;
};

} // namespace verstamp_test
