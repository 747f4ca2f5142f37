#pragma once

// The report program's statements, with :name bind variables, taken from the report
// definitions and the program's embedded statements. The schema tests run them against both
// schemas and the generated installation.

#include "reportdefs/dff_discrp_resolution.hpp"
#include "reportdefs/dtb_discrepancy.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"

#include <string>
#include <vector>

namespace schema_test {

// The list and the detail as their report definitions hold them.
inline const std::string discrepancy_list = dtb_discrepancy_definition().sql;
inline const std::string resolution_detail = dff_discrp_resolution_definition().sql;

inline const std::string cabinet_of_position =
    "SELECT CABINET.CABINETDESCRIPTION , LOCATION.LOCATIONNUMBER FROM CABINET , LOCATION , "
    "SUPPLYPO WHERE ( SUPPLYPO.SUPPLYPOSITIONKEY = :spkey ) AND ( SUPPLYPO.CABINETKEY "
    "=CABINET.CABINETKEY ) AND ( CABINET.LOCATIONKEY =LOCATION.LOCATIONKEY ) ";

inline const std::string facility = "SELECT REPORTDATECRITERIA , DBVERSION FROM FACILITY WHERE "
                                    "FACILITYKEY =1";

inline const std::string database_clock = "SELECT SYSDATE FROM DUAL";

struct previous_access_statement {
    const char* name;
    std::string sql;
};

// The five statements of the previous-access slice query, in their order, cut from the
// definition's query (without its ordering), so that each can be run and planned alone.
inline std::vector<previous_access_statement> previous_access_statements() {
    std::string sql = dtb_prevaccess_w_hdr_definition().sql;
    const std::string ordering = prevaccess_newest_first;
    sql.erase(sql.size() - ordering.size());
    const char* const names[] = {"by_logical_position", "bare_physical_position",
                                 "companion_lidded_pockets", "remote_supply_position",
                                 "by_physical_position"};
    const std::string separator = " UNION ALL ";
    std::vector<previous_access_statement> statements;
    std::size_t from = 0;
    for (const char* name : names) {
        const std::size_t to = sql.find(separator, from);
        statements.push_back({name, sql.substr(from, to - from)});
        from = to == std::string::npos ? to : to + separator.size();
    }
    return statements;
}

inline const std::vector<previous_access_statement> previous_access = previous_access_statements();

} // namespace schema_test
