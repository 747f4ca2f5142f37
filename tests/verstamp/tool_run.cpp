/*
 * Runs the tool binary under unshare in new UTS and mount namespaces, so the child sees a chosen
 * hostname, a private hosts file and a private nsswitch.conf. HostSandbox writes those two files
 * into a temporary folder once. Each run builds argv and an environment that points ODBC at a test
 * folder, then forks and execs. It collects stdout and stderr through pipes, then waits and folds
 * the exit into one status number.
 */
#include "tests/verstamp/tool_run.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace verstamp_test {
namespace {

// Sets the name through /proc because hostname(1) refuses names such as o'neil, which the
// kernel accepts and the tool must cope with; hostname(1) is the fallback for kernels that keep
// /proc read-only in an unprivileged user namespace.
constexpr char namespace_script[] =
    R"({ printf %s "$1" > /proc/sys/kernel/hostname; } 2>/dev/null ||
hostname "$1" &&
mount --bind "$2" /etc/hosts &&
mount --bind "$3" /etc/nsswitch.conf &&
shift 3 &&
exec "$@")";

// Copies the parent's environment minus any ODBCINI or ODBCSYSINI entry (rfind at 0 is a prefix
// test), then appends both, pointing into odbc_dir.
std::vector<std::string> child_environment(const std::filesystem::path& odbc_dir) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("ODBCINI=", 0) != 0 && text.rfind("ODBCSYSINI=", 0) != 0) {
            env.push_back(text);
        }
    }
    env.push_back("ODBCSYSINI=" + odbc_dir.string());
    env.push_back("ODBCINI=" + (odbc_dir / "odbc.ini").string());
    return env;
}

// The pointers alias the strings in texts, which must stay alive and unchanged while the result is
// in use. The final null ends the list as exec requires.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (std::string& text : texts) {
        result.push_back(text.data());
    }
    result.push_back(nullptr);
    return result;
}

// Reads both pipes to their ends together, so a child that fills one while we wait on the
// other cannot stall the run.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

} // namespace

HostSandbox::HostSandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vs_host.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    dir_ = pattern;
    std::ofstream(dir_ / "hosts") << "127.0.0.1 localhost\n"
                                  << "fd00::7 " << pharm_host << "\n"
                                  << pharm_address << " " << pharm_host << "\n"
                                  << pharmacy_address << " " << pharmacy_host << "\n"
                                  << quoted_address << " " << quoted_host << "\n";
    std::ofstream(dir_ / "nsswitch.conf") << "hosts: files\n";
}

HostSandbox::~HostSandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

ToolRun HostSandbox::run(const std::string& host, const std::vector<std::string>& args,
                         const std::filesystem::path& odbc_dir) const {
    std::vector<std::string> argv = {"unshare"};
    if (geteuid() != 0) {
        // Without root the namespaces need a user namespace of their own.
        argv.insert(argv.end(), {"--user", "--map-root-user"});
    }
    // sh -c takes the following "sh" as $0, the host as $1, the hosts file as $2 and nsswitch.conf
    // as $3. After shift 3, exec runs the binary with args.
    argv.insert(argv.end(),
                {"--uts", "--mount", "sh", "-c", namespace_script, "sh", host,
                 (dir_ / "hosts").string(), (dir_ / "nsswitch.conf").string(), VERSTAMP_BINARY});
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = child_environment(odbc_dir);
    std::vector<char*> argv_pointers = pointers(argv);
    std::vector<char*> env_pointers = pointers(env);

    int out_pipe[2];
    int err_pipe[2];
    // O_CLOEXEC keeps the pipe ends out of the exec'd program, while the dup2 copies onto
    // descriptors 1 and 2 lose that flag and stay open.
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create pipes");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_pipe[1], STDERR_FILENO);
        execvpe(argv_pointers[0], argv_pointers.data(), env_pointers.data());
        // 127 is the shell's code for a command that could not be run. _exit skips the stdio
        // buffers and exit handlers copied from the parent.
        _exit(127);
    }
    // The parent must close its write ends, or the pipes never reach end-of-file and drain waits
    // forever.
    close(out_pipe[1]);
    close(err_pipe[1]);
    ToolRun result;
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal maps to 128 plus the signal number, so SIGKILL (9) gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace verstamp_test
