// cntvar-geninstall: writes a realistic installation into a new SQLite database file.

#include "schema/geninstall/generate.hpp"
#include "schema/geninstall/options.hpp"
#include "schema/geninstall/plan.hpp"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

// Exits with 0 for --help or a written database, 2 for a usage_error or argument_error, and 1 for
// any other std::exception that escapes generate. The summary is printed only with --verbose.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = geninstall::parse_options(args);
    if (std::holds_alternative<geninstall::show_help>(parsed)) {
        std::fputs(geninstall::help_text().c_str(), stdout);
        return 0;
    }
    if (const auto* error = std::get_if<geninstall::usage_error>(&parsed)) {
        std::fprintf(stderr, "cntvar-geninstall: %s (see --help)\n", error->message.c_str());
        return 2;
    }
    const auto& opts = std::get<geninstall::options>(parsed);
    try {
        const std::string summary = geninstall::generate(opts);
        if (opts.verbose) {
            std::fputs(summary.c_str(), stdout);
        }
        return 0;
    } catch (const geninstall::argument_error& e) {
        std::fprintf(stderr, "cntvar-geninstall: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cntvar-geninstall: %s\n", e.what());
        return 1;
    }
}
