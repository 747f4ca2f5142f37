/*
 * Fills the popup's header for one discrepancy. The data comes from gw_autorpt's count-variance
 * store, at its current row, and its detail store, at row 1. First it stores the keys and event
 * date that ue_retrieve later passes to its retrieval. In "display" mode it stops there. Otherwise
 * it looks up the cabinet and location for the supply position, then writes each label through
 * dw_1.modify. Nulls and rows that are not there become " ", and quotes in the text are escaped.
 */
#include "app/globals.hpp"
#include "lookups/f_replace_chars.hpp"
#include "lookups/f_round_or_truncate.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"

namespace {

using platform::decimal;
using platform::engine::datastore;
using text = std::optional<std::string>;
using number = std::optional<decimal>;

// A discrepancy whose detail is missing is still reported: a row that is not there reads as
// nulls. An unknown column stays a runtime error.
text item_string(const datastore& ds, long row, const char* column) {
    // Any row outside 1..rowcount, including 0 or a negative row, reads as null rather than
    // calling the store.
    return row >= 1 && row <= ds.rowcount() ? ds.getitemstring(row, column) : std::nullopt;
}
number item_number(const datastore& ds, long row, const char* column) {
    return row >= 1 && row <= ds.rowcount() ? ds.getitemnumber(row, column) : std::nullopt;
}
number item_decimal(const datastore& ds, long row, const char* column) {
    return row >= 1 && row <= ds.rowcount() ? ds.getitemdecimal(row, column) : std::nullopt;
}
std::optional<platform::datetime> item_datetime(const datastore& ds, long row, const char* column) {
    return row >= 1 && row <= ds.rowcount() ? ds.getitemdatetime(row, column) : std::nullopt;
}

// Null, and numbers whose integer part exceeds 64 bits, give null. Fractions are cut towards zero.
std::optional<long> as_long(const number& n) {
    if (!n) {
        return std::nullopt;
    }
    if (const auto whole = n->to_int64()) {
        return static_cast<long>(*whole);
    }
    return std::nullopt;
}

// Only spaces are trimmed. All-space text becomes an empty string, not null, so blank_if_null then
// gives "" rather than " ".
text trimmed(const text& s) {
    if (!s) {
        return s;
    }
    const auto first = s->find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return s->substr(first, s->find_last_not_of(' ') - first + 1);
}

std::string blank_if_null(const text& s) {
    return s.value_or(" ");
}
std::string escaped(const std::string& s) {
    // Each single quote gets a tilde before it, so the quoted text in a modify string stays in one
    // piece.
    return *f_replace_chars(s, "'", "~'");
}

// Counts stay exact decimals all the way to the text, so 123456.789 is shown as stored.
std::string number_text(const number& n) {
    // A null count shows as " ". Otherwise the text from to_string, with at most 15 significant
    // digits, is passed to f_round_or_truncate, and a null result also shows as " ".
    if (!n) {
        return " ";
    }
    return f_round_or_truncate(n->to_string(), 4, true, false).value_or(" ");
}

number abs_of(const number& n) {
    return n ? number(n->abs()) : std::nullopt;
}
number difference(const number& a, const number& b) {
    // The count gap is unsigned and null when either side is null. Example: user 5 and system 7
    // give 2.
    return a && b ? number((*a - *b).abs()) : std::nullopt;
}

std::string formatted(const std::optional<platform::datetime>& t) {
    return t ? platform::format_datetime(*t, "mm/dd/yyyy hh:mm:ss AM/PM") : " ";
}

std::string schedule_name(const number& code) {
    // The schedule code is read by its integer part, so 2.0 reads as 2 and shows "II".
    const auto i_dea = as_long(code);
    if (!i_dea) {
        return " ";
    }
    switch (*i_dea) {
    case 1:
        return "I";
    case 2:
        return "II";
    case 3:
        return "III";
    case 4:
        return "IV";
    case 5:
        return "V";
    case 6:
        return "VI";
    case 37:
        return "OTC";
    case 38:
        return "Legend";
    default:
        // A schedule this report has no name for is shown by its code, never as some other
        // field's text.
        return std::to_string(*i_dea);
    }
}

} // namespace

long w_prevaccess_popup::ue_load_cntvar() {
    const datastore& cntvars = *gw_autorpt->ids_cntvars;
    const datastore& detail = *gw_autorpt->ids_detail;

    // The count-variance fields come from the store's current row; every detail field comes from
    // row 1.
    const long l_dw1row = cntvars.getrow();
    // These keys and the event date are the values ue_retrieve passes to its retrieval, and its
    // day search starts from this event date.
    il_controllerkey = as_long(item_decimal(detail, 1, "controllerkey"));
    il_logpos = as_long(item_decimal(detail, 1, "logicalposition"));
    il_physpos = as_long(item_decimal(detail, 1, "physicalposition"));
    il_spkey = as_long(item_decimal(detail, 1, "supplypositionkey"));
    idtt_event_date = item_datetime(cntvars, l_dw1row, "event_date");

    // The "display" mode needs only the retrieval values, so no label is changed.
    if (is_open_param == "display") {
        return 1;
    }

    // Both start as empty text, not null. When there is no supply position or no matching row, the
    // labels are set to "" rather than " ".
    text s_cabdesc = std::string(), s_cablocnum = std::string();
    const auto l_spkey = as_long(item_decimal(detail, 1, "supplypositionkey"));
    if (l_spkey) {
        using platform::db::kind;
        // Cabinet description and location number are joined through the supply position's cabinet
        // key. Null columns stay null and show as " ".
        const auto row = sqlca.select_one(
            "SELECT CABINET.CABINETDESCRIPTION , LOCATION.LOCATIONNUMBER FROM CABINET , "
            "LOCATION , SUPPLYPO WHERE ( SUPPLYPO.SUPPLYPOSITIONKEY = :l_spkey ) AND ( "
            "SUPPLYPO.CABINETKEY =CABINET.CABINETKEY ) AND ( CABINET.LOCATIONKEY "
            "=LOCATION.LOCATIONKEY ) ",
            {{"l_spkey", kind::number, platform::value(static_cast<long long>(*l_spkey))}},
            {kind::text, kind::text});
        if (row) {
            s_cabdesc = (*row)[0].is_null() ? text() : text((*row)[0].as_text());
            s_cablocnum = (*row)[1].is_null() ? text() : text((*row)[1].as_text());
        }
    }

    // Writes one label's text through a modify command. Values holding quotes must already be
    // escaped.
    const auto set = [this](const char* object, const std::string& value) {
        dw_1.modify(std::string(object) + ".text='" + value + "'");
    };

    set("st_location_number", escaped(blank_if_null(s_cablocnum)));
    set("st_cabinet_description", escaped(blank_if_null(s_cabdesc)));
    set("st_supply_position",
        escaped(blank_if_null(trimmed(item_string(detail, 1, "spdescription")))));
    set("st_event_date", formatted(idtt_event_date));
    set("st_date_posted", formatted(item_datetime(detail, 1, "eventpostdate")));
    set("st_trade_name",
        escaped(blank_if_null(trimmed(item_string(detail, 1, "supply_trade_name")))));
    set("st_generic_name",
        escaped(blank_if_null(trimmed(item_string(detail, 1, "supply_generic_name")))));

    {
        const text s_temp = trimmed(item_string(detail, 1, "supply_size"));
        const text s_temp2 = trimmed(item_string(detail, 1, "supply_size_units"));
        std::string size;
        // Example: "10" and "mL" give "10 mL". If one part is null, the other stands alone, and "
        // " is used only when both are null.
        if (!s_temp && !s_temp2) {
            size = " ";
        } else if (!s_temp2) {
            size = *s_temp;
        } else if (!s_temp) {
            size = *s_temp2;
        } else {
            size = *s_temp + " " + *s_temp2;
        }
        set("st_size", escaped(size));
    }

    set("st_strength", escaped(blank_if_null(trimmed(item_string(detail, 1, "supply_strength")))));
    set("st_dea_schedule", schedule_name(item_decimal(detail, 1, "deaschedule")));
    set("st_customer_defined_class",
        escaped(blank_if_null(trimmed(item_string(detail, 1, "customerdefinedclassdescription")))));
    set("st_quantity", number_text(abs_of(item_number(detail, 1, "quantity"))));
    // A status text holding a quote would otherwise be refused by modify and leave the previous
    // discrepancy's status on the page.
    set("st_status",
        escaped(blank_if_null(trimmed(item_string(cntvars, l_dw1row, "status_description")))));

    number r_uc = item_number(detail, 1, "user_count_remaining");
    number r_sc = item_number(detail, 1, "system_count_remaining");
    set("st_user_count", number_text(r_uc));
    set("st_system_count", number_text(r_sc));
    set("st_discrepant_count", number_text(difference(r_uc, r_sc)));
    r_uc = abs_of(item_number(detail, 1, "user_dispense_count"));
    r_sc = abs_of(item_number(detail, 1, "system_dispense_count"));
    set("st_user_dispense_count", number_text(r_uc));
    set("st_system_dispense_count", number_text(r_sc));
    set("st_discrepant_count2", number_text(difference(r_uc, r_sc)));

    {
        const text s_temp = trimmed(item_string(cntvars, l_dw1row, "user_last_name"));
        const text s_temp2 = trimmed(item_string(cntvars, l_dw1row, "user_first_name"));
        // Example: "Smith" with a null first name gives "Smith, ". The label is " " only when both
        // parts are null.
        const std::string user =
            !s_temp && !s_temp2 ? " " : s_temp.value_or("") + ", " + s_temp2.value_or("");
        set("st_user", escaped(user));
    }
    {
        // Example: last name null, first "Ann", id "42" gives ", Ann / 42". Empty or all-space
        // parts are still joined.
        std::string patient = trimmed(item_string(detail, 1, "patient_last_name")).value_or("");
        if (const text first = trimmed(item_string(detail, 1, "patient_first_name"))) {
            patient += ", " + *first;
        }
        if (const text id = trimmed(item_string(detail, 1, "patient_id_number"))) {
            patient += " / " + *id;
        }
        // Nothing but separators and spaces left means there is nothing to show.
        if (trimmed(patient)->empty()) {
            patient = " ";
        }
        set("st_patient", escaped(patient));
    }
    {
        const text s_temp = trimmed(item_string(detail, 1, "location_number"));
        const text s_temp2 = trimmed(item_string(detail, 1, "bed_number"));
        const std::string room =
            !s_temp && !s_temp2 ? " " : s_temp.value_or("") + " / " + s_temp2.value_or("");
        set("st_room", escaped(room));
    }
    {
        // The flag is compared upper-cased, so "y" and "Y" both show "Yes". Null and any other
        // text show "No".
        std::string flag = item_string(detail, 1, "cresolutionflag").value_or("");
        for (char& c : flag) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        set("st_resolved", flag == "Y" ? "Yes" : "No");
    }
    return 1;
}
