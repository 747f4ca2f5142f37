/*
 * Runs the built cntvar-geninstall binary through the shell, with every argument single-quoted.
 * Its standard output and error go to files in a caller's scratch directory, and both are read
 * back with the exit status. scratch_dir gives each caller its own directory, named by prefix,
 * process id and a counter, and deletes it with the object.
 */
#pragma once

// Runs the built installation generator and collects what it printed.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace schema_test {

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// Closes the quote, adds an escaped quote, then reopens it, so O'Brien becomes 'O'\''Brien'. No
// character is left for the shell to interpret.
inline std::string shell_quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs cntvar-geninstall with `args`; its output goes through files in `scratch`.
inline run_result run_generator(const std::vector<std::string>& args,
                                const std::filesystem::path& scratch) {
    std::string command = shell_quote(CNTVAR_BINARY_DIR "/bin/cntvar-geninstall");
    for (const auto& a : args) {
        command += " " + shell_quote(a);
    }
    const auto out = scratch / "run.out";
    const auto err = scratch / "run.err";
    command += " >" + shell_quote(out.string()) + " 2>" + shell_quote(err.string());
    const int raw = std::system(command.c_str());
    run_result result;
    // A failed std::system call, or a child that did not exit normally (for example, killed by a
    // signal), gives -1. A crash therefore never matches an expected status of 0 or 2.
    result.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
}

/// A fresh directory under the system's temporary directory, removed with the object.
class scratch_dir {
public:
    explicit scratch_dir(const std::string& prefix) {
        // The counter keeps directories with the same prefix apart within one process. remove_all
        // first clears anything left under the same name by an earlier process that had the same
        // id.
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                (prefix + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~scratch_dir() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace schema_test
