// The whole program in-process: the application opens the report run window, whose open step
// runs the chain (log on, report window, retrieval, print run) and queues the closing; the
// event loop then ends the program with an exit status. The print job goes to a PDF archive.

#include "app/a_arpts.hpp"
#include "app/exit_status.hpp"
#include "app/globals.hpp"
#include "platform/engine/datastore.hpp"
#include "platform/events/event_loop.hpp"
#include "reportdefs/ds_discrepancy.hpp"
#include "reportdefs/ds_discrp_resolution.hpp"
#include "run/w_autorpt.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Discrepancies at 01:00, 02:00, ... on the clock's day, unresolved, each on its own supply
// position; the counts are SQL literals.
struct counts {
    std::string user = "3";
    std::string system = "4";
};

std::string installation_sql(const std::vector<counts>& discrepancies) {
    std::string sql = "BEGIN;\n"
                      "INSERT INTO FACILITY (FACILITYKEY, REPORTDATECRITERIA, DBVERSION) "
                      "VALUES (1, 1, '4.2');\n"
                      "INSERT INTO STATUS VALUES (18, 'Dispense');\n"
                      "INSERT INTO DT (DTKEY, NODENAME) VALUES (1, 'DT1');\n"
                      "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, CABINETKEY) "
                      "VALUES (1, 1, 1, 1);\n"
                      "INSERT INTO USERS (USERKEY, USERFIRSTNAME, USERLASTNAME) "
                      "VALUES (1, 'ANN', 'SMITH');\n"
                      "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME) VALUES (1, 'saline');\n";
    for (std::size_t i = 0; i < discrepancies.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        sql += "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, CABINETKEY, "
               "LOGICALPOSITION, SUPPLYKEY) VALUES (" +
               n + ", 1, 1, " + n + ", 1);\n";
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY, SUPPLYKEY, "
               "SUPPLYPOSITIONKEY, QUANTITY, USERCOUNTREMAINING, SYSTEMCOUNTREMAINING, "
               "DISCREPANCYFLAG) VALUES (" +
               n + ", '2012-06-20 0" + n + ":00:00', 18, 1, 1, " + n + ", 1, " +
               discrepancies[i].user + ", " + discrepancies[i].system + ", 'Y');\n";
        sql += "INSERT INTO EVENT (EVENTKEY, EVENTDATE, EVENTSTATUS, USERKEY) VALUES (10" + n +
               ", '2012-06-20 06:00:00', 18, 1);\n";
        sql += "INSERT INTO DSCRPLOG (DSCRPLOGKEY, DISCREPANCYEVENTKEY, RESOLUTIONEVENTKEY) "
               "VALUES (" +
               n + ", " + n + ", 10" + n + ");\n";
    }
    return sql + "COMMIT;\n";
}

// The application as the program runs it, watched from a step queued behind everything the
// open step queued. With a parameter, the report run window is opened with it instead of the
// report name the application always passes.
class watched_application : public a_arpts {
public:
    watched_application(platform::events::event_loop& loop, std::optional<std::string> parameter)
        : a_arpts(loop), loop_(loop), parameter_(std::move(parameter)) {}

    void open() override {
        if (parameter_) {
            gs_app_short_name = "KTO";
            gs_ini_file = "kto.ini";
            loop_.open<w_autorpt>(*parameter_);
        } else {
            a_arpts::open();
        }
        open_after_open_step = gw_autorpt->is_open();
        loop_.post([this] {
            open_after_queue = gw_autorpt->is_open();
            connected_after_queue = sqlca.connected();
        });
    }

    std::optional<bool> open_after_open_step, open_after_queue, connected_after_queue;

private:
    platform::events::event_loop& loop_;
    std::optional<std::string> parameter_;
};

// A report run window whose retrieval step fails the way a broken definition does.
class window_with_failing_retrieval : public w_autorpt {
public:
    explicit window_with_failing_retrieval(platform::events::event_loop& loop) : w_autorpt(loop) {
        define_event("ue_retrieve", []() -> long {
            throw platform::engine::engine_error("definition dtb_discrepancy has no column \"x\"");
        });
    }
};

class application_with_failing_retrieval : public a_arpts {
public:
    explicit application_with_failing_retrieval(platform::events::event_loop& loop)
        : a_arpts(loop), loop_(loop) {}
    void open() override {
        gs_app_short_name = "KTO";
        gs_ini_file = "kto.ini";
        loop_.open<window_with_failing_retrieval>("Discrepancy Report");
    }

private:
    platform::events::event_loop& loop_;
};

class program_run : public ::testing::Test {
protected:
    void TearDown() override {
        sqlca.disconnect();
        ::unsetenv("KTO_INI");
    }

    void prepare(const std::vector<counts>& discrepancies, const std::string& database_section) {
        db_.exec(installation_sql(discrepancies));
        fs::create_directory(archive());
        db_.write_kto_ini(database_section + "[printing]\ndestination=none\npdfdirectory=" +
                          archive().string() + "\n");
    }

    fs::path archive() const { return db_.folder() / "archive"; }
    std::size_t archived() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(archive()), fs::directory_iterator()));
    }

    test_support::sqlite_installation db_{"2012-06-20 07:03:07"};
};

TEST_F(program_run, the_open_step_runs_the_chain_and_the_queue_closes_the_window) {
    const struct {
        const char* name;
        bool reachable_database;
        std::optional<std::string> parameter;
        int status;
        bool logged_on;
        bool data_sets;
        const char* rpt4;
        std::size_t jobs;
    } cases[] = {
        {"a discrepancy printed", true, std::nullopt, exit_delivered, true, true, "disc", 1},
        {"log-on refused", false, std::nullopt, exit_logon_failed, false, false, "disc", 0},
        {"unknown report kind", true, "weekly usage", exit_not_run, true, false, "error", 0},
        {"report name in other case and blanks", true, "  DISCREPANCY Report ", exit_delivered,
         true, true, "disc", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::sqlite_installation db("2012-06-20 07:03:07");
        db.exec(installation_sql({{}}));
        const fs::path archive = db.folder() / "archive";
        fs::create_directory(archive);
        const std::string database =
            c.reachable_database
                ? db.database_section()
                : "[Database]\nDBMS=SQLite\nDatabase=" + (db.folder() / "absent.db").string() +
                      "\n";
        db.write_kto_ini(database +
                         "[printing]\ndestination=none\npdfdirectory=" + archive.string() + "\n");

        platform::events::event_loop loop;
        watched_application app(loop, c.parameter);
        EXPECT_EQ(loop.run(app), c.status);

        ASSERT_NE(gw_autorpt, nullptr);
        const w_autorpt& window = *gw_autorpt;
        // The closing is queued, not run inside the open step, and it does run.
        EXPECT_EQ(app.open_after_open_step, true);
        EXPECT_EQ(app.open_after_queue, false);
        // The session stays up until the application closes, and no longer.
        EXPECT_EQ(app.connected_after_queue, c.logged_on);
        EXPECT_FALSE(sqlca.connected());
        EXPECT_EQ(window.idt_facility_rptcrit.has_value(), c.logged_on);
        EXPECT_EQ(window.is_rpt4, c.rpt4);
        EXPECT_EQ(window.ids_cntvars != nullptr, c.data_sets);
        EXPECT_EQ(window.ids_detail != nullptr, c.data_sets);
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(fs::directory_iterator(archive), fs::directory_iterator())),
                  c.jobs);
        if (c.data_sets) {
            EXPECT_EQ(window.title, "Discrepancy Auto Report");
            EXPECT_EQ(window.ids_cntvars->rowcount(), 1);
        } else {
            EXPECT_EQ(window.title, "Discrepancy Report");
        }
        ::unsetenv("KTO_INI");
    }
}

// A list the database refuses still gives the blank report, as a run without discrepancies
// does; only the exit status tells the two apart, so that a scheduler can raise the alarm.
TEST_F(program_run, an_unreadable_list_prints_the_blank_report_and_says_so) {
    prepare({{}}, db_.database_section());
    db_.exec("UPDATE EVENT SET EVENTDATE = '2012-06-20 01:00:0x' WHERE EVENTKEY = 1;");
    platform::events::event_loop loop;
    watched_application app(loop, std::nullopt);
    EXPECT_EQ(loop.run(app), exit_list_unreadable);
    EXPECT_EQ(archived(), 1u);
    EXPECT_EQ(gw_autorpt->ids_cntvars->rowcount(), 0);

    db_.exec("UPDATE EVENT SET EVENTDATE = '2012-06-20 01:00:00' WHERE EVENTKEY = 1;");
    platform::events::event_loop second_loop;
    watched_application second(second_loop, std::nullopt);
    EXPECT_EQ(second_loop.run(second), exit_delivered);
    EXPECT_EQ(archived(), 2u);
}

TEST_F(program_run, a_runtime_error_in_the_print_run_stops_the_program_without_a_job) {
    // The second discrepancy's counts differ by more than any number the program can hold:
    // working out its discrepant count fails while the job already holds the first report.
    prepare({{},
             {"90000000000000000000000000000000000000", "-90000000000000000000000000000000000000"},
             {}},
            db_.database_section());
    platform::events::event_loop loop;
    watched_application app(loop, std::nullopt);
    EXPECT_EQ(loop.run(app), exit_runtime_error);

    EXPECT_FALSE(sqlca.connected());
    EXPECT_EQ(archived(), 0u) << "the open job is cancelled, never delivered";
    // The error left the open step at once: the application's own step after it never ran,
    // and the print loop stopped at the second discrepancy.
    EXPECT_FALSE(app.open_after_queue.has_value());
    ASSERT_NE(gw_autorpt, nullptr);
    ASSERT_NE(gw_autorpt->ids_detail, nullptr);
    ASSERT_EQ(gw_autorpt->ids_detail->rowcount(), 1);
    EXPECT_EQ(gw_autorpt->ids_detail->getitemdecimal(1, "cdiscrepancyeventkey"),
              platform::decimal(2));
}

TEST_F(program_run, the_same_installation_runs_cleanly_without_the_faulty_counts) {
    // The control of the test above: its other discrepancies print and deliver.
    prepare({{}, {}, {}}, db_.database_section());
    platform::events::event_loop loop;
    watched_application app(loop, std::nullopt);
    EXPECT_EQ(loop.run(app), exit_delivered);
    EXPECT_EQ(archived(), 1u);
    EXPECT_EQ(gw_autorpt->ids_detail->getitemdecimal(1, "cdiscrepancyeventkey"),
              platform::decimal(3));
}

TEST_F(program_run, a_runtime_error_before_printing_stops_the_program_before_the_print_run) {
    prepare({{}}, db_.database_section());
    platform::events::event_loop loop;
    application_with_failing_retrieval app(loop);
    EXPECT_EQ(loop.run(app), exit_runtime_error);

    EXPECT_FALSE(sqlca.connected());
    ASSERT_NE(gw_autorpt, nullptr);
    EXPECT_EQ(gw_autorpt->title, "Discrepancy Auto Report") << "the steps before it ran";
    // The print run would have printed at least the blank report.
    EXPECT_EQ(archived(), 0u);
}

} // namespace
