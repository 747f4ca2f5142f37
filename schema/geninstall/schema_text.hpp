#pragma once

#include <string_view>

namespace geninstall {

/// The installation schema for SQLite (schema/sqlite.sql), built into the program so that it
/// runs from any directory.
std::string_view sqlite_schema();

} // namespace geninstall
