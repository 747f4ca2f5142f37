// The discrepancy header of the previous-access window: what ue_load_cntvar writes into the
// report view for the current discrepancy of the report run window, with the discrepancy list
// and its resolution detail retrieved from a SQLite installation through their definitions.

#include "app/globals.hpp"
#include "platform/events/event_loop.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// One discrepancy with the rows it joins to. Texts are SQL literals ("NULL" for null).
struct discrepancy {
    // Dates are SQL literals as well. Every event date must stay inside the month that install
    // retrieves, or that discrepancy drops out of the list.
    std::string event_date = "'2012-06-20 06:05:09'";
    std::string post_date = "'2012-06-20 13:00:00'";
    std::string status = "'Dispense'";
    std::string user_last = "'SMITH'";
    std::string user_first = "'ANN'";
    std::string generic = "'morphine'";
    std::string trade = "'Morphex'";
    // Size and units are separate texts, and the header joins them with one space.
    std::string size = "'2.5'";
    std::string units = "'mL'";
    std::string strength = "'10 mg'";
    // A numeric code, unquoted. The schedule test lists which codes are named and which are shown
    // as numbers.
    std::string schedule = "2";
    std::string defined_class = "'Narcotic'"; ///< NULL: the supply has no class row
    // Counts are numeric literals, so cases can use fractions, negatives or NULL.
    std::string quantity = "1";
    std::string user_count = "4";
    std::string system_count = "5";
    std::string user_dispense = "1";
    std::string system_dispense = "2";
    std::string position = "'Pocket 1'";
    bool cabinet_row = true; ///< false: the supply position names a cabinet that is not there
    std::string cabinet = "'Main'";
    std::string cabinet_location = "'4 West'";
    // false: no room, patient or visit rows are written, and the event's VISITKEY is NULL.
    bool visit = true;
    std::string patient_last = "'DOE'";
    std::string patient_first = "'JANE'";
    std::string patient_id = "'123'";
    std::string room = "'5 North'";
    std::string bed = "'B2'";
    // NULL by default, which the header is expected to show as "No".
    std::string resolution_flag = "NULL";
};

// Keys derived from the discrepancy's number n, kept apart so a mix-up shows.
constexpr long controller_key = 7;
// Discrepancy 2, for example, gets supply position 502, logical position 2 and physical position
// 102.
long supply_position_key(long n) {
    return 500 + n;
}
long logical_position(long n) {
    return n;
}
long physical_position(long n) {
    return 100 + n;
}

// Builds every row of discrepancy n: status, user, class, supply, locations, cabinet, supply
// position, visit, the discrepancy event, its resolution event and the log row. Every key is n
// except the supply position's, the room's and the resolution event's. Texts are spliced in
// verbatim, so each field must already be a valid SQL literal.
std::string insert_sql(long n, const discrepancy& d) {
    const std::string k = std::to_string(n);
    const std::string sp = std::to_string(supply_position_key(n));
    std::string sql;
    sql += "INSERT INTO STATUS VALUES (" + k + ", " + d.status + ");\n";
    sql += "INSERT INTO USERS (USERKEY, USERFIRSTNAME, USERLASTNAME) VALUES (" + k + ", " +
           d.user_first + ", " + d.user_last + ");\n";
    const bool has_class = d.defined_class != "NULL";
    // The supply's class key is n only when a class row exists; otherwise the supply points to no
    // class.
    if (has_class) {
        sql += "INSERT INTO CUSTOMERDEFINEDCLASS VALUES (" + k + ", " + d.defined_class + ");\n";
    }
    sql += "INSERT INTO SUPPLY VALUES (" + k + ", " + d.generic + ", " + d.trade + ", " + d.size +
           ", " + d.units + ", " + d.strength + ", " + d.schedule + ", " +
           (has_class ? k : "NULL") + ");\n";
    sql += "INSERT INTO LOCATION (LOCATIONKEY, LOCATIONNUMBER) VALUES (" + k + ", " +
           d.cabinet_location + ");\n";
    // Without the cabinet row, the supply position still carries cabinet key n, which then matches
    // nothing.
    if (d.cabinet_row) {
        sql += "INSERT INTO CABINET VALUES (" + k + ", " + d.cabinet + ", " + k + ");\n";
    }
    sql += "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, LOGICALPOSITION, "
           "PHYSICALPOSITION, SPDESCRIPTION, SUPPLYKEY) VALUES (" +
           sp + ", " + std::to_string(controller_key) + ", " + k + ", " +
           std::to_string(logical_position(n)) + ", " + std::to_string(physical_position(n)) +
           ", " + d.position + ", " + k + ");\n";
    if (d.visit) {
        // The room is a second LOCATION row keyed 1000 + n, so it never collides with the
        // cabinet's location keyed n. For n = 3 the two keys are 3 and 1003.
        sql += "INSERT INTO LOCATION (LOCATIONKEY, LOCATIONNUMBER) VALUES (" +
               std::to_string(1000 + n) + ", " + d.room + ");\n";
        sql += "INSERT INTO PATIENT VALUES (" + k + ", " + d.patient_first + ", " + d.patient_last +
               ", " + d.patient_id + ");\n";
        sql += "INSERT INTO VISIT (VISITKEY, PATIENTKEY, LOCATIONKEY, BEDNUMBER) VALUES (" + k +
               ", " + k + ", " + std::to_string(1000 + n) + ", " + d.bed + ");\n";
    }
    // On the discrepancy event itself, the status, user and supply keys are n, the visit key is n
    // or NULL, and DISCREPANCYFLAG is "Y".
    sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTPOSTDATE, EVENTSTATUS, USERKEY, "
           "SUPPLYKEY, SUPPLYPOSITIONKEY, VISITKEY, QUANTITY, USERCOUNTREMAINING, "
           "SYSTEMCOUNTREMAINING, USERDISPENSECOUNT, SYSTEMDISPENSECOUNT, DISCREPANCYFLAG) "
           "VALUES (" +
           k + ", " + d.event_date + ", " + d.post_date + ", " + k + ", " + k + ", " + k + ", " +
           sp + ", " + (d.visit ? k : "NULL") + ", " + d.quantity + ", " + d.user_count + ", " +
           d.system_count + ", " + d.user_dispense + ", " + d.system_dispense + ", 'Y');\n";
    // The event that resolves (or will resolve) it; the list needs one.
    const std::string resolution = std::to_string(100000 + n);
    // The resolution event has key 100000 + n, a fixed time and the same status key as the
    // discrepancy.
    sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS) VALUES (" + resolution +
           ", '2012-06-20 07:00:00', " + k + ");\n";
    // The log row ties discrepancy n to its resolution event and holds the case's resolution flag.
    // Its user key is 1 for every discrepancy.
    sql += "INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY, "
           "RESOLUTIONFLAG, USERKEY) VALUES (" +
           k + ", " + k + ", " + resolution + ", " + d.resolution_flag + ", 1);\n";
    return sql;
}

// Every text object ue_load_cntvar fills.
const char* const header_objects[] = {
    "st_location_number",
    "st_cabinet_description",
    "st_supply_position",
    "st_event_date",
    "st_date_posted",
    "st_trade_name",
    "st_generic_name",
    "st_size",
    "st_strength",
    "st_dea_schedule",
    "st_customer_defined_class",
    "st_quantity",
    "st_status",
    "st_user_count",
    "st_system_count",
    "st_discrepant_count",
    "st_user_dispense_count",
    "st_system_dispense_count",
    "st_discrepant_count2",
    "st_user",
    "st_patient",
    "st_room",
    "st_resolved",
};

// The report run window with the discrepancies of an installation in its list, as the print
// run leaves it before it asks the previous-access window for a header.
class header_population : public ::testing::Test {
protected:
    // Disconnects after each test so the next install always connects afresh.
    void TearDown() override { sqlca.disconnect(); }

    // Discrepancy i of `ds` gets number i + 1 (its event key).
    void install(const std::vector<discrepancy>& ds) {
        // One DT node and one controller are shared by every discrepancy. Each supply position
        // names controller_key, which the popup is expected to read back.
        std::string sql = "INSERT INTO DT (DTKEY, NODENAME) VALUES (1, 'DT1');\n"
                          "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, "
                          "CABINETKEY) VALUES (" +
                          std::to_string(controller_key) + ", 1, 1, 1);\n";
        for (std::size_t i = 0; i < ds.size(); ++i) {
            sql += insert_sql(static_cast<long>(i) + 1, ds[i]);
        }
        // All rows go in one transaction, written before the connection is opened on the same
        // file.
        db_.exec("BEGIN;\n" + sql + "COMMIT;\n");
        // Disconnects first so connect opens the installation's file with these settings. A
        // nonzero answer fails the test and prints the error text.
        sqlca.disconnect();
        sqlca.DBMS = "SQLite";
        sqlca.Database = db_.file().string();
        ASSERT_EQ(sqlca.connect(), 0) << sqlca.sqlerrtext();
        // The run window's list and detail datastores are created fresh and bound to the
        // connection before anything is retrieved.
        main_.ids_cntvars = std::make_unique<ds_discrepancy>();
        main_.ids_detail = std::make_unique<ds_discrp_resolution>();
        main_.ids_cntvars->settransobject(sqlca);
        main_.ids_detail->settransobject(sqlca);
        // The list covers the whole month and must return one row per discrepancy, so a case whose
        // dates fall outside that span fails here.
        ASSERT_EQ(main_.ids_cntvars->retrieve({*platform::parse_datetime("2012-06-01 00:00:00"),
                                               *platform::parse_datetime("2012-06-30 23:59:59")}),
                  static_cast<long>(ds.size()));
    }

    // Makes discrepancy `n` the current row and fetches its detail.
    void select(long n) {
        // Rows are found by event_key instead of assuming install order. Event keys are unique, so
        // at most one row matches.
        auto& list = *main_.ids_cntvars;
        long row = 0;
        for (long r = 1; r <= list.rowcount(); ++r) {
            if (list.getitemdecimal(r, "event_key") == platform::decimal(n)) {
                row = r;
            }
        }
        ASSERT_GT(row, 0) << "discrepancy " << n << " is not in the list";
        // The detail is reset before the retrieve, so a retrieve that finds nothing cannot leave
        // the previous discrepancy's row behind.
        list.setrow(row);
        main_.ids_detail->reset();
        // The detail is retrieved by the discrepancy's number and must yield exactly one row.
        ASSERT_EQ(main_.ids_detail->retrieve({platform::value(static_cast<long long>(n))}), 1);
    }

    // A window that has shown another discrepancy before: every header text holds something
    // this discrepancy must replace.
    static std::unique_ptr<w_prevaccess_popup> used_window(const std::string& mode) {
        // Opens in the given mode, then sets every header text to "stale" through modify, which
        // answers an empty string on success. Any text still "stale" afterwards was never written.
        auto popup = std::make_unique<w_prevaccess_popup>();
        popup->open(mode);
        for (const char* object : header_objects) {
            EXPECT_EQ(popup->dw_1.modify(std::string(object) + ".text='stale'"), "");
        }
        return popup;
    }

    // Declared before main_, so the installation is built before the window and destroyed after
    // it.
    test_support::sqlite_installation db_{"2012-06-20 07:03:07"};
    // Must come before main_, which is constructed with it.
    platform::events::event_loop loop_;
    w_autorpt main_{loop_};
};

// expected names only the header texts this case checks; the other texts are not compared.
struct header_case {
    const char* name;
    discrepancy d;
    std::vector<std::pair<const char*, std::string>> expected;
};

// Starts from the default discrepancy and applies one change, so each case states only how it
// differs.
template <class F> discrepancy with(F change) {
    discrepancy d;
    change(d);
    return d;
}

// All cases share one installation, and case i's discrepancy gets number i + 1. Each case is
// selected in turn into a fresh stale window in printmultiple mode. There ue_load_cntvar must
// answer 1 and write the expected texts.
TEST_F(header_population, each_text_shows_its_value_prepared_for_the_page) {
    const std::vector<header_case> cases = {
        {"a complete discrepancy",
         {},
         {{"st_location_number", "4 West"},
          {"st_cabinet_description", "Main"},
          {"st_supply_position", "Pocket 1"},
          {"st_event_date", "06/20/2012 06:05:09 AM"},
          {"st_date_posted", "06/20/2012 01:00:00 PM"},
          {"st_trade_name", "Morphex"},
          {"st_generic_name", "morphine"},
          {"st_size", "2.5 mL"},
          {"st_strength", "10 mg"},
          {"st_dea_schedule", "II"},
          {"st_customer_defined_class", "Narcotic"},
          {"st_quantity", "1"},
          {"st_status", "Dispense"},
          {"st_user_count", "4"},
          {"st_system_count", "5"},
          {"st_discrepant_count", "1"},
          {"st_user_dispense_count", "1"},
          {"st_system_dispense_count", "2"},
          {"st_discrepant_count2", "1"},
          {"st_user", "SMITH, ANN"},
          {"st_patient", "DOE, JANE / 123"},
          {"st_room", "5 North / B2"},
          {"st_resolved", "No"}}},
        {"quotes in free texts are shown, not refused",
         with([](discrepancy& d) {
             // Quotes are doubled inside the SQL literals, and the stored and shown texts carry a
             // single quote each.
             d.cabinet = "'O''Neil Wing'";
             d.cabinet_location = "'St. Mary''s'";
             d.position = "'Kid''s drawer'";
             d.trade = "'Dr. Bob''s'";
             d.status = "'Can''t count'";
             d.user_last = "'O''BRIEN'";
             d.patient_last = "'D''ARCY'";
             d.bed = "'B''2'";
         }),
         {{"st_cabinet_description", "O'Neil Wing"},
          {"st_location_number", "St. Mary's"},
          {"st_supply_position", "Kid's drawer"},
          {"st_trade_name", "Dr. Bob's"},
          {"st_status", "Can't count"},
          {"st_user", "O'BRIEN, ANN"},
          {"st_patient", "D'ARCY, JANE / 123"},
          {"st_room", "5 North / B'2"}}},
        {"free texts are trimmed",
         with([](discrepancy& d) {
             // The blanks inside these literals must be trimmed on the page. Size and units are
             // trimmed before they are joined, so " 10 " and " mL " give "10 mL".
             d.position = "'  Pocket 1  '";
             d.generic = "' morphine '";
             d.status = "' Dispense '";
             d.size = "' 10 '";
             d.units = "' mL '";
             d.user_last = "' SMITH '";
             d.user_first = "' ANN '";
         }),
         {{"st_supply_position", "Pocket 1"},
          {"st_generic_name", "morphine"},
          {"st_status", "Dispense"},
          {"st_size", "10 mL"},
          {"st_user", "SMITH, ANN"}}},
        {"signed counts and their difference",
         with([](discrepancy& d) {
             // The discrepant count is the distance between the two counts: |3 - (-2)| = 5, and
             // with the defaults |5 - 4| = 1.
             d.user_count = "-2";
             d.system_count = "3";
         }),
         {{"st_user_count", "-2"}, {"st_system_count", "3"}, {"st_discrepant_count", "5"}}},
        {"dispense counts shown without sign",
         with([](discrepancy& d) {
             // Dispense counts are shown without sign and compared by size. |1| and |-4| give 4 -
             // 1 = 3, and the defaults give 2 - 1 = 1.
             d.user_dispense = "-4";
             d.system_dispense = "1";
         }),
         {{"st_user_dispense_count", "4"},
          {"st_system_dispense_count", "1"},
          {"st_discrepant_count2", "3"}}},
        {"quantity rounded to four places",
         with([](discrepancy& d) { d.quantity = "2.33333"; }),
         {{"st_quantity", "2.3333"}}},
        {"negative quantity shown without sign",
         with([](discrepancy& d) { d.quantity = "-2.5"; }),
         {{"st_quantity", "2.5"}}},
        {"counts keep every digit a single-precision number would lose",
         with([](discrepancy& d) {
             // These values lose digits in single precision: 16777217 is one past 2^24, and 0.1
             // has no exact binary form. The difference 123456.789 - 0.1 must still come out as
             // 123456.689.
             d.user_count = "123456.789";
             d.system_count = "0.1";
             d.user_dispense = "16777217";
             d.system_dispense = "0";
         }),
         {{"st_user_count", "123456.789"},
          {"st_system_count", "0.1"},
          {"st_discrepant_count", "123456.689"},
          {"st_user_dispense_count", "16777217"},
          {"st_discrepant_count2", "16777217"}}},
        {"the difference is taken before rounding",
         with([](discrepancy& d) {
             // Both counts show as 2 after rounding to four places. Their difference 0.00008
             // rounds to 0.0001, so it must be taken from the unrounded values.
             d.user_count = "2.00004";
             d.system_count = "1.99996";
         }),
         {{"st_user_count", "2"}, {"st_system_count", "2"}, {"st_discrepant_count", "0.0001"}}},
        {"missing numbers",
         with([](discrepancy& d) {
             // A null count prints as a single blank, and so does any difference that involves it.
             // The non-null partners still show their own values.
             d.quantity = "NULL";
             d.user_count = "NULL";
             d.system_dispense = "NULL";
         }),
         {{"st_quantity", " "},
          {"st_user_count", " "},
          {"st_system_count", "5"},
          {"st_discrepant_count", " "},
          {"st_user_dispense_count", "1"},
          {"st_system_dispense_count", " "},
          {"st_discrepant_count2", " "}}},
        {"resolution flag null", {}, {{"st_resolved", "No"}}},
        {"resolution flag N",
         with([](discrepancy& d) { d.resolution_flag = "'N'"; }),
         {{"st_resolved", "No"}}},
        {"resolution flag y",
         with([](discrepancy& d) { d.resolution_flag = "'y'"; }),
         {{"st_resolved", "Yes"}}},
        {"resolution flag Y",
         with([](discrepancy& d) { d.resolution_flag = "'Y'"; }),
         {{"st_resolved", "Yes"}}},
        {"size without units",
         with([](discrepancy& d) {
             // Size and units each show alone when the other is null, and a single blank stands in
             // when both are null.
             d.size = "'10'";
             d.units = "NULL";
         }),
         {{"st_size", "10"}}},
        {"units without size",
         with([](discrepancy& d) {
             d.size = "NULL";
             d.units = "'mL'";
         }),
         {{"st_size", "mL"}}},
        {"neither size nor units",
         with([](discrepancy& d) {
             d.size = "NULL";
             d.units = "NULL";
         }),
         {{"st_size", " "}}},
        {"user without first name",
         with([](discrepancy& d) { d.user_first = "NULL"; }),
         {{"st_user", "SMITH, "}}},
        {"user without last name",
         with([](discrepancy& d) { d.user_last = "NULL"; }),
         {{"st_user", ", ANN"}}},
        {"user without names",
         with([](discrepancy& d) {
             // The user text reads "last, first". A missing part leaves its side of ", " empty,
             // and only when both parts are missing does a single blank replace the whole text.
             d.user_first = "NULL";
             d.user_last = "NULL";
         }),
         {{"st_user", " "}}},
        {"patient without first name",
         with([](discrepancy& d) { d.patient_first = "NULL"; }),
         {{"st_patient", "DOE / 123"}}},
        {"patient with first name only",
         with([](discrepancy& d) {
             // The patient text works differently: without a first name no comma is written, and
             // without an id no " / " is added.
             d.patient_last = "NULL";
             d.patient_id = "NULL";
         }),
         {{"st_patient", ", JANE"}}},
        {"patient without any name or number",
         with([](discrepancy& d) {
             d.patient_last = "NULL";
             d.patient_first = "NULL";
             d.patient_id = "NULL";
         }),
         {{"st_patient", " "}}},
        {"patient of blanks",
         with([](discrepancy& d) {
             // A last name made only of blanks counts as missing once trimmed, so the patient text
             // falls back to a single blank.
             d.patient_last = "'   '";
             d.patient_first = "NULL";
             d.patient_id = "NULL";
         }),
         {{"st_patient", " "}}},
        {"no visit: no patient, no room",
         with([](discrepancy& d) { d.visit = false; }),
         {{"st_patient", " "}, {"st_room", " "}}},
        {"room without bed",
         with([](discrepancy& d) { d.bed = "NULL"; }),
         {{"st_room", "5 North / "}}},
        {"bed without room", with([](discrepancy& d) { d.room = "NULL"; }), {{"st_room", " / B2"}}},
        {"neither room nor bed",
         with([](discrepancy& d) {
             // Room and bed form "room / bed" and either side may be empty. Only when both are
             // missing is the text a single blank.
             d.room = "NULL";
             d.bed = "NULL";
         }),
         {{"st_room", " "}}},
        {"cabinet without description or location",
         with([](discrepancy& d) {
             // Null cabinet texts each give a single blank. A supply position whose cabinet row is
             // missing, in the next case, leaves both texts as empty strings instead.
             d.cabinet = "NULL";
             d.cabinet_location = "NULL";
         }),
         {{"st_cabinet_description", " "}, {"st_location_number", " "}}},
        {"supply position without cabinet",
         with([](discrepancy& d) { d.cabinet_row = false; }),
         {{"st_cabinet_description", ""}, {"st_location_number", ""}}},
        {"no posting date, no texts on the supply",
         with([](discrepancy& d) {
             // A null posting date and null supply and status texts each show as a single blank.
             d.post_date = "NULL";
             d.trade = "NULL";
             d.generic = "NULL";
             d.strength = "NULL";
             d.defined_class = "NULL";
             d.position = "NULL";
             d.status = "NULL";
         }),
         {{"st_date_posted", " "},
          {"st_trade_name", " "},
          {"st_generic_name", " "},
          {"st_strength", " "},
          {"st_customer_defined_class", " "},
          {"st_supply_position", " "},
          {"st_status", " "}}},
        {"midnight and noon on the twelve-hour clock",
         with([](discrepancy& d) {
             // Midnight is 12 AM and half past noon is 12:30 PM on the twelve-hour clock.
             d.event_date = "'2012-06-20 00:00:00'";
             d.post_date = "'2012-06-20 12:30:05'";
         }),
         {{"st_event_date", "06/20/2012 12:00:00 AM"},
          {"st_date_posted", "06/20/2012 12:30:05 PM"}}},
    };
    // Built in case order so that number i + 1 is case i's discrepancy.
    std::vector<discrepancy> ds;
    for (const auto& c : cases) {
        ds.push_back(c.d);
    }
    install(ds);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        select(static_cast<long>(i) + 1);
        // A fresh window for each case, so a text written for an earlier case cannot pass for this
        // one.
        auto popup = used_window("printmultiple");
        EXPECT_EQ(popup->ue_load_cntvar(), 1);
        for (const auto& [object, text] : cases[i].expected) {
            EXPECT_EQ(popup->dw_1.object_text(object), text) << object;
        }
    }
}

// Codes 1 to 6 become Roman numerals, 37 and 38 have names, and null gives a blank. Any other
// code, even 0 or 12, is printed as its number. print1 mode is expected to write this text just as
// printmultiple does.
TEST_F(header_population, schedule_codes_are_named_and_unknown_ones_shown_by_number) {
    const std::pair<const char*, const char*> cases[] = {
        {"1", "I"},    {"2", "II"},      {"3", "III"},  {"4", "IV"},  {"5", "V"}, {"6", "VI"},
        {"37", "OTC"}, {"38", "Legend"}, {"NULL", " "}, {"12", "12"}, {"0", "0"},
    };
    std::vector<discrepancy> ds;
    for (const auto& c : cases) {
        ds.push_back(with([&](discrepancy& d) { d.schedule = c.first; }));
    }
    install(ds);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].first);
        select(static_cast<long>(i) + 1);
        auto popup = used_window("print1");
        popup->ue_load_cntvar();
        EXPECT_EQ(popup->dw_1.object_text("st_dea_schedule"), cases[i].second);
    }
}

// Two discrepancies are installed and the second is selected, so any key read from the first row
// would show up. In every mode, display included, the popup must hold controller 7, logical
// position 2, physical position 102, supply position 502 and the second discrepancy's event time.
TEST_F(header_population, keys_and_time_of_the_discrepancy_are_taken_in_every_mode) {
    install({{}, with([](discrepancy& d) { d.event_date = "'2012-06-20 06:30:00'"; })});
    for (const char* mode : {"display", "print1", "printmultiple"}) {
        SCOPED_TRACE(mode);
        select(2);
        // A new popup for each mode, so no key carries over from the previous mode.
        w_prevaccess_popup popup;
        popup.open(mode);
        popup.ue_load_cntvar();
        EXPECT_EQ(popup.il_controllerkey, controller_key);
        EXPECT_EQ(popup.il_logpos, logical_position(2));
        EXPECT_EQ(popup.il_physpos, physical_position(2));
        EXPECT_EQ(popup.il_spkey, supply_position_key(2));
        EXPECT_EQ(popup.idtt_event_date, platform::parse_datetime("2012-06-20 06:30:00"));
    }
}

// In display mode ue_load_cntvar still answers 1 but writes no header text, so every object keeps
// "stale".
TEST_F(header_population, display_mode_leaves_every_header_text_alone) {
    install({{}});
    select(1);
    auto popup = used_window("display");
    EXPECT_EQ(popup->ue_load_cntvar(), 1);
    for (const char* object : header_objects) {
        EXPECT_EQ(popup->dw_1.object_text(object), "stale") << object;
    }
}

// Loads the first discrepancy, then the second with its detail emptied. Every detail-based text
// and key must then be cleared instead of keeping the first discrepancy's values.
TEST_F(header_population, missing_detail_blanks_what_the_previous_discrepancy_showed) {
    install({{}, with([](discrepancy& d) {
                 d.status = "'Waste'";
                 // The "Waste" status and null first name make the expected status and user texts
                 // differ from the first discrepancy's, so they can only come from the second's
                 // list row.
                 d.user_first = "NULL";
             })});
    select(1);
    w_prevaccess_popup popup;
    popup.open("printmultiple");
    popup.ue_load_cntvar();
    // Confirms the first load wrote the cabinet, so the later empty text shows the popup clearing
    // it, not a text that was never written.
    ASSERT_EQ(popup.dw_1.object_text("st_cabinet_description"), "Main");

    // The second discrepancy's detail could not be read.
    select(2);
    // select already retrieved the second discrepancy's detail; resetting it afterwards leaves the
    // popup no detail row to read.
    main_.ids_detail->reset();
    EXPECT_EQ(popup.ue_load_cntvar(), 1);

    // With no detail row, all four keys are empty instead of holding the first discrepancy's
    // values.
    EXPECT_FALSE(popup.il_controllerkey.has_value());
    EXPECT_FALSE(popup.il_logpos.has_value());
    EXPECT_FALSE(popup.il_physpos.has_value());
    EXPECT_FALSE(popup.il_spkey.has_value());
    EXPECT_EQ(popup.idtt_event_date, platform::parse_datetime("2012-06-20 06:05:09"));

    const std::pair<const char*, const char*> expected[] = {
        // Without a supply position the cabinet is not looked up at all.
        {"st_location_number", ""},
        {"st_cabinet_description", ""},
        {"st_supply_position", " "},
        {"st_event_date", "06/20/2012 06:05:09 AM"},
        {"st_date_posted", " "},
        {"st_trade_name", " "},
        {"st_generic_name", " "},
        {"st_size", " "},
        {"st_strength", " "},
        {"st_dea_schedule", " "},
        {"st_customer_defined_class", " "},
        {"st_quantity", " "},
        // Status and user come from the list, which still has the discrepancy.
        {"st_status", "Waste"},
        {"st_user_count", " "},
        {"st_system_count", " "},
        {"st_discrepant_count", " "},
        {"st_user_dispense_count", " "},
        {"st_system_dispense_count", " "},
        {"st_discrepant_count2", " "},
        {"st_user", "SMITH, "},
        {"st_patient", " "},
        {"st_room", " "},
        {"st_resolved", "No"},
    };
    // Each text must either show the second discrepancy's list values or be blank. Detail-based
    // values become a single space, and the cabinet texts become empty strings.
    for (const auto& [object, text] : expected) {
        EXPECT_EQ(popup.dw_1.object_text(object), text) << object;
    }
}

} // namespace
