/*
 * Registers both previous-access definitions once, picks one of them from the database version
 * text and binds it in the data set's constructor. Its retrieve turns the end date into a midnight
 * datetime and passes the six values on by position.
 */
#include "reportdefs/ds_prev_access.hpp"

#include "app/globals.hpp"
#include "platform/engine/registry.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr_41.hpp"

#include <mutex>
#include <vector>

void register_prevaccess_definitions() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::engine::register_definition("dtb_prevaccess_w_hdr",
                                              dtb_prevaccess_w_hdr_definition);
        platform::engine::register_definition("dtb_prevaccess_w_hdr_41",
                                              dtb_prevaccess_w_hdr_41_definition);
    });
}

std::string prevaccess_definition_for(std::optional<std::string_view> dbversion) {
    // Only the first three characters count: "4.1" and "4.15" pick the 4.1 variant, while "4.2",
    // "4" and "" pick the main one. On a string shorter than three characters, substr returns all
    // of it and does not throw.
    if (dbversion && dbversion->substr(0, 3) == "4.1") {
        return "dtb_prevaccess_w_hdr_41";
    }
    return "dtb_prevaccess_w_hdr";
}

ds_prev_access::ds_prev_access() {
    register_prevaccess_definitions();
    // The session keeps no null version: an empty text is what a missing FACILITY value
    // leaves, and it picks the main definition as a null one would.
    const std::string wanted = prevaccess_definition_for(gs_dbversion);
    if (dataobject() != wanted) {
        set_dataobject(wanted);
    }
}

long ds_prev_access::retrieve(std::optional<long> al_logpos, std::optional<long> al_contkey,
                              std::optional<long> al_spkey, std::optional<long> al_physpos,
                              std::optional<platform::datetime> adt_event,
                              std::optional<platform::date> adt_end_date) {
    // A null end date stays null and fills :adt_end_date with null, so every statement's lower
    // bound fails and the slice returns no rows. A date of the 3rd becomes 00:00:00 on the 3rd.
    std::optional<platform::datetime> end_midnight;
    if (adt_end_date) {
        end_midnight = platform::datetime{*adt_end_date};
    }
    // The values go in by position, in the order the main definition declares its arguments:
    // al_logpos, al_contkey, al_spkey, al_physpos, adt_event, adt_end_date.
    return platform::engine::datastore::retrieve(
        {platform::value(al_logpos), platform::value(al_contkey), platform::value(al_spkey),
         platform::value(al_physpos), platform::value(adt_event), platform::value(end_midnight)});
}
