#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace verstamp_test {

/// What one run of the tool left behind.
struct ToolRun {
    std::string out;
    std::string err;
    /// The exit status as the shell sees it (0..255), or 128 + signal number.
    int status = -1;
};

/// Host names the sandbox resolves, and to what.
inline constexpr char pharm_host[] = "pharm-01";
inline constexpr char pharm_address[] = "127.0.0.7";
inline constexpr char pharmacy_host[] = "pharmacy1";
inline constexpr char pharmacy_address[] = "127.0.0.9";
inline constexpr char quoted_host[] = "o'neil";
inline constexpr char quoted_address[] = "127.0.0.8";
/// A name the sandbox's resolver does not know.
inline constexpr char lost_host[] = "lost-01";

/// A private host identity for runs of the tool: a hosts file with the names above (pharm-01
/// also with an IPv6 address, listed first) and a resolver configuration that reads nothing
/// else, so no lookup depends on the machine the tests run on.
class HostSandbox {
public:
    /// Throws std::runtime_error when the folder for the files cannot be made.
    HostSandbox();
    ~HostSandbox();
    HostSandbox(const HostSandbox&) = delete;
    HostSandbox& operator=(const HostSandbox&) = delete;

    /// Runs the built tool with `args` in private UTS and mount namespaces whose host name is
    /// `host` and whose /etc/hosts and /etc/nsswitch.conf are the sandbox's; the ODBC driver
    /// manager reads its configuration from `odbc_dir` only. Blocks until the tool ends.
    ToolRun run(const std::string& host, const std::vector<std::string>& args,
                const std::filesystem::path& odbc_dir) const;

private:
    std::filesystem::path dir_;
};

} // namespace verstamp_test
