/*
 * Builds and registers the report definition that shows the resolution detail of one discrepant
 * event in a single detail band. The query picks the event by its key through the discrepancy log,
 * and the 28 columns list its select items in the same order. Computed fields join the patient,
 * room and size parts and trim long decimals. The label and value helpers place each field as one
 * line of a two-column form, 13 lines in all. Registration goes through a once-only guard, so the
 * data set constructor can call it every time it runs.
 */
#include "reportdefs/dff_discrp_resolution.hpp"

#include "platform/engine/code_table.hpp"
#include "platform/engine/registry.hpp"

#include <mutex>

using namespace platform::engine;

namespace {

// Visit, patient, location and customer-defined class are optional: an event without them
// still yields its row, with those columns null.
constexpr const char* query =
    "SELECT DSCRPLOG.RESOLUTIONTEXT, SUPPLYPO.SPQUANTITY, DSCRPLOG.DISCREPANCYEVENTKEY, "
    "LOCATION.LOCATIONNUMBER, PATIENT.PATIENTFIRSTNAME, PATIENT.PATIENTIDNUMBER, "
    "PATIENT.PATIENTLASTNAME, VISIT.BEDNUMBER, DSCRPLOG.RESOLUTIONFLAG, SUPPLY.SUPPLYTRADENAME, "
    "SUPPLY.SUPPLYGENERICNAME, SUPPLY.SUPPLYSIZE, SUPPLY.SUPPLYSIZEUNITS, SUPPLY.SUPPLYSTRENGTH, "
    "EVENT.QUANTITY, EVENT.USERCOUNTREMAINING, EVENT.SYSTEMCOUNTREMAINING, "
    "SUPPLYPO.SPDESCRIPTION, EVENT.USERDISPENSECOUNT, EVENT.SYSTEMDISPENSECOUNT, "
    "DSCRPLOG.USERKEY, SUPPLYPO.CONTROLLERKEY, SUPPLYPO.LOGICALPOSITION, SUPPLY.DEACLASS, "
    "SUPPLYPO.SUPPLYPOSITIONKEY, SUPPLYPO.PHYSICALPOSITION, EVENT.EVENTPOSTDATE, "
    "CUSTOMERDEFINEDCLASS.DESCRIPTION "
    "FROM EVENT "
    "JOIN DSCRPLOG ON EVENT.EVENTKEY = DSCRPLOG.DISCREPANCYEVENTKEY "
    "JOIN SUPPLY ON EVENT.SUPPLYKEY = SUPPLY.SUPPLYKEY "
    "JOIN SUPPLYPO ON SUPPLYPO.SUPPLYPOSITIONKEY = EVENT.SUPPLYPOSITIONKEY "
    "LEFT JOIN VISIT ON VISIT.VISITKEY = EVENT.VISITKEY "
    "LEFT JOIN PATIENT ON PATIENT.PATIENTKEY = VISIT.PATIENTKEY "
    "LEFT JOIN LOCATION ON VISIT.LOCATIONKEY = LOCATION.LOCATIONKEY "
    "LEFT JOIN CUSTOMERDEFINEDCLASS ON SUPPLY.CUSTOMERDEFINEDCLASSKEY = "
    "CUSTOMERDEFINEDCLASS.CUSTOMERDEFINEDCLASSKEY "
    "WHERE \"DSCRPLOG\".\"DISCREPANCYEVENTKEY\" = :l_cntvar_key";

// Fills only the name, the database column and the kind; the two trailing members stay empty. The
// one code table this report needs is set afterwards by index.
column make_column(const char* name, const char* db_column, column_kind kind) {
    return column{name, db_column, kind, {}, {}};
}

// Two fixed columns: labels span 18 to 640 and are right-aligned toward values that start at 658,
// leaving an 18-unit gap; values span 658 to 1755.
constexpr int label_x = 18, label_width = 622, value_x = 658, value_width = 1097;
// Each form line steps 64 units while objects are 52 high, so 12 units separate the lines.
constexpr int line_height = 64;

layout_object label(const char* name, const char* text, int line) {
    layout_object o;
    o.name = name;
    o.kind = object_kind::text;
    o.in_band = band::detail;
    o.x = label_x;
    o.y = 8 + line * line_height;
    o.width = label_width;
    o.height = 52;
    o.text = text;
    o.align = alignment::right;
    return o;
}

// A value object bound to `field`, named after it and placed on the same line as its label. `kind`
// says whether the field is a retrieved column or a computed one, and it must agree with where the
// name is declared below.
layout_object shown(const char* field, object_kind kind, int line) {
    layout_object o;
    o.name = field;
    o.kind = kind;
    o.in_band = band::detail;
    o.x = value_x;
    o.y = 8 + line * line_height;
    o.width = value_width;
    o.height = 52;
    o.field = field;
    return o;
}

} // namespace

// Assembles the whole definition on each call; the registry is handed this function itself.
definition dff_discrp_resolution_definition() {
    definition d;
    d.name = "dff_discrp_resolution";
    d.sql = query;
    // The one argument fills :l_cntvar_key in the WHERE clause; a null key makes that equality
    // unknown, so the retrieve returns no rows.
    d.arguments = {{"l_cntvar_key", platform::db::kind::number}};
    // Listed in the order of the SELECT items. The code table below is found by index 8,
    // cresolutionflag, so inserting or removing a column ahead of it moves that table onto another
    // column.
    d.columns = {
        make_column("discrepancy_resolution", "dscrplog.resolutiontext", column_kind::string),
        make_column("supply_position_quantity", "supplypo.spquantity", column_kind::number),
        make_column("cdiscrepancyeventkey", "dscrplog.discrepancyeventkey", column_kind::number),
        make_column("location_number", "location.locationnumber", column_kind::string),
        make_column("patient_first_name", "patient.patientfirstname", column_kind::string),
        make_column("patient_id_number", "patient.patientidnumber", column_kind::string),
        make_column("patient_last_name", "patient.patientlastname", column_kind::string),
        make_column("bed_number", "visit.bednumber", column_kind::string),
        make_column("cresolutionflag", "dscrplog.resolutionflag", column_kind::string),
        make_column("supply_trade_name", "supply.supplytradename", column_kind::string),
        make_column("supply_generic_name", "supply.supplygenericname", column_kind::string),
        make_column("supply_size", "supply.supplysize", column_kind::string),
        make_column("supply_size_units", "supply.supplysizeunits", column_kind::string),
        make_column("supply_strength", "supply.supplystrength", column_kind::string),
        make_column("quantity", "event.quantity", column_kind::number),
        make_column("user_count_remaining", "event.usercountremaining", column_kind::number),
        make_column("system_count_remaining", "event.systemcountremaining", column_kind::number),
        make_column("spdescription", "supplypo.spdescription", column_kind::string),
        make_column("user_dispense_count", "event.userdispensecount", column_kind::number),
        make_column("system_dispense_count", "event.systemdispensecount", column_kind::number),
        make_column("resolution_userkey", "dscrplog.userkey", column_kind::number),
        make_column("controllerkey", "supplypo.controllerkey", column_kind::number),
        make_column("logicalposition", "supplypo.logicalposition", column_kind::number),
        make_column("deaschedule", "supply.deaclass", column_kind::number),
        make_column("supplypositionkey", "supplypo.supplypositionkey", column_kind::number),
        make_column("physicalposition", "supplypo.physicalposition", column_kind::number),
        make_column("eventpostdate", "event.eventpostdate", column_kind::datetime),
        make_column("customerdefinedclassdescription", "customerdefinedclass.description",
                    column_kind::string),
    };
    // The check box: on for 'Y', off for null, labelled the same either way.
    d.columns[8].code_table =
        parse_code_table("Resolved:\tY/Resolved:\tNull!", column_kind::string);

    // For last name L, first name F and ID 7, patient_name gives "L, F - 7"; a missing part drops
    // out with its separator. location gives "3/B" for location 3 and bed B, and the slash stays
    // even when both are null. cf_quantity, cf_udc and cf_sdc show the absolute value, while
    // cf_ucr and cf_scr keep the sign. Each cf_ field rounds to four decimals only when the text
    // from the point on is longer than four characters: -2.123456 becomes "2.1235", while 2.125
    // stays "2.125".
    d.computed = {
        {"patient_name",
         "if( isNull( patient_last_name ), '', Trim( patient_last_name ) ) + if( isNull( "
         "patient_first_name ), '', ', ' + Trim( patient_first_name ) ) + if( isNull( "
         "patient_id_number ), '', ' - ' + Trim( patient_id_number ) )"},
        {"location", "if( isNull(trim( location_number )), '', Trim( location_number ) ) + '/' + "
                     "if( isNull( bed_number ), '', Trim( bed_number ) )"},
        {"size_and_units", "if( isNull( supply_size ), '', Trim( supply_size ) + ' ' ) + if( "
                           "isNull( supply_size_units ), '', Trim( supply_size_units ) )"},
        {"cf_quantity",
         "if( pos( string( abs( quantity ) ),'.',1) > 0, if( len( mid( string( abs( quanti"
         "ty ) ), pos( string( abs( quantity) ), '.', 1) ) ) > 4, string( round( abs( quan"
         "tity ), 4) ), string( abs( quantity ) ) ), string( abs( quantity ) ) )"},
        {"cf_ucr",
         "if( pos( string( user_count_remaining ),'.',1) > 0, if( len( mid( string( user_c"
         "ount_remaining ), pos( string( user_count_remaining ), '.', 1) ) ) > 4, string( "
         "round( user_count_remaining , 4) ), string( user_count_remaining ) ), string( us"
         "er_count_remaining ) )"},
        {"cf_udc",
         "if( pos( string( abs( user_dispense_count ) ),'.',1) > 0, if( len( mid( string( "
         "abs( user_dispense_count ) ), pos( string( abs( user_dispense_count ) ), '.', 1)"
         " ) ) > 4, string( round( abs( user_dispense_count ), 4) ), string( abs( user_dis"
         "pense_count ) ) ), string( abs( user_dispense_count ) ) )"},
        {"cf_scr",
         "if( pos( string( system_count_remaining ),'.',1) > 0, if( len( mid( string( syst"
         "em_count_remaining ), pos( string( system_count_remaining ), '.', 1) ) ) > 4, st"
         "ring( round( system_count_remaining , 4) ), string( system_count_remaining ) ), "
         "string( system_count_remaining ) )"},
        {"cf_sdc",
         "if( pos( string( abs( system_dispense_count ) ),'.',1) > 0, if( len( mid( string"
         "( abs( system_dispense_count ) ), pos( string( abs( system_dispense_count ) ), '"
         ".', 1) ) ) > 4, string( round( abs( system_dispense_count ), 4) ), string( abs( "
         "system_dispense_count ) ) ), string( abs( system_dispense_count ) ) )"},
    };

    d.objects = {
        label("patient_t", "Patient:", 0),
        shown("patient_name", object_kind::computed, 0),
        label("room_t", "Room/Bed:", 1),
        shown("location", object_kind::computed, 1),
        label("csupplytradename_t", "Supply Tradename:", 2),
        shown("supply_trade_name", object_kind::column, 2),
        label("csupplysize_t", "Size/Units:", 3),
        shown("size_and_units", object_kind::computed, 3),
        label("csupplygenericname_t", "Supply Position:", 4),
        shown("spdescription", object_kind::column, 4),
        label("csupplystrength_t", "Strength:", 5),
        shown("supply_strength", object_kind::column, 5),
        label("csupplysystemquantity_t", "Quantity Dispensed:", 6),
        shown("cf_quantity", object_kind::computed, 6),
        label("user_count_remaining_t", "User Count Remaining:", 7),
        shown("cf_ucr", object_kind::computed, 7),
        label("user_dispense_count_t", "User Dispense Count:", 8),
        shown("cf_udc", object_kind::computed, 8),
        shown("cresolutionflag", object_kind::column, 9),
        label("system_count_remaining_t", "System Count Remaining:", 10),
        shown("cf_scr", object_kind::computed, 10),
        label("system_dispense_count_t", "System Dispense Count:", 11),
        shown("cf_sdc", object_kind::computed, 11),
        label("discrepancy_resolution_t", "Resolution Description:", 12),
        shown("discrepancy_resolution", object_kind::column, 12),
    };
    // The last line, 12, starts at 8 + 12 * 64 = 776 and ends at 828, inside the band's 8 + 13 *
    // 64 = 840.
    d.detail_height = 8 + 13 * line_height;
    return d;
}

// std::call_once runs the registration once, and concurrent callers wait for it to finish; if the
// first attempt throws, the next call tries again.
void register_dff_discrp_resolution() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_definition("dff_discrp_resolution", dff_discrp_resolution_definition);
    });
}
