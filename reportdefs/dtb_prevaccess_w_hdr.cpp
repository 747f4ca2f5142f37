/*
 * Builds the previous-access report definition: one SQL text of five UNION ALL statements over a
 * shared event time slice, six retrieval arguments, 24 columns, computed display fields and a
 * fixed layout. The layout helpers append header objects block by block (title, position,
 * discrepancy, counts and list captions), stacked from y 8 down to the rule at 1124. Below the
 * header comes a two-line detail row for each access. The position, discrepancy and count texts of
 * the header are created empty, and only the detail band is bound to retrieved rows.
 */
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"

#include <string_view>
#include <utility>
#include <vector>

using platform::engine::alignment;
using platform::engine::argument;
using platform::engine::band;
using platform::engine::column;
using platform::engine::column_kind;
using platform::engine::computed_field;
using platform::engine::definition;
using platform::engine::layout_object;
using platform::engine::object_kind;
namespace db = platform::db;

// The first 23 select items, shared by all five statements; select_head appends
// PHYSICALPOSITION.PPDESCRIPTION as the 24th. These items and columns() line up one to one in
// order, through resolutionflag.
std::string prevaccess_select_items_before_position() {
    return "SUPPLYPO.SPDESCRIPTION, EVENT.EVENTKEY, PATIENT.PATIENTFIRSTNAME, "
           "PATIENT.PATIENTIDNUMBER, PATIENT.PATIENTLASTNAME, LOCATION.LOCATIONNUMBER, "
           "VISIT.BEDNUMBER, EVENT.EVENTDATE, EVENT.SYSTEMCOUNTREMAINING, "
           "EVENT.USERCOUNTREMAINING, STATUS.STATUSDESCRIPTION, USERS.USERFIRSTNAME, "
           "USERS.USERLASTNAME, EVENT.EVENTSTATUS, SUPPLY.SUPPLYSIZE, SUPPLY.SUPPLYSIZEUNITS, "
           "EVENT.QUANTITY, SUPPLY.SUPPLYGENERICNAME, SUPPLY.SUPPLYTRADENAME, "
           "EVENT.SYSTEMDISPENSECOUNT, EVENT.USERDISPENSECOUNT, EVENT.EVENTPOSTDATE, "
           "DSCRPLOG.RESOLUTIONFLAG";
}

// Outer joins shared by all five statements. An access without a supply, a log row or a visit
// keeps its row, with those columns null. Patient and location join through VISIT, so they are
// null whenever the visit is.
std::string prevaccess_common_outer_joins() {
    return " LEFT JOIN SUPPLY ON ( EVENT.SUPPLYKEY = SUPPLY.SUPPLYKEY )"
           " LEFT JOIN DSCRPLOG ON ( EVENT.EVENTKEY = DSCRPLOG.DISCREPANCYEVENTKEY )"
           " LEFT JOIN VISIT ON ( EVENT.VISITKEY = VISIT.VISITKEY )"
           " LEFT JOIN PATIENT ON ( visit.patientkey = patient.patientkey )"
           " LEFT JOIN LOCATION ON ( visit.locationkey = location.locationkey )";
}

namespace {

// The slice: every statement reads events only through this derived table, so the two
// strict bounds hold for all five alike. `extra` lists columns only one statement selects.
std::string event_slice(std::string_view extra) {
    // The derived table is aliased EVENT, so the outer statements name its columns as if it were
    // the table itself. Both bounds are strict: with adt_event at 10:15 on the 14th and
    // adt_end_date at 00:00:00 on the 1st, an access at exactly 10:15 (the discrepant one itself)
    // and an access at exactly 00:00:00 on the 1st are both left out.
    std::string text = "(SELECT EVENT.EVENTKEY, EVENT.EVENTDATE, EVENT.SYSTEMCOUNTREMAINING, "
                       "EVENT.USERCOUNTREMAINING, EVENT.EVENTSTATUS, EVENT.QUANTITY, "
                       "EVENT.USERKEY, EVENT.SUPPLYKEY, EVENT.VISITKEY, EVENT.SUPPLYPOSITIONKEY, ";
    // `extra` is spliced in before the dispense counts with no separator of its own, so it must
    // end in ", ", as "EVENT.SECURITYKEY, " does.
    text += extra;
    text += "EVENT.SYSTEMDISPENSECOUNT, EVENT.USERDISPENSECOUNT, EVENT.EVENTPOSTDATE, "
            "EVENT.PHYSICALPOSITIONKEY FROM EVENT WHERE (EVENT.EVENTDATE < :adt_event) AND "
            "(EVENT.EVENTDATE > :adt_end_date) ) EVENT";
    return text;
}

// The user and the status of an access are required: these stay inner joins.
constexpr std::string_view user_and_status = " JOIN USERS ON ( EVENT.USERKEY = USERS.USERKEY )"
                                             " JOIN STATUS ON ( EVENT.EVENTSTATUS = "
                                             "STATUS.STATUSKEY )";

// Every branch starts with this same head, so all five yield the same 24 items in the same order,
// as UNION ALL requires. The slice follows FROM directly.
std::string select_head() {
    return "SELECT " + prevaccess_select_items_before_position() +
           ", PHYSICALPOSITION.PPDESCRIPTION FROM ";
}

// Statements 1, 4 and 5 reach accesses through a supply position and split by the type of that
// position's controller. Statement 1 takes any type but 11 and 255, by controller and logical
// position. Statement 4 takes type 255, by supply position key. Statement 5 takes type 11, by
// controller and physical position. So no supply-position access comes from two of them. Statement
// 2 requires a null supply position, so it never repeats their rows.
std::string query_text() {
    // The status list enters statements 1, 4 and 5 as the body of an IN list; statements 2 and 3
    // take status 37 alone.
    const std::string statuses = prevaccess_statuses;
    // Built once and reused by four statements; statement 3 builds its own slice to add
    // EVENT.SECURITYKEY.
    const std::string plain_slice = event_slice("");
    std::string sql;

    // 1: the supply position by logical position, on every controller type but 11 and 255.
    sql += select_head() + plain_slice;
    // Inner joins: an access without a supply position, or whose position has no controller row,
    // drops out of statement 1.
    sql += " JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )"
           " JOIN CTRLR ON ( SUPPLYPO.CONTROLLERKEY = CTRLR.CONTROLLERKEY)";
    sql += user_and_status;
    // An outer join here, so ppdescription is null when the access names no physical position. It
    // is still selected, so that every branch has 24 items.
    sql += " LEFT JOIN PHYSICALPOSITION ON ( EVENT.PHYSICALPOSITIONKEY = "
           "PHYSICALPOSITION.PHYSICALPOSITIONKEY )";
    sql += prevaccess_common_outer_joins();
    // A null al_contkey or al_logpos makes these equalities unknown, so the statement returns
    // nothing rather than matching every position.
    sql += " WHERE ( EVENT.EVENTSTATUS in (" + statuses +
           ")) AND ( SUPPLYPO.CONTROLLERKEY = :al_contkey) AND ( SUPPLYPO.LOGICALPOSITION = "
           ":al_logpos) AND ( CTRLR.CONTROLLERTYPEKEY not in (11, 255))";

    // 2: status-37 accesses recorded against the physical position, with no supply position.
    sql += " UNION ALL " + select_head() + plain_slice;
    // Here the physical position is the required path and the supply position becomes an outer
    // join, the reverse of statement 1.
    sql += " JOIN PHYSICALPOSITION ON ( PHYSICALPOSITION.PHYSICALPOSITIONKEY = "
           "EVENT.PHYSICALPOSITIONKEY )"
           " JOIN CTRLR ON ( CTRLR.CONTROLLERKEY = PHYSICALPOSITION.CONTROLLERKEY )";
    sql += user_and_status;
    sql += " LEFT JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )";
    sql += prevaccess_common_outer_joins();
    // SUPPLYPOSITIONKEY must be null, so these rows never also come from statements 1, 4 or 5,
    // which all inner-join SUPPLYPO.
    sql += " WHERE ( EVENT.EVENTSTATUS = 37) AND ( EVENT.SUPPLYPOSITIONKEY is null ) AND ( "
           "PHYSICALPOSITION.PHYSICALPOSITION = :al_physpos ) AND ( CTRLR.CONTROLLERKEY = "
           ":al_contkey) AND ( CTRLR.CONTROLLERTYPEKEY not in (11, 255))";

    // 3: status-37 accesses on the type-9 controller that shares display terminal and cabinet
    // with a type-7 or type-8 controller.
    sql += " UNION ALL " + select_head() + event_slice("EVENT.SECURITYKEY, ");
    // CTRLR_B owns the accessed physical position and CTRLR_A is al_contkey's controller; a pair
    // matches on equal DTKEY and CABINETKEY. CTRLR_B must be type 9 and CTRLR_A type 7 or 8, so
    // they are never the same controller, and these rows differ from statement 2's. No physical
    // position number is compared: every position on such a type-9 controller counts.
    sql += " JOIN PHYSICALPOSITION ON ( EVENT.PHYSICALPOSITIONKEY = "
           "PHYSICALPOSITION.PHYSICALPOSITIONKEY )"
           " JOIN CTRLR CTRLR_B ON ( PHYSICALPOSITION.CONTROLLERKEY = CTRLR_B.CONTROLLERKEY)"
           " JOIN CTRLR CTRLR_A ON ( CTRLR_B.DTKEY = CTRLR_A.DTKEY) AND ( CTRLR_B.CABINETKEY = "
           "CTRLR_A.CABINETKEY)";
    sql += user_and_status;
    sql += " LEFT JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )";
    sql += prevaccess_common_outer_joins();
    sql += " WHERE ( EVENT.EVENTSTATUS = 37) AND ( CTRLR_B.CONTROLLERTYPEKEY = 9) AND ( "
           "CTRLR_A.CONTROLLERKEY = :al_contkey) AND ( CTRLR_A.CONTROLLERTYPEKEY IN (7,8))";

    // 4: the supply position by its key, when its controller is of type 255.
    sql += " UNION ALL " + select_head() + plain_slice;
    // Same joins as statement 1; only the WHERE clause differs.
    sql += " JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )"
           " JOIN CTRLR ON ( SUPPLYPO.CONTROLLERKEY = CTRLR.CONTROLLERKEY)";
    sql += user_and_status;
    sql += " LEFT JOIN PHYSICALPOSITION ON ( EVENT.PHYSICALPOSITIONKEY = "
           "PHYSICALPOSITION.PHYSICALPOSITIONKEY )";
    sql += prevaccess_common_outer_joins();
    // al_contkey is not compared here. The supply position key alone chooses the position,
    // provided that its controller is of type 255.
    sql += " WHERE ( EVENT.EVENTSTATUS in (" + statuses +
           ")) AND ( EVENT.SUPPLYPOSITIONKEY = :al_spkey ) AND ( CTRLR.CONTROLLERTYPEKEY = "
           "255 )";

    // 5: the supply position by physical position, when its controller is of type 11.
    sql += " UNION ALL " + select_head() + plain_slice;
    sql += " JOIN SUPPLYPO ON ( EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY )"
           " JOIN CTRLR ON ( SUPPLYPO.CONTROLLERKEY = CTRLR.CONTROLLERKEY)";
    sql += user_and_status;
    sql += " LEFT JOIN PHYSICALPOSITION ON ( EVENT.PHYSICALPOSITIONKEY = "
           "PHYSICALPOSITION.PHYSICALPOSITIONKEY )";
    sql += prevaccess_common_outer_joins();
    // The physical position is matched on SUPPLYPO.PHYSICALPOSITION, a column of the supply
    // position, not on the PHYSICALPOSITION table as in statement 2.
    sql += " WHERE ( EVENT.EVENTSTATUS in (" + statuses +
           ")) AND ( SUPPLYPO.CONTROLLERKEY = :al_contkey ) AND ( SUPPLYPO.PHYSICALPOSITION = "
           ":al_physpos ) AND ( CTRLR.CONTROLLERTYPEKEY = 11)";
    // Appended once after the last branch, so it orders the combined rows of all five statements
    // rather than those of statement 5 alone.
    sql += prevaccess_newest_first;
    return sql;
}

// Names match the colon placeholders. al_logpos is read only by statement 1 and al_spkey only by
// statement 4. al_physpos is read by statements 2 and 5, and al_contkey by all but statement 4.
// Both dates are read inside every slice.
std::vector<argument> arguments() {
    return {{"al_logpos", db::kind::number},   {"al_contkey", db::kind::number},
            {"al_spkey", db::kind::number},    {"al_physpos", db::kind::number},
            {"adt_event", db::kind::datetime}, {"adt_end_date", db::kind::date}};
}

// One column per select item, in the same order, 24 in all; n, s and d only shorten the kinds.
std::vector<column> columns() {
    const auto n = column_kind::number;
    const auto s = column_kind::string;
    const auto d = column_kind::datetime;
    return {
        {"cspdescription", "supplypo.spdescription", s, {}, {}},
        {"ceventkey", "location.eventkey", n, {}, {}},
        {"patient_first_name", "patient.patientfirstname", s, {}, {}},
        {"patient_id_number", "patient.patientidnumber", s, {}, {}},
        {"patient_last_name", "patient.patientlastname", s, {}, {}},
        {"location_number", "location.locationnumber", s, {}, {}},
        {"bed_number", "visit.bednumber", s, {}, {}},
        {"eventdate", "location.eventdate", d, {}, {}},
        {"system_count_remaining", "location.systemcountremaining", n, {}, {}},
        {"user_count_remaining", "location.usercountremaining", n, {}, {}},
        {"status_description", "status.statusdescription", s, {}, {}},
        {"user_first_name", "users.userfirstname", s, {}, {}},
        {"user_last_name", "users.userlastname", s, {}, {}},
        {"event_status", "location.eventstatus", n, {}, {}},
        {"supply_size", "supply.supplysize", s, {}, {}},
        {"supply_size_units", "supply.supplysizeunits", s, {}, {}},
        {"quantity", "location.quantity", n, {}, {}},
        {"supply_generic_name", "supply.supplygenericname", s, {}, {}},
        {"supply_trade_name", "supply.supplytradename", s, {}, {}},
        {"systemdispensecount", "location.systemdispensecount", n, {}, {}},
        {"userdispensecount", "location.userdispensecount", n, {}, {}},
        {"eventpostdate", "location.eventpostdate", d, {}, {}},
        {"resolutionflag", "dscrplog.resolutionflag", s, {}, {}},
        {"ppdescription", "physicalposition.ppdescription", s, {}, {}},
    };
}

// The six amount fields share one rule. For status 18, 14 or 22 with a numeric supply_size, the
// count is multiplied by the size; otherwise it is taken as it is. Either way the result is made
// non-negative. Quantity -2 with status 14 and size "5" gives 10; with size "5 mg", which is not a
// number, it gives 2. The cf_fmt fields round to four decimals only when more than three digits
// follow the point. The text fields append the size units only for those three statuses, so 10
// becomes "10 mL", while any other status gives "2 " with a trailing space.
std::vector<computed_field> computed_fields() {
    // For last name L, first name F and ID 7, patient gives "L, F / 7", dropping each missing part
    // together with its separator. room gives "3 / B" for location 3 and bed B, " / B" when only
    // the bed is present, and an empty text when both are null. cf_page reads like "Page 2 of 5".
    return {
        {"cf_event_amount",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ), abs(quantity * real( supply_size )), abs( "
         "quantity ) )"},
        {"cf_user_amount",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ),  abs(user_count_remaining * real( "
         "supply_size )),  abs(user_count_remaining ) )"},
        {"cf_system_amount",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ), abs(system_count_remaining * real( "
         "supply_size )), abs(system_count_remaining) ) "},
        {"cf_user_dispense_amt2",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ),  abs(userdispensecount * real( "
         "supply_size )),  abs(userdispensecount ) )"},
        {"cf_user_dispense_amt",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ),  abs(userdispensecount * real( "
         "supply_size )),  abs(userdispensecount ) )"},
        {"cf_sys_dispense_amt",
         " if( ( event_status = 18  or event_status = 14 or event_status = 22) and (not isNull( "
         "supply_size )) and isNumber( supply_size ), abs(systemdispensecount * real( "
         "supply_size )), abs(systemdispensecount) ) "},
        {"cf_fmt_event_qty",
         "if( pos( string( cf_event_amount ),'.',1) > 0, if( len( mid( string( cf_event_amount "
         "), pos( string( cf_event_amount ),'.',1) ) ) > 4, string(abs( round(  "
         "cf_event_amount, 4)) ), string( abs( cf_event_amount ) )), string( abs(cf_event_amount "
         ") ))"},
        {"cf_fmt_user_qty",
         "if( pos( string( cf_user_amount ),'.',1) > 0, if( len( mid( string(  cf_user_amount "
         "), pos( string( cf_user_amount ),'.',1) ) ) > 4, string( round( cf_user_amount , 4) "
         "), string( cf_user_amount ) ), string(  cf_user_amount ) )"},
        {"cf_fmt_system_qty",
         "if( pos( string( cf_system_amount ),'.',1) > 0, if( len( mid( string(  "
         "cf_system_amount ), pos( string( cf_system_amount ),'.',1) ) ) > 4, string( round( "
         "cf_system_amount , 4) ), string( cf_system_amount ) ), string(  cf_system_amount ) )"},
        {"cf_fmt_user_dispense_qty",
         "if( pos( string( cf_user_dispense_amt2 ),'.',1) > 0, if( len( mid( string(  "
         "cf_user_dispense_amt2 ), pos( string( cf_user_dispense_amt2 ),'.',1) ) ) > 4, string( "
         "round( cf_user_dispense_amt2 , 4) ), string( cf_user_dispense_amt2 ) ), string(  "
         "cf_user_dispense_amt2 ) )"},
        {"cf_fmt_sys_dispense_qty",
         "if( pos( string( cf_sys_dispense_amt ),'.',1) > 0, if( len( mid( string(  "
         "cf_sys_dispense_amt ), pos( string( cf_sys_dispense_amt ),'.',1) ) ) > 4, string( "
         "round( cf_sys_dispense_amt , 4) ), string( cf_sys_dispense_amt ) ), string(  "
         "cf_sys_dispense_amt ) )"},
        {"cf_event_field",
         " cf_fmt_event_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status = "
         "22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) "},
        {"cf_user_count_field",
         "cf_fmt_user_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status = "
         "22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) "},
        {"cf_system_count_field",
         "cf_fmt_system_qty + ' ' + if( event_status = 18 or event_status = 14 or event_status "
         "= 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) "},
        {"cf_user_dispense_field",
         "cf_fmt_user_dispense_qty + ' ' + if( event_status = 18 or event_status = 14 or "
         "event_status = 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) "},
        {"cf_sys_dispense_field",
         "cf_fmt_sys_dispense_qty + ' ' + if( event_status = 18 or event_status = 14 or "
         "event_status = 22, if( isNull( supply_size_units ), '', supply_size_units ) , '' ) "},
        {"patient",
         "if( isNull( patient_last_name ), '', Trim( patient_last_name ) ) + if( isNull( "
         "patient_first_name ), '', \", \" + Trim( patient_first_name ) ) + if( isNull( "
         "patient_id_number ), '', ' / ' + Trim( patient_id_number ) )"},
        {"user", "If( IsNull( user_last_name ),'', Trim( user_last_name )) + If( IsNull( "
                 "user_first_name ),'', \", \" + Trim( user_first_name ) )"},
        {"room",
         "if( isNull(  bed_number  ) and isNull( location_number ), '' ,if( isNull( "
         "location_number ), '', Trim( location_number ) )  +  if( isNull( bed_number ), '', ' "
         "/ ' + Trim( bed_number ) ))"},
        {"compute_1", "today()"},
        {"cf_page", "'Page ' + page() + ' of ' + pageCount()"},
    };
}

// Header text lines are 52 units high, detail lines 56; the title line 116.
constexpr int text_height = 52;
// The two detail lines start at 16 and 84, so the second ends at 140, above the underline at 144.
constexpr int detail_line_height = 56;
// Every full-width rule ends here, and so do the rightmost columns of the blocks, for example 3241
// + 1134 and 3666 + 709.
constexpr int right_edge = 4375;

// Always a header-band text; detail objects come from field() instead. `bold` is the only font
// choice it makes, and callers set the size or face afterwards on the returned object.
layout_object text(std::string name, int x, int y, int width, std::string design_text,
                   bool bold = false) {
    layout_object o;
    o.name = std::move(name);
    o.kind = object_kind::text;
    o.in_band = band::header;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = text_height;
    o.text = std::move(design_text);
    o.text_font.bold = bold;
    return o;
}

// A bold text, used for the labels and captions of the header.
layout_object caption(std::string name, int x, int y, int width, std::string design_text) {
    return text(std::move(name), x, y, width, std::move(design_text), true);
}

// `name` is copied into `field` before it is moved into `name`, so the object stays bound to its
// field; swapping the two lines would bind it to a moved-from string. The height follows the band:
// 56 in the detail, 52 elsewhere.
layout_object field(std::string name, band in_band, int x, int y, int width, object_kind kind,
                    std::string format = {}) {
    layout_object o;
    o.field = name;
    o.name = std::move(name);
    o.kind = kind;
    o.in_band = in_band;
    o.x = x;
    o.y = y;
    o.width = width;
    o.height = in_band == band::detail ? detail_line_height : text_height;
    o.format = std::move(format);
    return o;
}

layout_object detail_column(std::string name, int x, int y, int width, std::string format = {}) {
    return field(std::move(name), band::detail, x, y, width, object_kind::column,
                 std::move(format));
}

layout_object detail_computed(std::string name, int x, int y, int width) {
    return field(std::move(name), band::detail, x, y, width, object_kind::computed);
}

// A rule from (x, y) to (x2, y2), 4 units thick unless given. Thin separators inside a block pass
// 1, and block boundaries use 4 or 8.
layout_object line(std::string name, band in_band, int x, int y, int x2, int y2, int width = 4) {
    layout_object o;
    o.name = std::move(name);
    o.kind = object_kind::line;
    o.in_band = in_band;
    o.x = x;
    o.y = y;
    o.x2 = x2;
    o.y2 = y2;
    o.line_width = width;
    return o;
}

// The title is 116 high at 14 points. The count and department texts are right-aligned in 3383 to
// 4375, ending at the right edge. The rows step 64 from 140 to 268, above the heavy rule at 340.
void add_title_block(std::vector<layout_object>& objects) {
    layout_object title = text("t_1", 32, 8, 1600, "Discrepancy Report", true);
    title.height = 116;
    title.text_font.points = 14;
    objects.push_back(title);
    layout_object subtitle = text("st_subtitle", 32, 140, 485, "Fwgqcgffu KTO", true);
    subtitle.text_font.points = 10;
    subtitle.height = 64;
    objects.push_back(subtitle);

    layout_object count = text("st_cntvar_count", 3383, 140, 992, "Discrepancy 0 of 0", true);
    count.align = alignment::right;
    objects.push_back(count);
    layout_object department = text("st_department_name", 3383, 204, 992, "Department: ");
    department.align = alignment::right;
    objects.push_back(department);

    // The computed date at the left and the page count at the right share the last title row.
    objects.push_back(field("compute_1", band::header, 32, 268, 992, object_kind::computed,
                            "mm/dd/yyyy hh:mm:ss AM/PM"));
    layout_object page =
        field("cf_page", band::header, 3383, 268, 992, object_kind::computed, "[general]");
    page.align = alignment::right;
    objects.push_back(page);
    objects.push_back(line("l_1", band::header, 18, 340, right_edge, 340, 8));
}

// Three label and value rows 56 apart, at 368, 424 and 480. Labels span 32 to 292 and the empty
// values 302 to 1605.
void add_position_block(std::vector<layout_object>& objects) {
    struct row {
        const char* label;
        const char* label_text;
        const char* value;
        int y;
    };
    for (const row& r :
         {row{"st_location_number_label", "Location:", "st_location_number", 368},
          row{"st_cabinet_description_label", "Cabinet:", "st_cabinet_description", 424},
          row{"st_supply_position_label", "Position:", "st_supply_position", 480}}) {
        objects.push_back(caption(r.label, 32, r.y, 260, r.label_text));
        objects.push_back(text(r.value, 302, r.y, 1303, ""));
    }
    objects.push_back(line("l_2", band::header, 18, 548, right_edge, 548));
}

// Six columns, each with two caption lines at 560 and 616 and two value lines at 688 and 744,
// split by the thin rule at 676. The widths chain with gaps of 20 to 22 units, from 18 out to 3241
// + 1134 = 4375.
void add_discrepancy_block(std::vector<layout_object>& objects) {
    struct column_pair {
        int x;
        int width;
        const char* label1;
        const char* text1;
        const char* label2;
        const char* text2;
        const char* value1;
        const char* value2;
    };
    const column_pair pairs[] = {
        {18, 660, "st_event_date_label", "Date", "t_4", "Posted", "st_event_date",
         "st_date_posted"},
        {699, 1030, "st_generic_name_label", "Generic Name", "st_trade_name_label", "Trade Name",
         "st_generic_name", "st_trade_name"},
        {1751, 474, "st_size_label", "Size", "st_strength_label", "Strength", "st_size",
         "st_strength"},
        {2245, 405, "st_dea_schedule_label", "DEA Schedule", "st_customer_defined_class_label",
         "Defined Class", "st_dea_schedule", "st_customer_defined_class"},
        {2670, 551, "st_quantity_label", "Quantity", "st_status_label", "Status", "st_quantity",
         "st_status"},
        {3241, 1134, "st_patient_label", "Patient/ID #", "st_room_label", "Room/Bed", "st_patient",
         "st_room"},
    };
    for (const column_pair& p : pairs) {
        objects.push_back(caption(p.label1, p.x, 560, p.width, p.text1));
        objects.push_back(caption(p.label2, p.x, 616, p.width, p.text2));
        layout_object value1 = text(p.value1, p.x, 688, p.width, "");
        layout_object value2 = text(p.value2, p.x, 744, p.width, "");
        // Matched by name after creation; only the trade-name value gets the Arial face.
        if (value2.name == "st_trade_name") {
            value2.text_font.face = "Arial";
        }
        objects.push_back(value1);
        objects.push_back(value2);
    }
    objects.push_back(line("l_3", band::header, 18, 676, right_edge, 676, 1));
    objects.push_back(line("l_4", band::header, 18, 808, right_edge, 808));
}

// Eight label and value pairs in three groups on rows 820, 876 and 932. The third group's x
// positions, 2670 and 3241, repeat those of the quantity and patient columns above it.
void add_count_block(std::vector<layout_object>& objects) {
    struct entry {
        const char* label;
        const char* label_text;
        int label_x;
        int label_width;
        const char* value;
        int value_x;
        int value_width;
        int y;
    };
    const entry entries[] = {
        {"st_user_count_label", "User Count Remaining:", 32, 840, "st_user_count", 887, 600, 820},
        {"st_system_count_label", "System Count Remaining:", 32, 840, "st_system_count", 887, 600,
         876},
        {"st_discrepant_count_label", "Discrepant Count:", 32, 840, "st_discrepant_count", 887, 600,
         932},
        // The two longer dispense labels start left of the third so that all three end where
        // their values begin.
        {"st_user_dispense_count_label", "User Dispense Count:", 1660, 580,
         "st_user_dispense_count", 2254, 400, 820},
        {"st_system_dispense_count_label", "System Dispense Count:", 1660, 580,
         "st_system_dispense_count", 2254, 400, 876},
        {"st_discrepant_count2_label", "Discrepant Count:", 1751, 489, "st_discrepant_count2", 2254,
         400, 932},
        {"st_user_label", "User:", 2670, 551, "st_user", 3241, 1134, 820},
        {"st_resolved_label", "Resolved:", 2670, 551, "st_resolved", 3241, 1134, 876},
    };
    // Each label is right-aligned so that it ends next to its value.
    for (const entry& e : entries) {
        layout_object label = caption(e.label, e.label_x, e.y, e.label_width, e.label_text);
        label.align = alignment::right;
        objects.push_back(label);
        objects.push_back(text(e.value, e.value_x, e.y, e.value_width, ""));
    }
    // The three groups of counts are set apart by rules of their own.
    objects.push_back(line("l_5", band::header, 1640, 816, 1640, 988, 1));
    objects.push_back(line("l_6", band::header, 2650, 816, 2650, 988, 1));
    // The closing rule at 996 lies below the last row, which ends at 932 + 52 = 984.
    objects.push_back(line("l_7", band::header, 18, 996, right_edge, 996));
}

// Seven two-line caption columns at 1008 and 1064, whose x positions match the detail objects
// below, for example 823 and 1326. The extra "Res" caption sits on the second line over
// resolutionflag at 640.
void add_list_captions(std::vector<layout_object>& objects) {
    struct column_pair {
        int x;
        int width;
        const char* name1;
        const char* text1;
        const char* name2;
        const char* text2;
    };
    const column_pair pairs[] = {
        {18, 600, "st_pa_date", "Date", "t_2", "Posted"},
        {823, 483, "st_pa_user_count", "User Count Rem", "st_pa_system_count", "System Count Rem"},
        {1326, 483, "userdispensecount_t", "User Disp Count", "systemdispensecount_t",
         "System Disp Count"},
        {1829, 450, "st_pa_quantity", "Quantity", "st_pa_status", "Status"},
        {2299, 812, "st_pa_patient", "Patient/ID #", "cspdescription_t", "Position"},
        {3131, 515, "st_pa_room_and_bed", "Room/Bed", "st_pa_user", "User"},
        {3666, 709, "st_pa_generic_name", "Generic Name", "supply_trade_name_t", "Trade Name"},
    };
    for (const column_pair& p : pairs) {
        objects.push_back(caption(p.name1, p.x, 1008, p.width, p.text1));
        objects.push_back(caption(p.name2, p.x, 1064, p.width, p.text2));
    }
    objects.push_back(caption("t_3", 640, 1064, 160, "Res"));
    // l_8 runs down the right side of the Res column at 800, and l_9 at 1124 closes the header
    // just above its height of 1132.
    objects.push_back(line("l_8", band::header, 800, 1004, 800, 1116, 1));
    objects.push_back(line("l_9", band::header, 18, 1124, right_edge, 1124));
    // l_11 at 1000 is a thin rule over the captions, just below l_7 at 996.
    objects.push_back(line("l_11", band::header, 18, 1000, right_edge, 1000, 1));
}

// Each access fills two lines, the first at 16 and the second at 84, in the same seven columns as
// the captions.
void add_detail(std::vector<layout_object>& objects) {
    constexpr int first = 16;
    constexpr int second = 84;
    objects.push_back(detail_column("eventdate", 18, first, 600, "mm/dd/yyyy hh:mm:ss AM/PM"));
    objects.push_back(detail_column("eventpostdate", 18, second, 600, "[shortdate] [time]"));
    objects.push_back(detail_column("resolutionflag", 640, second, 160));
    objects.push_back(detail_computed("cf_user_count_field", 823, first, 402));
    objects.push_back(detail_computed("cf_system_count_field", 823, second, 402));
    objects.push_back(detail_computed("cf_user_dispense_field", 1326, first, 402));
    objects.push_back(detail_computed("cf_sys_dispense_field", 1326, second, 402));
    objects.push_back(detail_computed("cf_event_field", 1829, first, 443));
    objects.push_back(detail_column("status_description", 1829, second, 443));
    objects.push_back(detail_computed("patient", 2299, first, 805));
    // The supply position and the physical position description share the Position column:
    // the latter only shows for an access recorded without a supply position.
    layout_object supply_position = detail_column("cspdescription", 2299, second, 805);
    // The two expressions are complements, so on any row exactly one of the pair is visible.
    supply_position.visible = "1\tif( isNull( cspdescription ), 0, 1 )";
    objects.push_back(supply_position);
    layout_object physical_position = detail_column("ppdescription", 2299, second, 805);
    physical_position.visible = "1\tif( isNull( cspdescription ), 1, 0 )";
    objects.push_back(physical_position);
    objects.push_back(detail_computed("room", 3131, first, 507));
    objects.push_back(detail_computed("user", 3131, second, 507));
    objects.push_back(detail_column("supply_generic_name", 3666, first, 709));
    objects.push_back(detail_column("supply_trade_name", 3666, second, 709));

    // Underlines an access whose own counts disagreed.
    layout_object discrepant = line("l_10", band::detail, 18, 144, right_edge, 144);
    // Shown when exactly one dispense count is null, or when both are present and differ. When
    // they agree (both null or equal), it is shown only if both remaining counts are present and
    // differ. Dispense counts 3 and 3 with remaining counts 10 and 9 show it; 3 and 3 with
    // remaining counts 10 and null hide it.
    discrepant.visible =
        "1\tif( isNull( userdispensecount ), if( isNull( systemdispensecount ), if( (Not isNull( "
        "user_count_remaining )) and (Not isNull( system_count_remaining )), if( "
        "user_count_remaining = system_count_remaining, 0, 1 ), 0 ), 1 ), if( isNull( "
        "systemdispensecount ), 1, if( userdispensecount = systemdispensecount, if( (Not isNull( "
        "user_count_remaining )) and (Not isNull( system_count_remaining )), if( "
        "user_count_remaining = system_count_remaining, 0, 1 ), 0 ), 1 ) ) )";
    objects.push_back(discrepant);
}

} // namespace

// The blocks use absolute y values that follow each other down the header, so the call order sets
// only the order of the objects, not their positions.
definition dtb_prevaccess_w_hdr_definition() {
    definition d;
    d.name = "dtb_prevaccess_w_hdr";
    d.sql = query_text();
    d.arguments = arguments();
    d.columns = columns();
    d.computed = computed_fields();
    add_title_block(d.objects);
    add_position_block(d.objects);
    add_discrepancy_block(d.objects);
    add_count_block(d.objects);
    add_list_captions(d.objects);
    add_detail(d.objects);
    // 1132 clears the lowest header rule at 1124, and the detail height of 150 clears the detail
    // underline at 144.
    d.header_height = 1132;
    d.detail_height = 150;
    d.print.orientation = 1;
    // 0.42 in on every side: the widest line, 4375 units, then just fills landscape Letter.
    d.print.margin_left = 180;
    d.print.margin_right = 180;
    d.print.margin_top = 180;
    d.print.margin_bottom = 180;
    return d;
}
