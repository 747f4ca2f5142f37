#pragma once

#include "schema/geninstall/options.hpp"

#include <string>

namespace geninstall {

/// Checks that the requested installation can be built, then writes it to `opts.out`.
/// Throws argument_error (before any file is touched) when the arguments do not fit together,
/// std::runtime_error when FILE exists without `opts.force`, and sqlite_error or
/// std::runtime_error when writing fails; then nothing is left at `opts.out`.
/// Returns a summary for --verbose.
std::string generate(const options& opts);

} // namespace geninstall
