#include "tests/verstamp/stamp_database.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace verstamp_test {
namespace {

const char* const schema[] = {
    "CREATE TABLE APPTYPE (APPTYPEKEY NUMBER(10) NOT NULL PRIMARY KEY, "
    "APPTYPEDESCRIPTION VARCHAR2(254))",
    "CREATE TABLE DEPARTMENT (DEPARTMENTKEY NUMBER(10) NOT NULL PRIMARY KEY, "
    "PRODUCTFILTER VARCHAR2(254))",
    "CREATE TABLE NODE (NODEKEY NUMBER(10) NOT NULL PRIMARY KEY, NODENAME VARCHAR2(254), "
    "DEPARTMENTKEY NUMBER(10), IPADDRESS VARCHAR2(15))",
    "CREATE TABLE APPLICATION (APPLICATIONKEY NUMBER(10) NOT NULL PRIMARY KEY, "
    "NODEKEY NUMBER(10), APPTYPEKEY NUMBER(10), APPLICATIONNAME VARCHAR2(16), "
    "VERSIONNUMBER VARCHAR2(49), SESSIONID NUMBER(10))",
    "CREATE SEQUENCE nextnodekey START WITH 100",
    "CREATE SEQUENCE nextdtkey START WITH 500",
};

const char* const log_on_accounts[] = {"'fwgqcgffu'@'%'", "'fwgqcgffu'@'localhost'"};

// Tests of one binary may run in parallel processes; the process id keeps their names apart,
// and the name stays within the 32 characters a data source name may have.
std::string fresh_name() {
    static std::atomic<int> counter{0};
    return "vs_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

std::filesystem::path make_temp_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vs_odbc.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    return pattern;
}

} // namespace

StampDatabase::StampDatabase(const std::string& admin_connection, std::vector<std::string> grants)
    : name_(fresh_name()), grants_(std::move(grants)),
      server_(std::make_unique<OdbcAdmin>(admin_connection)) {
    try {
        build(admin_connection);
    } catch (...) {
        clean_up();
        throw;
    }
}

StampDatabase::~StampDatabase() {
    clean_up();
}

void StampDatabase::build(const std::string& admin_connection) {
    odbc_dir_ = make_temp_dir();
    // A process id comes round again, so an earlier run that died may have left the name.
    server_->execute("DROP DATABASE IF EXISTS " + name_);
    server_->execute("CREATE DATABASE " + name_);
    inside_ = std::make_unique<OdbcAdmin>(admin_connection + ";DATABASE=" + name_);
    for (const char* statement : schema) {
        inside_->execute(statement);
    }
    for (const char* account : log_on_accounts) {
        server_->execute(std::string("CREATE USER IF NOT EXISTS ") + account +
                         " IDENTIFIED BY 'gorvin'");
        for (const std::string& grant : grants_) {
            server_->execute("GRANT " + with_name(grant) + " TO " + account);
        }
    }

    const std::string driver = connection_attribute(admin_connection, "DRIVER");
    const std::string server = connection_attribute(admin_connection, "SERVER");
    const std::string port = connection_attribute(admin_connection, "PORT");
    if (driver.empty() || server.empty()) {
        throw std::runtime_error("the administrator's connection string names no DRIVER/SERVER");
    }
    std::ofstream(odbc_dir_ / "odbcinst.ini").flush();
    std::ofstream(odbc_dir_ / "odbc.ini") << "[" << name_ << "]\n"
                                          << "Driver = " << driver << "\n"
                                          << "Server = " << server << "\n"
                                          << "Port = " << port << "\n"
                                          << "Database = " << name_ << "\n";
}

void StampDatabase::clean_up() noexcept {
    inside_.reset();
    // The log-on user is shared by every test database, so only this database's rights go.
    // Each step is tried on its own: a right that was never given cannot be taken back, and
    // a database left behind costs disk space, not a wrong result.
    const auto attempt = [this](const std::string& sql) {
        try {
            server_->execute(sql);
        } catch (const std::exception&) {
        }
    };
    for (const char* account : log_on_accounts) {
        for (const std::string& grant : grants_) {
            attempt("REVOKE " + with_name(grant) + " FROM " + account);
        }
    }
    attempt("DROP DATABASE IF EXISTS " + name_);
    if (!odbc_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(odbc_dir_, ignored);
    }
}

void StampDatabase::execute(const std::string& sql) {
    inside_->execute(with_name(sql));
}

std::vector<std::string> StampDatabase::rows(const std::string& sql) {
    return inside_->rows(with_name(sql));
}

std::string StampDatabase::with_name(std::string text) const {
    for (std::size_t at = text.find("{db}"); at != std::string::npos; at = text.find("{db}", at)) {
        text.replace(at, 4, name_);
        at += name_.size();
    }
    return text;
}

} // namespace verstamp_test
