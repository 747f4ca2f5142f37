/*
 * Builds the previous-access report definition from the shared "dtb_prevaccess_w_hdr" one,
 * changing only its name and SQL. The SQL is three statements joined by UNION ALL. They share one
 * select list, one set of joins and one status filter, and each finds the storage position its own
 * way, chosen by controller type. Every branch returns NULL as the last column, the physical
 * position description. The whole union is then ordered newest first.
 */
#include "reportdefs/dtb_prevaccess_w_hdr_41.hpp"

#include "reportdefs/dtb_prevaccess_w_hdr.hpp"

#include <string>

namespace {

// Cuts EVENT down to the rows strictly between the two bounds before any join, so joins and
// filters only see that time slice. The alias EVENT lets the outer statement name its columns
// unchanged.
std::string event_slice() {
    return "(SELECT EVENT.EVENTKEY, EVENT.EVENTDATE, EVENT.SYSTEMCOUNTREMAINING, "
           "EVENT.USERCOUNTREMAINING, EVENT.EVENTSTATUS, EVENT.QUANTITY, EVENT.USERKEY, "
           "EVENT.SUPPLYKEY, EVENT.VISITKEY, EVENT.SUPPLYPOSITIONKEY, EVENT.SYSTEMDISPENSECOUNT, "
           "EVENT.USERDISPENSECOUNT, EVENT.EVENTPOSTDATE FROM EVENT WHERE (EVENT.EVENTDATE < "
           ":adt_event) AND (EVENT.EVENTDATE > :adt_end_date) ) EVENT";
}

// Every statement reaches its supply position the same way; only the filter differs.
std::string statement(const std::string& conditions) {
    // The trailing NULL supplies the last select item that the shared list leaves out, so the
    // column count matches the shared definition. The plain joins drop any event that lacks a
    // position, controller, user or status row.
    return "SELECT " + prevaccess_select_items_before_position() + ", NULL FROM " + event_slice() +
           " JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )"
           " JOIN CTRLR ON ( SUPPLYPO.CONTROLLERKEY = CTRLR.CONTROLLERKEY)"
           " JOIN USERS ON ( EVENT.USERKEY = USERS.USERKEY )"
           " JOIN STATUS ON ( EVENT.EVENTSTATUS = STATUS.STATUSKEY )" +
           prevaccess_common_outer_joins() + " WHERE ( EVENT.EVENTSTATUS in (" +
           prevaccess_statuses + ")) AND " + conditions;
}

} // namespace

platform::engine::definition dtb_prevaccess_w_hdr_41_definition() {
    // Copying the shared definition carries over its arguments, columns, computed fields and
    // layout.
    platform::engine::definition d = dtb_prevaccess_w_hdr_definition();
    d.name = "dtb_prevaccess_w_hdr_41";
    // The controller type tests exclude each other (neither 11 nor 255, exactly 255, exactly 11),
    // so an event passes at most one type test. A null argument matches nothing, so that branch
    // adds no rows. The final ORDER BY sorts the whole union.
    d.sql = statement("( SUPPLYPO.CONTROLLERKEY = :al_contkey) AND ( SUPPLYPO.LOGICALPOSITION = "
                      ":al_logpos) AND ( CTRLR.CONTROLLERTYPEKEY not in (11, 255))") +
            " UNION ALL " +
            statement("( EVENT.SUPPLYPOSITIONKEY = :al_spkey ) AND ( CTRLR.CONTROLLERTYPEKEY = "
                      "255 )") +
            " UNION ALL " +
            statement("( SUPPLYPO.CONTROLLERKEY = :al_contkey ) AND ( SUPPLYPO.PHYSICALPOSITION "
                      "= :al_physpos ) AND ( CTRLR.CONTROLLERTYPEKEY = 11)") +
            prevaccess_newest_first;
    return d;
}
