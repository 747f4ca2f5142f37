#include "platform/print/archive_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::print {

namespace {

// Far more copies than a retention archive collects for one name on one day; the bound only
// keeps a folder that refuses every name from looping for ever.
constexpr int most_copies = 100000;

std::string system_error(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Whether `to` already existed; false when the rename happened. Throws nothing: errors come
// back in `error`.
bool link_into_place(const std::filesystem::path& from, const std::filesystem::path& to,
                     int& error) {
    error = 0;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return false;
    }
    if (errno == EEXIST) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
    // A file system without no-replace renames: a hard link fails just as surely when the
    // name is taken.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) {
            return true;
        }
        error = errno;
        return false;
    }
    ::unlink(from.c_str());
    return false;
}

} // namespace

std::string archive_file_name(date day, std::string_view job_name, int copy) {
    const std::chrono::year_month_day ymd{day};
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%04d-%02u-%02u ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    std::string name = prefix;
    for (const char c : job_name) {
        const auto byte = static_cast<unsigned char>(c);
        name += (c == '/' || byte < 0x20 || byte == 0x7F) ? '_' : c;
    }
    if (copy >= 2) {
        name += " (" + std::to_string(copy) + ")";
    }
    return name + ".pdf";
}

archive_file::archive_file(std::filesystem::path directory, date day, std::string job_name)
    : directory_(std::move(directory)), day_(day), job_name_(std::move(job_name)) {
    const std::string pattern =
        (directory_ / ("." + archive_file_name(day_, job_name_) + ".XXXXXX")).string();
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        fail(system_error("cannot create a file in the PDF folder " + directory_.string(), errno));
        return;
    }
    temporary_ = path.data();
    // mkstemp makes the file private; an archive file is as readable as any file we create.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        fail(system_error("cannot write " + temporary_.string(), error));
    }
}

archive_file::~archive_file() {
    discard();
}

bool archive_file::write(const unsigned char* data, std::size_t size) {
    if (!ok() || file_ == nullptr) {
        return false;
    }
    if (std::fwrite(data, 1, size, file_) != size) {
        fail(system_error("writing " + temporary_.string() + " failed", errno));
        return false;
    }
    return true;
}

std::optional<std::filesystem::path> archive_file::publish() {
    if (file_ == nullptr) {
        fail("the archive file was discarded");
    }
    if (!ok()) {
        return std::nullopt;
    }
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
        fail(system_error("writing " + temporary_.string() + " failed", errno));
        return std::nullopt;
    }
    std::FILE* file = std::exchange(file_, nullptr);
    if (std::fclose(file) != 0) {
        fail(system_error("writing " + temporary_.string() + " failed", errno));
        return std::nullopt;
    }
    for (int copy = 1; copy <= most_copies; ++copy) {
        const auto target = directory_ / archive_file_name(day_, job_name_, copy);
        int error = 0;
        if (link_into_place(temporary_, target, error)) {
            continue;
        }
        if (error != 0) {
            fail(system_error("cannot name the archive file " + target.string(), error));
            return std::nullopt;
        }
        temporary_.clear();
        // The new name must survive a crash as surely as the data does.
        if (const int dir = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY); dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return target;
    }
    fail("every archive name for " + archive_file_name(day_, job_name_) + " is taken");
    return std::nullopt;
}

void archive_file::discard() {
    if (file_ != nullptr) {
        std::fclose(std::exchange(file_, nullptr));
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
}

void archive_file::fail(const std::string& what) {
    if (error_.empty()) {
        error_ = what;
    }
    discard();
}

} // namespace platform::print
