#pragma once

#include "platform/values/datetime.hpp"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::print {

/// The archive name of a job's PDF: the day as "yyyy-mm-dd", a blank, the job name and
/// ".pdf"; a `copy` of 2 or more adds " (copy)" before ".pdf". A '/' or control character
/// of the job name, which a file name cannot hold or should not, becomes '_'.
std::string archive_file_name(date day, std::string_view job_name, int copy = 1);

/// The PDF of one job on its way into the archive folder. It is written under a hidden
/// temporary name in that folder and takes its archive name only when complete, so nobody
/// ever sees a half-written archive file, and an earlier file of the same name is never
/// replaced (the new one becomes "... (2).pdf", "... (3).pdf", ...).
class archive_file {
public:
    /// Creates the temporary file in `directory`; when that fails, ok() is false and error()
    /// says why.
    archive_file(std::filesystem::path directory, date day, std::string job_name);
    /// Removes the temporary file unless it was published.
    ~archive_file();
    archive_file(const archive_file&) = delete;
    archive_file& operator=(const archive_file&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    /// Appends to the file; false once anything failed or the file was discarded.
    bool write(const unsigned char* data, std::size_t size);
    /// Completes the file on disk and gives it its archive name. The final path, or nullopt
    /// with error() when anything failed (the temporary file is then removed).
    std::optional<std::filesystem::path> publish();
    /// Removes the temporary file.
    void discard();

private:
    void fail(const std::string& what);

    std::filesystem::path directory_;
    date day_;
    std::string job_name_;
    std::filesystem::path temporary_;
    std::FILE* file_ = nullptr;
    std::string error_;
};

} // namespace platform::print
