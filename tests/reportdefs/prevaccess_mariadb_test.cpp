// The previous-access query on MariaDB in Oracle mode over ODBC returns the same rows as on
// SQLite, for every controller type and through the whole backward search.

#include "app/globals.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"
#include "reportdefs/ds_prev_access.hpp"
#include "tests/prevaccess/prevaccess_fixture.hpp"
#include "tests/support/odbc_admin.hpp"
#include "tests/support/servers.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using pa_fixture::at;
using pa_fixture::event;
using platform::add_days;

constexpr platform::date D{std::chrono::year{2026} / 3 / 10};

using odbc_admin = test_support::odbc_admin;

// A script as single statements: comment lines dropped, split at the semicolons ending a line.
std::vector<std::string> statements(const std::string& script) {
    std::vector<std::string> out;
    std::istringstream lines(script);
    std::string line;
    std::string current;
    while (std::getline(lines, line)) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line.compare(first, 2, "--") == 0) {
            continue;
        }
        const auto last = line.find_last_not_of(" \t\r");
        if (line[last] == ';') {
            out.push_back(current + line.substr(0, last));
            current.clear();
        } else {
            current += line + "\n";
        }
    }
    return out;
}

// Accesses of every controller type on D, plus older ones for the backward search; amounts,
// visits and users vary so that every column and computed field is compared.
std::vector<event> accesses() {
    const std::string t = at(D, 9, 0, 0);
    return {
        {.key = 1,
         .date = t,
         .status = 18,
         .spkey = "100",
         .visitkey = "1",
         .quantity = "3",
         .user_count = "1.23456",
         .system_count = "2",
         .postdate = "'" + at(D, 9, 5, 0) + "'"},
        {.key = 2, .date = t, .status = 18, .spkey = "101"},
        {.key = 3, .date = t, .status = 99, .spkey = "100"},
        {.key = 4, .date = t, .status = 37, .ppkey = "200", .visitkey = "2"},
        {.key = 5, .date = t, .status = 37, .spkey = "100", .ppkey = "200", .userkey = "3"},
        {.key = 6, .date = t, .status = 14, .spkey = "110", .supplykey = "2", .quantity = "-2"},
        {.key = 7, .date = t, .status = 37, .ppkey = "203"},
        {.key = 8, .date = t, .status = 18, .spkey = "120", .user_dispense = "2"},
        {.key = 9, .date = t, .status = 37, .ppkey = "201", .supplykey = "NULL"},
        {.key = 10, .date = t, .status = 37, .ppkey = "202"},
        {.key = 12, .date = t, .status = 22, .spkey = "130", .visitkey = "4"},
        {.key = 13, .date = t, .status = 37, .ppkey = "204"},
        {.key = 15, .date = t, .status = 18, .spkey = "190"},
        {.key = 16, .date = at(D, 12, 0, 0), .status = 122, .spkey = "100"},
        {.key = 17, .date = at(D, 0, 0, 0), .status = 12, .spkey = "100"},
        {.key = 18, .date = at(add_days(D, -1), 23, 59, 59), .status = 12, .spkey = "100"},
        {.key = 19, .date = at(add_days(D, -1), 10, 0, 0), .status = 12, .spkey = "100"},
        {.key = 20, .date = at(add_days(D, -4), 10, 0, 0), .status = 12, .spkey = "100"},
        {.key = 21, .date = at(add_days(D, -9), 10, 0, 0), .status = 37, .ppkey = "200"},
        {.key = 22, .date = at(add_days(D, -20), 10, 0, 0), .status = 12, .spkey = "100"},
    };
}

// Every column and the computed fields the report prints, as one comparable text per row.
std::string row_text(const platform::engine::datastore& ds, long row) {
    std::string text;
    for (const auto& c : ds.layout().columns) {
        std::string v = "null";
        switch (c.kind) {
        case platform::engine::column_kind::string:
            v = ds.getitemstring(row, c.name).value_or("null");
            break;
        case platform::engine::column_kind::number:
            if (const auto n = ds.getitemnumber(row, c.name)) {
                v = n->to_string();
            }
            break;
        case platform::engine::column_kind::datetime:
            if (const auto t = ds.getitemdatetime(row, c.name)) {
                v = platform::to_iso_text(*t);
            }
            break;
        }
        text += c.name + "=" + v + "|";
    }
    for (const char* f : {"cf_event_field", "cf_user_count_field", "cf_system_count_field",
                          "cf_user_dispense_field", "patient", "room", "user"}) {
        text += std::string(f) + "=" + ds.getitemstring(row, f).value_or("null") + "|";
    }
    return text;
}

std::vector<std::string> rows_text(const platform::engine::datastore& ds, bool sort) {
    std::vector<std::string> rows;
    for (long r = 1; r <= ds.rowcount(); ++r) {
        rows.push_back(row_text(ds, r));
    }
    if (sort) {
        std::sort(rows.begin(), rows.end());
    }
    return rows;
}

const pa_fixture::position_keys all_types[] = {
    pa_fixture::type1, pa_fixture::type11, pa_fixture::type255,
    pa_fixture::type7, pa_fixture::type8,  pa_fixture::type1_beside_type9,
};

struct results {
    std::vector<std::vector<std::string>> slices; // per controller type, rows sorted
    std::vector<std::string> search;              // the window's rows, in order
};

// Runs the slice of D before 12:00 for each controller type, and the window's search for the
// type-1 position, on whatever `sqlca` is logged on to.
results run_on_sqlca() {
    results out;
    ds_prev_access ds;
    ds.settransobject(sqlca);
    for (const auto& k : all_types) {
        EXPECT_GE(
            ds.retrieve(k.logpos, k.contkey, k.spkey, k.physpos, platform::datetime{D} + 12h, D), 0)
            << sqlca.sqlerrtext();
        out.slices.push_back(rows_text(ds, true));
    }
    w_prevaccess_popup popup;
    popup.il_logpos = pa_fixture::type1.logpos;
    popup.il_controllerkey = pa_fixture::type1.contkey;
    popup.il_spkey = pa_fixture::type1.spkey;
    popup.il_physpos = pa_fixture::type1.physpos;
    popup.idtt_event_date = platform::datetime{D} + 12h;
    popup.ii_previous_accesses = 100;
    popup.ii_earliest_query_day = 30;
    popup.ue_retrieve();
    // Within one slice the order is the database's own; every slice here holds one row or
    // rows compared as a set below.
    out.search = rows_text(popup.dw_1, false);
    return out;
}

TEST(prevaccess_mariadb, same_rows_as_sqlite) {
    CNTVAR_REQUIRE_MARIADB(admin);
    gs_dbversion.clear();
    const std::string name = "pa_prevaccess_" + std::to_string(::getpid());
    {
        odbc_admin server(admin);
        server.execute("DROP DATABASE IF EXISTS " + name);
        server.execute("CREATE DATABASE " + name + " CHARACTER SET utf8mb4");
    }
    const std::string connection = admin + ";DATABASE=" + name;
    {
        odbc_admin db(connection);
        std::ifstream schema(std::string(CNTVAR_SOURCE_DIR) + "/schema/mariadb.sql");
        std::stringstream text;
        text << schema.rdbuf();
        for (const auto& sql : statements(text.str() + pa_fixture::base_installation_sql() +
                                          pa_fixture::insert_sql(accesses()))) {
            db.execute(sql);
        }
        db.execute("INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONFLAG) "
                   "VALUES (1, 1, 'Y')");
    }

    results sqlite;
    {
        pa_fixture::connected_installation file;
        file.exec(pa_fixture::insert_sql(accesses()));
        file.exec("INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONFLAG) "
                  "VALUES (1, 1, 'Y');");
        sqlite = run_on_sqlca();
    }

    sqlca.disconnect();
    sqlca.DBMS = "ODBC";
    sqlca.ServerName = connection;
    sqlca.LogId.clear();
    sqlca.LogPassword.clear();
    sqlca.DbParm.clear();
    ASSERT_EQ(sqlca.connect(), 0) << sqlca.sqlerrtext();
    const results mariadb = run_on_sqlca();
    sqlca.disconnect();
    odbc_admin(admin).execute("DROP DATABASE IF EXISTS " + name);

    // Rows per type: type 1 {1, 4, 5} (16 at the slice's end and 17 at its start are out),
    // 11 {6}, 255 {8}, 7 {9, 12}, 8 {13}, type 1 beside a type 9 {15}.
    const std::vector<std::size_t> counts{3, 1, 1, 2, 1, 1};
    for (std::size_t i = 0; i < counts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sqlite.slices[i].size(), counts[i]);
        EXPECT_EQ(mariadb.slices[i], sqlite.slices[i]);
    }
    // D: 1, 4, 5 (17 at 00:00:00 and 16 at the discrepancy's moment are out); D-1: 19 (18 at
    // 23:59:59 falls between slices); D-4: 20; D-9: 21; D-20: 22.
    ASSERT_EQ(sqlite.search.size(), 7u);
    auto first_slice = [](std::vector<std::string> rows) {
        std::sort(rows.begin(), rows.begin() + 3);
        return rows;
    };
    EXPECT_EQ(first_slice(mariadb.search), first_slice(sqlite.search));
}

} // namespace
