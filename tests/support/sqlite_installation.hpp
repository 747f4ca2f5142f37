#pragma once

#include <filesystem>
#include <string>

namespace test_support {

/// A SQLite installation file in a fresh temporary folder, made from the project's schema.
/// The clock (the DUAL view) is frozen at `clock` ("YYYY-MM-DD HH:MM:SS"). The folder is
/// removed with the object.
class sqlite_installation {
public:
    explicit sqlite_installation(const std::string& clock = "2012-06-20 07:03:07");
    ~sqlite_installation();
    sqlite_installation(const sqlite_installation&) = delete;
    sqlite_installation& operator=(const sqlite_installation&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& file() const { return file_; }

    /// Runs SQL statements on the file; a failure fails the calling test.
    void exec(const std::string& sql) const;
    void set_clock(const std::string& clock) const;
    /// Writes `content` as kto.ini in the folder and points KTO_INI at it.
    void write_kto_ini(const std::string& content) const;
    /// kto.ini content for a log-on to this file.
    std::string database_section() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

} // namespace test_support
