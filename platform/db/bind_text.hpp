#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

/// A statement whose `:name` bind variables have been replaced by positional `?` markers.
struct positional_statement {
    std::string text;
    /// The bind name of each `?`, in order, as written (without the colon). A name that
    /// occurs twice appears twice.
    std::vector<std::string> names;
};

/// Rewrites `:name` (a letter, digit or underscore after the colon, then more of them) into
/// `?`. Text inside single-quoted literals, double-quoted identifiers, `--` line comments and
/// `/* */` comments is copied untouched, and `::` is copied as it stands; an unterminated
/// literal or comment runs to the end and is left for the database to reject. Throws
/// std::invalid_argument for a `?` outside those places, a marker no bind could fill.
positional_statement to_positional(std::string_view sql);

} // namespace platform::db
