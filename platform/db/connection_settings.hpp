#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::db {

enum class backend_family { sqlite, odbc };

/// The backend a DBMS text names, by its first blank-separated word without regard to case:
/// "SQLite" the embedded file; "ODBC" and the server interface names "O73", "O84", "O90" and
/// "ORA" the ODBC driver manager. nullopt for anything else, including an empty text.
std::optional<backend_family> family_of(std::string_view dbms);

/// The ODBC connection string for SQLDriverConnect. `server` is a data source name, or a
/// whole connection string when it holds '='; a non-empty user and password follow as UID
/// and PWD unless that connection string names them itself (an administrator's explicit
/// string wins); `dbparm`, attributes in the driver's own syntax, comes last. Values are braced
/// when they hold characters that would end or split them (';', '{', '}', '=' or blanks at
/// either end), so a password of one blank stays one blank.
std::string odbc_connection_string(std::string_view server, std::string_view user,
                                   std::string_view password, std::string_view dbparm);

} // namespace platform::db
