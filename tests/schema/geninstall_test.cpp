/*
 * Runs the installation generator end to end and checks its output. The same seed must give
 * identical tables, while another seed must change the drawn ones. Bad arguments must be refused
 * with status 2, a message that names the problem, and no file, and each option must shape the
 * database as stated. One installation is built per suite (seed 42, frozen clock). It is checked
 * against the column-kind contract, against reference rules, and against the report statements
 * from report_queries.hpp, both for the rows they find and for their query plans. Statements with
 * :name parameters are bound from a map of names to cells.
 */
#include "tests/schema/contract.hpp"
#include "tests/schema/generator_run.hpp"
#include "tests/schema/report_queries.hpp"
#include "tests/schema/test_db.hpp"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace schema_test {
namespace {

namespace fs = std::filesystem;

// A digest of every table's rows (and of the schema itself), by table name.
std::map<std::string, std::uint64_t> table_digests(const fs::path& file) {
    // The "(schema)" entry hashes sqlite_master ordered by name, and each table's entry hashes its
    // rows in rowid order. Every byte is mixed in with xor and then multiplied by a fixed 64-bit
    // constant, starting from a fixed offset value.
    test_db db(file.string());
    std::map<std::string, std::uint64_t> digests;
    auto mix = [](std::uint64_t& h, const cell& c) {
        // Present values get a "v" prefix, NULL gets its own marker, and every cell ends with
        // 0x1f. As a result, NULL and the text "null" differ, and cells "ab","c" hash differently
        // from "a","bc".
        const std::string text = c ? "v" + *c : std::string("\x01null");
        for (unsigned char ch : text + '\x1f') {
            h = (h ^ ch) * 0x100000001B3ULL;
        }
    };
    std::uint64_t schema = 0xCBF29CE484222325ULL;
    for (const auto& r : db.query("SELECT type, name, sql FROM sqlite_master ORDER BY name")) {
        for (const auto& c : r) {
            mix(schema, c);
        }
    }
    digests["(schema)"] = schema;
    for (const auto& t : db.query("SELECT name FROM sqlite_master WHERE type = 'table'")) {
        std::uint64_t h = 0xCBF29CE484222325ULL;
        for (const auto& r :
             db.query("SELECT typeof(rowid), * FROM " + *t[0] + " ORDER BY rowid")) {
            for (const auto& c : r) {
                mix(h, c);
            }
        }
        digests[*t[0]] = h;
    }
    return digests;
}

// The three runs differ only in output name and seed. The first two must agree on every table and
// on the schema, and the third must differ in the five tables with drawn values. More than 15
// tables are required, so that the comparison is not vacuous.
TEST(GeneratorDeterminism, SameArgumentsGiveTheSameTablesAndAnotherSeedDoesNot) {
    scratch_dir dir("sc_determinism_");
    auto generate = [&](const std::string& name, const std::string& seed) {
        const auto out = dir.path() / name;
        const auto run =
            run_generator({"--out", out.string(), "--seed", seed, "--events", "5000", "--days", "7",
                           "--clock", "2026-03-15 09:30:00", "--unresolved", "4", "--stale", "2"},
                          dir.path());
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void and this lambda returns the digests.
        EXPECT_EQ(run.status, 0) << run.err;
        return table_digests(out);
    };
    const auto first = generate("first.db", "5");
    const auto again = generate("again.db", "5");
    const auto other = generate("other.db", "6");
    ASSERT_GT(first.size(), 15U);
    EXPECT_EQ(first, again);
    for (const char* table : {"EVENT", "DSCRPLOG", "SUPPLYPO", "USERS", "VISIT"}) {
        SCOPED_TRACE(table);
        ASSERT_TRUE(first.count(table));
        EXPECT_NE(first.at(table), other.at(table));
    }
    // The tables that hold no drawn values do not change with the seed.
    EXPECT_EQ(first.at("STATUS"), other.at("STATUS"));
    EXPECT_EQ(first.at("(schema)"), other.at("(schema)"));
}

struct refusal_case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
};

// Makes gtest print a parameter by its case name instead of as raw bytes.
void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

class GeneratorRefuses : public ::testing::TestWithParam<refusal_case> {};

TEST_P(GeneratorRefuses, WithAClearMessageAndNoFile) {
    scratch_dir dir("sc_refusal_");
    const auto out = dir.path() / "refused.db";
    // "OUT" stands in for the output path, because the scratch directory is only created per test,
    // after the parameter table is built.
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args) {
        if (a == "OUT") {
            a = out.string();
        }
    }
    const auto run = run_generator(args, dir.path());
    EXPECT_EQ(run.status, 2);
    // The message must contain the fragment for that case, and standard output must stay empty.
    // Neither the output nor the name with ".partial" appended may exist afterwards.
    EXPECT_NE(run.err.find(GetParam().says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".partial"));
}

// Test names come from each case's name, so names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    BadArguments, GeneratorRefuses,
    ::testing::Values(
        refusal_case{"no_output", {"--events", "10"}, "--out"},
        refusal_case{"events_not_a_number", {"--out", "OUT", "--events", "12x"}, "--events"},
        refusal_case{"events_too_many", {"--out", "OUT", "--events", "1000000001"}, "--events"},
        refusal_case{"negative_days", {"--out", "OUT", "--days", "-1"}, "--days"},
        refusal_case{"zero_days", {"--out", "OUT", "--days", "0"}, "--days"},
        refusal_case{"day_that_does_not_exist",
                     {"--out", "OUT", "--clock", "2026-02-30 10:00:00"},
                     "--clock"},
        refusal_case{"clock_without_time", {"--out", "OUT", "--clock", "2026-03-15"}, "--clock"},
        refusal_case{
            "hour_out_of_range", {"--out", "OUT", "--clock", "2026-03-15 24:00:00"}, "--clock"},
        refusal_case{"unknown_option", {"--out", "OUT", "--colour", "red"}, "unknown option"},
        refusal_case{"value_missing", {"--out", "OUT", "--seed"}, "needs a value"},
        refusal_case{"unresolved_beyond_the_last_day",
                     {"--out", "OUT", "--events", "300", "--days", "30", "--unresolved", "10"},
                     "last 24 hours"},
        refusal_case{"stale_beyond_the_older_events",
                     {"--out", "OUT", "--events", "100", "--unresolved", "0", "--stale", "60"},
                     "older than 24 hours"},
        refusal_case{"resolutions_do_not_fit",
                     {"--out", "OUT", "--events", "100", "--unresolved", "0", "--resolved", "40"},
                     "more than half"},
        refusal_case{"events_before_1900",
                     {"--out", "OUT", "--clock", "1900-01-05 00:00:00", "--days", "30"},
                     "1900"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(GeneratorCommandLine, KeepsAnExistingFileUnlessForced) {
    scratch_dir dir("sc_force_");
    const auto out = dir.path() / "installation.db";
    // The temporary stream is closed at the end of this statement, so "precious" is on disk before
    // the generator runs.
    std::ofstream(out) << "precious";
    const std::vector<std::string> args{"--out",  out.string(), "--events",     "3000",
                                        "--days", "3",          "--unresolved", "2"};
    const auto refused = run_generator(args, dir.path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("exists"), std::string::npos) << refused.err;
    // Without --force, an existing file is refused with status 2, a message mentioning "exists",
    // and its content untouched. With --force, it is replaced by a full database.
    EXPECT_EQ(slurp(out), "precious");

    auto forced_args = args;
    forced_args.push_back("--force");
    const auto forced = run_generator(forced_args, dir.path());
    ASSERT_EQ(forced.status, 0) << forced.err;
    test_db db(out.string());
    EXPECT_EQ(db.count("SELECT count(*) FROM EVENT"), 3000);
}

TEST(GeneratorCommandLine, HelpNamesEveryOption) {
    scratch_dir dir("sc_help_");
    const auto run = run_generator({"--help"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // Every option must appear somewhere in the help text on standard output, with nothing written
    // to standard error.
    for (const char* option : {"--out", "--force", "--seed", "--events", "--days", "--clock",
                               "--freeze-clock", "--unresolved", "--resolved", "--stale",
                               "--cabinets", "--report-days", "--dbversion", "--verbose"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
}

TEST(GeneratorCommandLine, PrintsNothingOnSuccessUnlessVerbose) {
    scratch_dir dir("sc_quiet_");
    const auto quiet_out = dir.path() / "quiet.db";
    const auto quiet =
        run_generator({"--out", quiet_out.string(), "--events", "2000", "--days", "2"}, dir.path());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
    EXPECT_TRUE(fs::exists(quiet_out));
    EXPECT_FALSE(fs::exists(quiet_out.string() + ".partial"));

    const auto loud_out = dir.path() / "loud.db";
    const auto loud = run_generator(
        {"--out", loud_out.string(), "--events", "2000", "--days", "2", "--verbose"}, dir.path());
    EXPECT_EQ(loud.status, 0);
    // A quiet success writes nothing to either stream and leaves no ".partial" file. With
    // --verbose, standard output reports the number of events.
    EXPECT_NE(loud.out.find("2000 events"), std::string::npos) << loud.out;
}

// Each option that shapes the installation, with the query that shows its effect.
TEST(GeneratorCommandLine, ShapesTheInstallationAsTheOptionsSay) {
    struct option_case {
        const char* name;
        std::vector<std::string> args;
        const char* query;
        const char* expected;
    };
    // Every case starts from 4000 events over 1 day at 2026-03-15 09:30:00 with 2 unresolved, and
    // then appends its own options. With --days 3, events run from 03-12 09:30 to 03-15 09:30,
    // touching 4 calendar dates. The default of one resolution per thousand events gives 4 for
    // 4000. The look-back and version are stored untrimmed; trimming happens when the window
    // connects.
    const option_case cases[] = {
        {"facility look-back and version kept as given",
         {"--report-days", "-7", "--dbversion", " 4.1 "},
         "SELECT REPORTDATECRITERIA || '|' || DBVERSION FROM FACILITY WHERE FACILITYKEY = 1",
         "-7| 4.1 "},
        {"cabinets as given", {"--cabinets", "5"}, "SELECT count(*) FROM CABINET", "5"},
        {"cabinets follow the events of a day", {}, "SELECT count(*) FROM CABINET", "10"},
        {"events over the given days",
         {"--days", "3"},
         "SELECT count(DISTINCT substr(EVENTDATE, 1, 10)) FROM EVENT",
         "4"},
        {"resolved discrepancies as given",
         {"--resolved", "17"},
         "SELECT count(*) FROM DSCRPLOG WHERE RESOLUTIONFLAG = 'Y'",
         "17"},
        {"default resolved: one per thousand events",
         {},
         "SELECT count(*) FROM DSCRPLOG WHERE RESOLUTIONFLAG = 'Y'",
         "4"},
    };
    scratch_dir dir("sc_options_");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = dir.path() / ("options" + std::to_string(++n) + ".db");
        std::vector<std::string> args{
            "--out",   out.string(),          "--events",     "4000", "--days", "1",
            "--clock", "2026-03-15 09:30:00", "--unresolved", "2"};
        for (const auto& a : c.args) {
            // A later --days replaces the default one above.
            args.push_back(a);
        }
        const auto run = run_generator(args, dir.path());
        ASSERT_EQ(run.status, 0) << run.err;
        test_db db(out.string());
        EXPECT_EQ(db.scalar(c.query), c.expected);
    }
}

// Formats in local time as "YYYY-MM-DD HH:MM:SS", the same fixed width the database uses. The
// 20-byte buffer holds those 19 characters plus the terminating zero.
std::string local_time_text(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[20];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Without --clock the installation ends at the current local time, and without --freeze-clock
// its database clock keeps running.
TEST(GeneratorCommandLine, DefaultClockIsNowAndStaysLive) {
    scratch_dir dir("sc_live_");
    const auto out = dir.path() / "live.db";
    const std::string before = local_time_text(std::time(nullptr));
    const auto run = run_generator(
        {"--out", out.string(), "--events", "2000", "--days", "1", "--unresolved", "3"},
        dir.path());
    // One second is added because std::time has whole-second resolution, so a moment written late
    // in the current second still compares as not after this bound.
    const std::string after = local_time_text(std::time(nullptr) + 1);
    ASSERT_EQ(run.status, 0) << run.err;
    test_db db(out.string());
    // MAX and MIN over these texts give the latest and earliest moments, because the fixed-width
    // fields sort as text in time order.
    const std::string last_event = db.scalar("SELECT max(EVENTDATE) FROM EVENT");
    const std::string first_event = db.scalar("SELECT min(EVENTDATE) FROM EVENT");
    EXPECT_LE(last_event, after);
    // The span is 24 hours of wall-clock time; allow the hour a daylight-saving change moves.
    EXPECT_GE(first_event, local_time_text(std::time(nullptr) - 86400 - 3600 - 5));
    // The clock read after generation must lie between the moment before the run and the moment of
    // reading.
    const std::string clock = db.scalar(database_clock);
    EXPECT_GE(clock, before);
    EXPECT_LE(clock, local_time_text(std::time(nullptr) + 1));
}

// One installation shared by the content checks below.
constexpr const char* clock_text = "2026-03-15 09:30:00";
// day_before is 24 hours and span_start 30 days before clock_text, matching the --days 30 given
// below (February 2026 has 28 days). The full list should hold 7 + 3 + 25 = 35 discrepancies.
constexpr const char* day_before = "2026-03-14 09:30:00";
constexpr const char* span_start = "2026-02-13 09:30:00";
constexpr long long event_count = 20000;
constexpr long long unresolved_recent = 7;
constexpr long long unresolved_stale = 3;
constexpr long long resolved_count = 25;

class GeneratedInstallation : public ::testing::Test {
protected:
    // The generator runs once for the whole suite. The directory and result live in static
    // pointers from here until TearDownTestSuite, so every test reads the same file.
    static void SetUpTestSuite() {
        dir_ = new scratch_dir("sc_installation_");
        file_ = dir_->path() / "installation.db";
        run_ = new run_result(run_generator(
            {"--out", file_.string(), "--seed", "42", "--events", std::to_string(event_count),
             "--days", "30", "--cabinets", "12", "--clock", clock_text, "--freeze-clock",
             "--unresolved", std::to_string(unresolved_recent), "--stale",
             std::to_string(unresolved_stale), "--resolved", std::to_string(resolved_count)},
            dir_->path()));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete dir_;
    }
    void SetUp() override {
        // If generation failed, each test stops here and shows the generator's standard error,
        // instead of going on to misleading content checks.
        ASSERT_EQ(run_->status, 0) << run_->err;
        db_ = std::make_unique<test_db>(file_.string());
    }

    /// The listed discrepancies between two moments, as the report program retrieves them.
    std::vector<row> listed(const std::string& begin, const std::string& end) {
        // Binds the two moments to the list statement's dtt_begin and dtt_end parameters.
        return db_->query(discrepancy_list, {{"dtt_begin", begin}, {"dtt_end", end}});
    }

    static scratch_dir* dir_;
    static fs::path file_;
    static run_result* run_;
    std::unique_ptr<test_db> db_;
};

scratch_dir* GeneratedInstallation::dir_ = nullptr;
fs::path GeneratedInstallation::file_;
run_result* GeneratedInstallation::run_ = nullptr;

// Column 7 of the list is the resolution flag.
long long unresolved_in(const std::vector<row>& rows) {
    long long n = 0;
    for (const auto& r : rows) {
        // A NULL flag counts as unresolved, and any value at all counts as resolved.
        n += r[6] ? 0 : 1;
    }
    return n;
}

TEST_F(GeneratedInstallation, FreezesTheDatabaseClockAtTheGivenMoment) {
    EXPECT_EQ(db_->scalar(database_clock), clock_text);
}

TEST_F(GeneratedInstallation, WritesEveryDatetimeAsWellFormedText) {
    std::set<std::string> checked;
    for (const auto& c : db_->columns()) {
        if (kind_of(c.name) != column_kind::datetime) {
            continue;
        }
        SCOPED_TRACE(c.table + "." + c.name);
        checked.insert(c.table + "." + c.name);
        const std::string col = c.name;
        // A non-NULL value fails if it is not text, does not match the digit pattern, or changes
        // when passed through datetime(). That last check catches impossible moments such as a
        // 30th of February, which come back as another day or NULL. IS NOT keeps a NULL result
        // from passing.
        EXPECT_EQ(db_->count("SELECT count(*) FROM " + c.table + " WHERE " + col +
                             " IS NOT NULL AND (typeof(" + col + ") <> 'text' OR " + col +
                             " NOT GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                             "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' OR datetime(" +
                             col + ") IS NOT " + col + ")"),
                  0);
    }
    // These columns must have been found and checked, so the loop cannot pass by matching no
    // columns.
    for (const char* needed : {"EVENT.EVENTDATE", "EVENT.EVENTPOSTDATE", "VISIT.ADMITDATE"}) {
        EXPECT_TRUE(checked.count(needed)) << needed;
    }
}

TEST_F(GeneratedInstallation, StoresValuesOfTheKindTheContractNames) {
    long long fractional = 0;
    for (const auto& c : db_->columns()) {
        SCOPED_TRACE(c.table + "." + c.name);
        std::string allowed;
        // Quantities may be stored as integer or real, because a NUMERIC column keeps a value with
        // no fraction as an integer. Datetime columns fall under the text case.
        switch (kind_of(c.name)) {
        case column_kind::key_or_whole_number:
            allowed = "'integer'";
            break;
        case column_kind::quantity:
            allowed = "'integer', 'real'";
            break;
        default:
            allowed = "'text'";
        }
        EXPECT_EQ(db_->count("SELECT count(*) FROM " + c.table + " WHERE " + c.name +
                             " IS NOT NULL AND typeof(" + c.name + ") NOT IN (" + allowed + ")"),
                  0);
        if (kind_of(c.name) == column_kind::quantity && c.table == "EVENT") {
            fractional += db_->count("SELECT count(*) FROM EVENT WHERE " + c.name + " <> CAST(" +
                                     c.name + " AS INTEGER)");
        }
    }
    // At least one EVENT quantity holds a value that differs from its integer cast.
    EXPECT_GT(fractional, 0) << "some amounts are fractions of a unit";
}

TEST_F(GeneratedInstallation, PlacesEventsInTheSpanInKeyOrder) {
    EXPECT_EQ(db_->count("SELECT count(*) FROM EVENT"), event_count);
    // A row count equal to the largest key, with 20000 rows, means keys run from 1 to 20000
    // without gaps.
    EXPECT_EQ(db_->count("SELECT max(EVENTKEY) FROM EVENT"), event_count);
    EXPECT_GT(db_->scalar("SELECT min(EVENTDATE) FROM EVENT"), span_start);
    EXPECT_LE(db_->scalar("SELECT max(EVENTDATE) FROM EVENT"), clock_text);
    EXPECT_EQ(db_->count("SELECT count(*) FROM EVENT WHERE EVENTPOSTDATE < EVENTDATE OR "
                         "EVENTPOSTDATE > :clock",
                         {{"clock", clock_text}}),
              0);
    // Ordered by key, no event may be dated before the event just before it.
    EXPECT_EQ(db_->count("SELECT count(*) FROM (SELECT EVENTDATE, lag(EVENTDATE) OVER (ORDER BY "
                         "EVENTKEY) AS PREVIOUS FROM EVENT) WHERE EVENTDATE < PREVIOUS"),
              0);
    // Every day of the span has events, not only its ends.
    EXPECT_EQ(db_->count("SELECT count(DISTINCT substr(EVENTDATE, 1, 10)) FROM EVENT"), 31);
}

TEST_F(GeneratedInstallation, ListsEveryDiscrepancyOfTheSpan) {
    const auto all = listed(span_start, clock_text);
    const long long expected = unresolved_recent + unresolved_stale + resolved_count;
    // The list over the whole span, the flagged events and the DSCRPLOG rows must all come to 35,
    // with 10 of them unresolved.
    EXPECT_EQ(static_cast<long long>(all.size()), expected);
    EXPECT_EQ(db_->count("SELECT count(*) FROM EVENT WHERE DISCREPANCYFLAG = 'Y'"), expected);
    EXPECT_EQ(db_->count("SELECT count(*) FROM DSCRPLOG"), expected);
    EXPECT_EQ(unresolved_in(all), unresolved_recent + unresolved_stale);
}

TEST_F(GeneratedInstallation, PutsTheRequestedUnresolvedDiscrepanciesInTheLastDay) {
    // Splitting the span at day_before puts the 7 recent unresolved discrepancies in the last day
    // and the 3 stale ones before it.
    EXPECT_EQ(unresolved_in(listed(day_before, clock_text)), unresolved_recent);
    EXPECT_EQ(unresolved_in(listed(span_start, day_before)), unresolved_stale);
}

TEST_F(GeneratedInstallation, ResolvesWithALaterEventOnTheSamePosition) {
    EXPECT_EQ(db_->count("SELECT count(*) FROM DSCRPLOG WHERE RESOLUTIONFLAG = 'Y'"),
              resolved_count);
    // A resolution must be a later event, keyed higher and dated no earlier, on the same supply
    // position, by the log's user, with a status from the listed set and resolution text.
    EXPECT_EQ(db_->count(
                  "SELECT count(*) FROM DSCRPLOG L JOIN EVENT A ON A.EVENTKEY = "
                  "L.DISCREPANCYEVENTKEY JOIN EVENT B ON B.EVENTKEY = L.RESOLUTIONEVENTKEY WHERE "
                  "L.RESOLUTIONFLAG = 'Y' AND B.EVENTSTATUS IN (19, 29, 38, 39) AND B.EVENTKEY > "
                  "A.EVENTKEY AND B.EVENTDATE >= A.EVENTDATE AND B.SUPPLYPOSITIONKEY = "
                  "A.SUPPLYPOSITIONKEY AND B.USERKEY = L.USERKEY AND L.RESOLUTIONTEXT IS NOT NULL"),
              resolved_count);
    // Unresolved log rows still point at an existing event.
    EXPECT_EQ(db_->count("SELECT count(*) FROM DSCRPLOG WHERE RESOLUTIONFLAG IS NULL AND "
                         "RESOLUTIONEVENTKEY IN (SELECT EVENTKEY FROM EVENT)"),
              unresolved_recent + unresolved_stale);
    // A patient's discrepancy is charged or credited to the patient, others to the department.
    EXPECT_EQ(db_->count("SELECT count(*) FROM DSCRPLOG L JOIN EVENT A ON A.EVENTKEY = "
                         "L.DISCREPANCYEVENTKEY JOIN EVENT B ON B.EVENTKEY = L.RESOLUTIONEVENTKEY "
                         "WHERE L.RESOLUTIONFLAG = 'Y' AND (A.VISITKEY IS NULL) <> "
                         "(B.EVENTSTATUS IN (38, 39))"),
              0);
}

TEST_F(GeneratedInstallation, GivesDiscrepanciesAndOnlyThemCountsThatDisagree) {
    const std::string disagree =
        "(USERCOUNTREMAINING IS NOT SYSTEMCOUNTREMAINING OR USERDISPENSECOUNT IS NOT "
        "SYSTEMDISPENSECOUNT)";
    // IS NOT treats NULL against a value as a disagreement, so every discrepancy has counts that
    // differ or where one side is missing.
    EXPECT_EQ(
        db_->count("SELECT count(*) FROM EVENT WHERE DISCREPANCYFLAG = 'Y' AND NOT " + disagree),
        0);
    const std::string both_counted_and_differ =
        "(USERCOUNTREMAINING <> SYSTEMCOUNTREMAINING OR USERDISPENSECOUNT <> "
        "SYSTEMDISPENSECOUNT)";
    // Here <> yields NULL when either side is NULL. A non-discrepancy may therefore lack a count,
    // but never holds two different counts.
    EXPECT_EQ(db_->count("SELECT count(*) FROM EVENT WHERE DISCREPANCYFLAG = 'N' AND " +
                         both_counted_and_differ),
              0);
    // Non-discrepancies must carry user counts at all, so that the check above is not vacuous.
    EXPECT_GT(db_->count("SELECT count(*) FROM EVENT WHERE DISCREPANCYFLAG = 'N' AND "
                         "USERCOUNTREMAINING IS NOT NULL"),
              0);
}

TEST_F(GeneratedInstallation, FindsTheDetailAndCabinetOfEveryDiscrepancy) {
    const auto all = listed(span_start, clock_text);
    ASSERT_FALSE(all.empty());
    for (const auto& r : all) {
        // Column 6 of the list row is bound as l_cntvar_key. Column 25 of the detail row is bound
        // as spkey, and its cabinet row must have its first two columns filled.
        const std::string key = *r[5];
        SCOPED_TRACE("discrepancy " + key);
        const auto detail = db_->query(resolution_detail, {{"l_cntvar_key", key}});
        ASSERT_EQ(detail.size(), 1U);
        const cell position_key = detail[0][24];
        ASSERT_TRUE(position_key);
        const auto cabinet = db_->query(cabinet_of_position, {{"spkey", *position_key}});
        ASSERT_EQ(cabinet.size(), 1U);
        EXPECT_TRUE(cabinet[0][0] && cabinet[0][1]);
    }
}

// The five previous-access statements each serve one kind of storage position; a realistic
// installation gives each of them accesses to find before some discrepancy.
TEST_F(GeneratedInstallation, GivesEveryPreviousAccessStatementRowsToFind) {
    const auto all = listed(span_start, clock_text);
    std::map<std::string, long long> found;
    for (const auto& r : all) {
        const auto detail = db_->query(resolution_detail, {{"l_cntvar_key", *r[5]}});
        ASSERT_EQ(detail.size(), 1U);
        // Detail columns 22, 23, 25 and 26 fill the position parameters, and the list's first
        // column supplies adt_event. The end date is that day less 13 days at 00:00:00, so
        // 2026-03-15 09:30:00 gives 2026-03-02 00:00:00.
        const std::map<std::string, cell> keys{
            {"al_logpos", detail[0][22]},
            {"al_contkey", detail[0][21]},
            {"al_spkey", detail[0][24]},
            {"al_physpos", detail[0][25]},
            {"adt_event", r[0]},
            {"adt_end_date",
             db_->scalar("SELECT date(:d, '-13 days') || ' 00:00:00'", {{"d", r[0]}})}};
        for (const auto& s : previous_access) {
            found[s.name] += static_cast<long long>(db_->query(s.sql, keys).size());
        }
    }
    // Summed over every discrepancy, each statement must find at least one row.
    for (const auto& s : previous_access) {
        EXPECT_GT(found[s.name], 0) << s.name;
    }
}

TEST_F(GeneratedInstallation, PlansTheReportStatementsOnIndexes) {
    std::vector<std::pair<std::string, std::string>> statements{
        {"discrepancy list", discrepancy_list}, {"resolution detail", resolution_detail}};
    for (const auto& s : previous_access) {
        statements.emplace_back(s.name, s.sql);
    }
    // The values are sample bindings only, so that each statement can be planned with all its
    // parameters bound.
    const std::map<std::string, cell> keys{
        {"dtt_begin", day_before},    {"dtt_end", clock_text}, {"adt_event", clock_text},
        {"adt_end_date", day_before}, {"al_contkey", "2"},     {"al_logpos", "3"},
        {"al_physpos", "103"},        {"al_spkey", "5"},       {"l_cntvar_key", "5"}};
    for (const auto& [name, sql] : statements) {
        SCOPED_TRACE(name);
        const auto plan = db_->plan(sql, keys);
        ASSERT_FALSE(plan.empty());
        for (const auto& step : plan) {
            // rfind at 0 tests for a prefix. A step starting with SCAN is a full scan of a table,
            // which no statement may need.
            EXPECT_EQ(step.rfind("SCAN", 0), std::string::npos) << step;
        }
    }
    bool event_by_index = false;
    for (const auto& step : db_->plan(discrepancy_list, keys)) {
        // The list statement must also reach its EVENT_A alias through an index, covering or not.
        event_by_index |= step.rfind("SEARCH EVENT_A USING INDEX", 0) == 0 ||
                          step.rfind("SEARCH EVENT_A USING COVERING INDEX", 0) == 0;
    }
    EXPECT_TRUE(event_by_index);
}

// Each check counts the rows that break one rule; all of them must be zero.
TEST_F(GeneratedInstallation, KeepsEveryReferenceResolvable) {
    // NOT IN with a NULL left side yields NULL, not true, so a missing reference passes. For
    // example, a removal without a visit satisfies "event visit". Rules that join use IS NOT, so a
    // missing joined row counts as a break.
    const std::pair<const char*, const char*> rules[] = {
        {"event user",
         "SELECT count(*) FROM EVENT WHERE USERKEY NOT IN (SELECT USERKEY FROM USERS)"},
        {"event status", "SELECT count(*) FROM EVENT WHERE EVENTSTATUS NOT IN (SELECT STATUSKEY "
                         "FROM STATUS)"},
        {"event supply", "SELECT count(*) FROM EVENT WHERE SUPPLYKEY NOT IN (SELECT SUPPLYKEY FROM "
                         "SUPPLY)"},
        {"event supply position", "SELECT count(*) FROM EVENT E LEFT JOIN SUPPLYPO P ON "
                                  "P.SUPPLYPOSITIONKEY = E.SUPPLYPOSITIONKEY WHERE "
                                  "E.SUPPLYPOSITIONKEY IS NOT NULL AND (P.SUPPLYPOSITIONKEY IS "
                                  "NULL OR P.SUPPLYKEY IS NOT E.SUPPLYKEY)"},
        {"event physical position", "SELECT count(*) FROM EVENT WHERE PHYSICALPOSITIONKEY NOT IN "
                                    "(SELECT PHYSICALPOSITIONKEY FROM PHYSICALPOSITION)"},
        {"event position pairs",
         "SELECT count(*) FROM EVENT E JOIN SUPPLYPO P ON P.SUPPLYPOSITIONKEY = "
         "E.SUPPLYPOSITIONKEY LEFT JOIN PHYSICALPOSITION PP ON PP.PHYSICALPOSITIONKEY = "
         "E.PHYSICALPOSITIONKEY WHERE E.PHYSICALPOSITIONKEY IS NOT NULL AND (PP.CONTROLLERKEY "
         "IS NOT P.CONTROLLERKEY OR PP.PHYSICALPOSITION IS NOT P.PHYSICALPOSITION)"},
        {"event visit", "SELECT count(*) FROM EVENT WHERE VISITKEY NOT IN (SELECT VISITKEY FROM "
                        "VISIT)"},
        {"position controller and cabinet",
         "SELECT count(*) FROM SUPPLYPO P LEFT JOIN CTRLR C ON C.CONTROLLERKEY = P.CONTROLLERKEY "
         "WHERE C.CABINETKEY IS NULL OR C.CABINETKEY <> P.CABINETKEY OR P.SUPPLYKEY NOT IN "
         "(SELECT SUPPLYKEY FROM SUPPLY)"},
        {"physical position controller", "SELECT count(*) FROM PHYSICALPOSITION WHERE "
                                         "CONTROLLERKEY NOT IN (SELECT CONTROLLERKEY FROM CTRLR)"},
        {"controller terminal and cabinet",
         "SELECT count(*) FROM CTRLR WHERE DTKEY NOT IN (SELECT DTKEY FROM DT) OR CABINETKEY NOT "
         "IN (SELECT CABINETKEY FROM CABINET)"},
        {"cabinet location", "SELECT count(*) FROM CABINET WHERE LOCATIONKEY NOT IN (SELECT "
                             "LOCATIONKEY FROM LOCATION)"},
        {"visit patient and location",
         "SELECT count(*) FROM VISIT WHERE PATIENTKEY NOT IN (SELECT PATIENTKEY FROM PATIENT) OR "
         "LOCATIONKEY NOT IN (SELECT LOCATIONKEY FROM LOCATION)"},
        {"supply class", "SELECT count(*) FROM SUPPLY WHERE CUSTOMERDEFINEDCLASSKEY NOT IN "
                         "(SELECT CUSTOMERDEFINEDCLASSKEY FROM CUSTOMERDEFINEDCLASS)"},
        {"lidded pockets beside drawers of type 7 or 8",
         "SELECT count(*) FROM CTRLR B WHERE B.CONTROLLERTYPEKEY = 9 AND NOT EXISTS (SELECT 1 "
         "FROM CTRLR A WHERE A.CONTROLLERTYPEKEY IN (7, 8) AND A.DTKEY = B.DTKEY AND "
         "A.CABINETKEY = B.CABINETKEY)"},
    };
    for (const auto& [name, sql] : rules) {
        SCOPED_TRACE(name);
        EXPECT_EQ(db_->count(sql), 0);
    }
}

// Each check counts rows of one kind the reports treat differently; all must be present.
TEST_F(GeneratedInstallation, HoldsEveryKindOfRowTheReportsDistinguish) {
    const std::pair<const char*, const char*> kinds[] = {
        {"a terminal serving two cabinets",
         "SELECT count(*) FROM (SELECT DTKEY FROM CTRLR GROUP BY DTKEY HAVING count(DISTINCT "
         "CABINETKEY) > 1)"},
        {"a type 7 or 8 without lidded pockets",
         "SELECT count(*) FROM CTRLR A WHERE A.CONTROLLERTYPEKEY IN (7, 8) AND NOT EXISTS (SELECT "
         "1 FROM CTRLR B WHERE B.CONTROLLERTYPEKEY = 9 AND B.CABINETKEY = A.CABINETKEY)"},
        {"a numeric supply size", "SELECT count(*) FROM SUPPLY WHERE SUPPLYSIZE GLOB '[0-9]*'"},
        {"a worded supply size", "SELECT count(*) FROM SUPPLY WHERE SUPPLYSIZE GLOB '[a-z]*'"},
        {"a supply without size", "SELECT count(*) FROM SUPPLY WHERE SUPPLYSIZE IS NULL"},
        {"a supply without units", "SELECT count(*) FROM SUPPLY WHERE SUPPLYSIZEUNITS IS NULL"},
        {"a supply without class",
         "SELECT count(*) FROM SUPPLY WHERE CUSTOMERDEFINEDCLASSKEY IS NULL"},
        {"a supply with class",
         "SELECT count(*) FROM SUPPLY WHERE CUSTOMERDEFINEDCLASSKEY IS NOT NULL"},
        {"a supply without schedule", "SELECT count(*) FROM SUPPLY WHERE DEACLASS IS NULL"},
        {"a supply without trade name",
         "SELECT count(*) FROM SUPPLY WHERE SUPPLYTRADENAME IS NULL"},
        {"a pocket access without supply position on lidded pockets",
         "SELECT count(*) FROM EVENT E JOIN PHYSICALPOSITION P ON P.PHYSICALPOSITIONKEY = "
         "E.PHYSICALPOSITIONKEY JOIN CTRLR C ON C.CONTROLLERKEY = P.CONTROLLERKEY WHERE "
         "E.EVENTSTATUS = 37 AND E.SUPPLYPOSITIONKEY IS NULL AND C.CONTROLLERTYPEKEY = 9"},
        {"a pocket access without supply position in drawers",
         "SELECT count(*) FROM EVENT E JOIN PHYSICALPOSITION P ON P.PHYSICALPOSITIONKEY = "
         "E.PHYSICALPOSITIONKEY JOIN CTRLR C ON C.CONTROLLERKEY = P.CONTROLLERKEY WHERE "
         "E.EVENTSTATUS = 37 AND E.SUPPLYPOSITIONKEY IS NULL AND C.CONTROLLERTYPEKEY IN (1, 7, "
         "8)"},
        {"a removal with a visit",
         "SELECT count(*) FROM EVENT WHERE EVENTSTATUS = 18 AND VISITKEY IS NOT NULL"},
        {"a removal without a visit",
         "SELECT count(*) FROM EVENT WHERE EVENTSTATUS = 18 AND VISITKEY IS NULL"},
        {"a negative amount", "SELECT count(*) FROM EVENT WHERE QUANTITY < 0"},
        {"a supply position without description",
         "SELECT count(*) FROM SUPPLYPO WHERE SPDESCRIPTION IS NULL"},
        {"a visit without location", "SELECT count(*) FROM VISIT WHERE LOCATIONKEY IS NULL"},
        {"a visit without bed", "SELECT count(*) FROM VISIT WHERE BEDNUMBER IS NULL"},
        {"a patient without first name",
         "SELECT count(*) FROM PATIENT WHERE PATIENTFIRSTNAME IS NULL"},
        {"a patient without id number",
         "SELECT count(*) FROM PATIENT WHERE PATIENTIDNUMBER IS NULL"},
        {"a name with an apostrophe",
         "SELECT count(*) FROM PATIENT WHERE PATIENTLASTNAME LIKE '%''%'"},
    };
    for (const auto& [name, sql] : kinds) {
        SCOPED_TRACE(name);
        // Every kind must occur at least once.
        EXPECT_GT(db_->count(sql), 0);
    }

    std::set<std::string> types;
    for (const auto& r : db_->query("SELECT DISTINCT CONTROLLERTYPEKEY FROM CTRLR")) {
        types.insert(*r[0]);
    }
    // The controller types must be exactly these six, no more and no fewer.
    EXPECT_EQ(types, (std::set<std::string>{"1", "7", "8", "9", "11", "255"}));

    std::set<std::string> schedules;
    for (const auto& r : db_->query("SELECT DISTINCT DEACLASS FROM SUPPLY")) {
        // A NULL schedule is collected as "null", so that its presence can be compared in the set.
        schedules.insert(r[0].value_or("null"));
    }
    EXPECT_EQ(schedules, (std::set<std::string>{"1", "2", "3", "4", "5", "6", "37", "38", "null"}));
}

TEST_F(GeneratedInstallation, DescribesEveryStatusTheReportsUse) {
    const int needed[] = {34, 33, 18, 15, 13,  22,  16,  14,  12,  47, 37, 72, 73, 92,
                          93, 94, 95, 96, 102, 105, 107, 113, 122, 19, 29, 38, 39};
    for (int key : needed) {
        SCOPED_TRACE(key);
        // Each status key must have exactly one row whose description is not blank once trimmed.
        EXPECT_EQ(db_->count("SELECT count(*) FROM STATUS WHERE STATUSKEY = :k AND "
                             "length(trim(STATUSDESCRIPTION)) > 0",
                             {{"k", std::to_string(key)}}),
                  1);
    }
    // The facility statement must return exactly one row, holding "1" and "4.2".
    EXPECT_EQ(db_->query(facility), (std::vector<row>{{cell("1"), cell("4.2")}}));
}

} // namespace
} // namespace schema_test
