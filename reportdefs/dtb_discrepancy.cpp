/*
 * Builds and registers the discrepancy list, one row for each discrepant event in an inclusive
 * date range, with its status, user, supply, terminal and resolution. Twelve columns follow the
 * SELECT items in order. Two computed fields join the user's name and turn the resolution flag
 * into Yes or No. The layout puts an opaque caption over each value, one header line above one
 * detail line, and each caption shares its value's x and width.
 */
#include "reportdefs/dtb_discrepancy.hpp"

#include "platform/engine/code_table.hpp"
#include "platform/engine/registry.hpp"

#include <mutex>

using namespace platform::engine;

namespace {

// Written with comma joins, all of them inner, so an event is listed only when every joined table
// has a matching row. EVENT_A is the discrepant event itself; EVENT_B is the event that its log
// row names as the resolution, and EVENT_B's status fills resolution_event_status.
constexpr const char* query =
    "SELECT EVENT_A.EVENTDATE, STATUS.STATUSDESCRIPTION, USERS.USERFIRSTNAME, "
    "USERS.USERLASTNAME, SUPPLY.SUPPLYGENERICNAME, EVENT_A.EVENTKEY, DSCRPLOG.RESOLUTIONFLAG, "
    "DSCRPLOG.RESOLUTIONEVENTKEY, EVENT_B.EVENTSTATUS, DT.NODENAME, EVENT_A.USERKEY, "
    "SUPPLY.DEACLASS FROM EVENT EVENT_A, STATUS, USERS, SUPPLY, DSCRPLOG, EVENT EVENT_B, "
    "SUPPLYPO, CTRLR, DT WHERE ( ( EVENT_A.DISCREPANCYFLAG = 'Y' ) and ( EVENT_A.EVENTDATE >= "
    ":dtt_begin ) and ( EVENT_A.EVENTDATE <= :dtt_end ) ) and ( EVENT_A.USERKEY = "
    "USERS.USERKEY ) and ( EVENT_A.EVENTSTATUS = STATUS.STATUSKEY ) and ( EVENT_A.SUPPLYKEY = "
    "SUPPLY.SUPPLYKEY ) and ( EVENT_A.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY ) and ( "
    "EVENT_A.EVENTKEY = DSCRPLOG.DISCREPANCYEVENTKEY ) and ( DSCRPLOG.RESOLUTIONEVENTKEY = "
    "EVENT_B.EVENTKEY ) and ( SUPPLYPO.CONTROLLERKEY = CTRLR.CONTROLLERKEY ) and ( CTRLR.DTKEY = "
    "DT.DTKEY )";

constexpr long silver = 12632256;

// With no codes the code table stays empty. Codes are parsed against the column's own kind, so the
// stored values in them must read as that kind, such as 19 for a number column.
column make_column(const char* name, const char* db_column, column_kind kind,
                   const char* codes = nullptr) {
    column c{name, db_column, kind, {}, {}};
    if (codes != nullptr) {
        c.code_table = parse_code_table(codes, kind);
    }
    return c;
}

// A header caption on the one header line at y 8. Unlike the value objects it is opaque, so its
// set background shows.
layout_object caption(const char* name, const char* text, const char* field, int x, int width) {
    layout_object o;
    o.name = name;
    o.kind = object_kind::text;
    o.in_band = band::header;
    o.x = x;
    o.y = 8;
    o.width = width;
    o.height = 52;
    o.text = text;
    o.field = field;
    o.transparent = false;
    o.background = silver;
    o.align = alignment::center;
    return o;
}

// Detail objects sit at y 4 and are 52 high, ending at 56, inside the 60-unit detail band.
layout_object value_object(const char* field, object_kind kind, const char* format, int x,
                           int width) {
    layout_object o;
    o.name = field;
    o.kind = kind;
    o.in_band = band::detail;
    o.x = x;
    o.y = 4;
    o.width = width;
    o.height = 52;
    o.field = field;
    o.format = format;
    return o;
}

} // namespace

definition dtb_discrepancy_definition() {
    definition d;
    d.name = "dtb_discrepancy";
    d.sql = query;
    d.arguments = {{"dtt_begin", platform::db::kind::datetime},
                   {"dtt_end", platform::db::kind::datetime}};
    // resolution_flag shows Yes for Y and No for null. The last code pair of dea_schedule maps
    // null to an empty display text.
    d.columns = {
        make_column("event_date", "event.eventdate", column_kind::datetime),
        make_column("status_description", "status.statusdescription", column_kind::string),
        make_column("user_first_name", "users.userfirstname", column_kind::string),
        make_column("user_last_name", "users.userlastname", column_kind::string),
        make_column("supply_generic_name", "supply.supplygenericname", column_kind::string),
        make_column("event_key", "event.eventkey", column_kind::number),
        make_column("resolution_flag", "dscrplog.resolutionflag", column_kind::string,
                    "Yes\tY/No\tnull!/"),
        make_column("resolutioneventkey", "dscrplog.resolutioneventkey", column_kind::number),
        make_column("resolution_event_status", "event.eventstatus", column_kind::number,
                    "Pat Cred\t19/Pat Chrg\t29/Dpt Cred\t39/Dpt Chrg\t38/"),
        make_column("dt", "dt.nodename", column_kind::string),
        make_column("cntvar_event_userkey", "event.userkey", column_kind::number),
        make_column("dea_schedule", "supply.deaclass", column_kind::number,
                    "I\t1/II\t2/III\t3/IV\t4/V\t5/VI\t6/Legend\t38/OTC\t37/\tnull!/"),
    };
    // Every initial value is null, as resolution_flag's must be: an inserted row is unresolved.
    d.computed = {
        {"user_name", "if( isNull( user_last_name ), '', Trim( user_last_name ) ) + if( isNull( "
                      "user_first_name ), '', ', ' + Trim( user_first_name ) )"},
        {"cf_resolution_flag", "if( isNull( resolution_flag ), 'No', 'Yes' )"},
    };

    // Captions and values pair by x and width and span 9 to 3242. cb_end, which has no text and no
    // field, stands over the last value object.
    d.objects = {
        caption("cb_date", "Date", "event_date", 9, 366),
        caption("cb_status", "Status", "status_description", 384, 476),
        caption("cb_resolution_status", "Res Status", "resolution_event_status", 869, 293),
        caption("cb_dt", "Display Terminal", "dt", 1171, 421),
        caption("cb_generic_name", "Generic Name", "supply_generic_name", 1601, 640),
        caption("b_dea_sched", "DEA", "dea_schedule", 2250, 146),
        caption("cb_user", "User", "user_name", 2405, 613),
        caption("cb_resolved", "Res", "cf_resolution_flag", 3027, 110),
        caption("cb_end", "", "", 3146, 96),
        value_object("event_date", object_kind::column, "mm/dd/yyyy hh:mm", 9, 366),
        value_object("status_description", object_kind::column, "[general]", 384, 476),
        value_object("resolution_event_status", object_kind::column, "", 869, 293),
        value_object("dt", object_kind::column, "", 1171, 421),
        value_object("supply_generic_name", object_kind::column, "", 1601, 640),
        value_object("dea_schedule", object_kind::column, "", 2250, 146),
        value_object("user_name", object_kind::computed, "[GENERAL]", 2405, 613),
        value_object("resolution_flag", object_kind::column, "", 3027, 110),
        value_object("cf_resolution_flag", object_kind::computed, "", 3146, 96),
    };
    // The last object is the cf_resolution_flag value, and its visibility expression is the
    // constant 0, so it is hidden on every row. Adding an object after it would move this setting
    // onto the new object.
    d.objects.back().visible = "1\t0";
    d.header_height = 68;
    d.detail_height = 60;
    return d;
}

// Registers once through std::call_once; if the first attempt throws, the next call tries again.
void register_dtb_discrepancy() {
    static std::once_flag once;
    std::call_once(once,
                   [] { register_definition("dtb_discrepancy", dtb_discrepancy_definition); });
}
