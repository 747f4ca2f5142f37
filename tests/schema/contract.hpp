#pragma once

// The column kinds of the SQLite data contract, told by the column's name the way the schema
// names its columns: keys end in KEY, datetimes in DATE, quantities and counts hold QUANTITY or
// COUNT; a few other whole numbers are named here; everything else is text.

#include <set>
#include <string>

namespace schema_test {

enum class column_kind { key_or_whole_number, quantity, datetime, text };

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

inline column_kind kind_of(const std::string& column) {
    static const std::set<std::string> whole_numbers{
        "EVENTSTATUS", "LOGICALPOSITION", "PHYSICALPOSITION", "DEACLASS", "REPORTDATECRITERIA"};
    if (ends_with(column, "KEY") || whole_numbers.count(column)) {
        return column_kind::key_or_whole_number;
    }
    if (ends_with(column, "DATE")) {
        return column_kind::datetime;
    }
    if (column.find("QUANTITY") != std::string::npos || column.find("COUNT") != std::string::npos) {
        return column_kind::quantity;
    }
    return column_kind::text;
}

/// The declared SQLite type the contract asks for.
inline std::string sqlite_type_of(column_kind kind) {
    switch (kind) {
    case column_kind::key_or_whole_number:
        return "INTEGER";
    case column_kind::quantity:
        return "NUMERIC";
    default:
        return "TEXT";
    }
}

} // namespace schema_test
