// Runs the built verstamp as a user would, under a private host name and resolver, against
// a fresh MariaDB database per case, and checks its whole standard output, its exit status and
// the NODE and APPLICATION rows it leaves.

#include "tests/verstamp/stamp_database.hpp"
#include "tests/verstamp/tool_run.hpp"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace verstamp_test {
namespace {

// --- expected standard output --------------------------------------------------------------

/// One part of an expected output: text that must appear as it is, or a pattern for the
/// driver's own wording, which the tool passes through but does not choose.
struct Piece {
    // Tells expect_output whether `text` goes into the regex as it is (true) or is escaped so that
    // it matches only itself (false).
    bool is_pattern = false;
    // Literal text or regex source; either kind may hold {dsn}, which expect_output replaces with
    // the case's database name before building the regex.
    std::string text;
    // What a failure message prints for this piece, so that a pattern such as [^\n]* reads as ...
    // for the person comparing the outputs.
    std::string shown;
};
using Expected = std::vector<Piece>;

// Joins expected outputs in order; `a` is taken by value, so it can be extended and returned while
// the caller's operand stays as it was.
Expected operator+(Expected a, const Expected& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Expected lit(std::string text) {
    // A literal prints as itself, so its shown form equals its matched text.
    return {Piece{false, text, text}};
}

/// One diagnostics line with an exact state and native code and a message containing
/// `fragment`.
Expected diag(const std::string& state, const std::string& code, const std::string& fragment) {
    // The head must match exactly. After it, the line may hold any driver wording before
    // `fragment` and any tail after it. Because [^\n]* cannot cross a newline, each diag matches
    // exactly one line. For example, diag("IM002", "0", "Data source name not found") accepts one
    // line that starts with that head and contains the fragment.
    const std::string head = "SQLSTATE: " + state + " CODE: " + code + " MSG: ";
    return lit(head) + Expected{Piece{true, "[^\n]*", "..."}} + lit(fragment) +
           Expected{Piece{true, "[^\n]*\n", "...\n"}};
}

// Must equal the tool's usage text byte for byte, because RefusedArguments compares it with
// EXPECT_EQ rather than a pattern; the doubled backslash is a single backslash in the output.
const std::string usage_text = "\nERROR - Invalid\\missing arguments !\n\n"
                               "\nCommand syntax:\n\n"
                               "    verstamp dsn key ver\n\n"
                               "       where dsn = ODBC data source\n"
                               "             key = application type key\n"
                               "             ver = software version\n\n"
                               "    example: verstamp ZORV_ORA73 10 3.5\n";

Expected parameters(const std::string& host, const std::string& ip, const std::string& dsn,
                    const std::string& appl, const std::string& ver) {
    // The labels are right-aligned on the colon, and the block ends in a blank line before
    // whatever the tool prints next.
    return lit("\nUpdate parameters:\n  host:  " + host + "\n    IP:  " + ip + "\n   dsn:  " + dsn +
               "\n  appl:  " + appl + "\n   ver:  " + ver + "\n\n");
}

// The defaults match the {dsn} 10 3.5 arguments that most StampCase runs pass. The host shows as
// PHARM-01 because the tool prints the name after upper-casing it, while the sandbox's host name
// is pharm-01.
Expected pharm_parameters(const std::string& appl = "10", const std::string& ver = "3.5") {
    return parameters("PHARM-01", pharm_address, "{dsn}", appl, ver);
}

// The leading newline follows the blank line that ends the parameter block.
const Expected updated = lit("\nVersion information successfully updated\n");

// `sql` is the statement as the tool displays it: each bound value is written as a quoted literal
// in place of its marker, with any quote doubled.
Expected failed_statement(const std::string& sql) {
    return lit("Error executing SQL statement\nSQL: " + sql + "\n");
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    // Each search resumes after the inserted text, so text in `to` is never searched again. For
    // example, replace_all("{dsn}-{dsn}", "{dsn}", "db1") replaces at 0, resumes at 3, finds the
    // next match at 4, gives "db1-db1" and then stops at npos.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}

std::string regex_escaped(const std::string& text) {
    // Each of these characters gets a backslash before it, so a literal piece cannot be read as
    // regex syntax; for example, 3.5 becomes 3\.5 and a statement's ( becomes \(.
    static const std::string special = R"(\^$.|?*+()[]{}/)";
    std::string escaped;
    for (char c : text) {
        if (special.find(c) != std::string::npos) {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

// Builds one regex from all the pieces and requires the whole output to match it, since
// regex_match is anchored at both ends; missing or extra text anywhere fails. {dsn} is replaced
// before escaping, so a database name is always matched literally.
void expect_output(const std::string& actual, const Expected& expected, const std::string& dsn) {
    std::string pattern;
    std::string shown;
    for (const Piece& piece : expected) {
        const std::string text = replace_all(piece.text, "{dsn}", dsn);
        pattern += piece.is_pattern ? text : regex_escaped(text);
        shown += replace_all(piece.shown, "{dsn}", dsn);
    }
    // On a mismatch, prints the actual output and then the readable expected form built from the
    // shown fields.
    EXPECT_TRUE(std::regex_match(actual, std::regex(pattern))) << "standard output:\n"
                                                               << actual << "\nexpected:\n"
                                                               << shown;
}

// Works on its own copy of `args`, so the StampCase arguments shared by every run keep their {dsn}
// placeholders.
std::vector<std::string> with_dsn(std::vector<std::string> args, const std::string& dsn) {
    for (std::string& arg : args) {
        arg = replace_all(arg, "{dsn}", dsn);
    }
    return args;
}

// --- environment ---------------------------------------------------------------------------

std::optional<std::string> admin_connection() {
    // Connection text for the administrative MariaDB session; when it is unset or empty, no server
    // is available to the database cases.
    const char* value = std::getenv("CNTVAR_TEST_MARIADB");
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// Only the exact value 1 turns a missing server from a skipped case into a failed one.
bool servers_required() {
    const char* value = std::getenv("CNTVAR_TEST_REQUIRE_SERVERS");
    return value != nullptr && std::string(value) == "1";
}

/// A folder with an empty ODBC configuration, for runs that must not reach any database.
class EmptyOdbcConfig {
public:
    // mkdtemp fills in the trailing XXXXXX of a writable template in place, so pattern.data() is
    // passed and the completed text becomes the folder's path.
    EmptyOdbcConfig() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vs_noodbc.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        dir_ = pattern;
    }
    // Removes the folder with everything in it; errors are kept in `ignored`, so the destructor
    // does not throw.
    ~EmptyOdbcConfig() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    // Not copyable, so no two objects remove the same folder.
    EmptyOdbcConfig(const EmptyOdbcConfig&) = delete;
    EmptyOdbcConfig& operator=(const EmptyOdbcConfig&) = delete;
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

// --- arguments refused before anything else happens -----------------------------------------

struct RefusedCase {
    // Used as the test name's suffix by the name generator below, so it must be a valid gtest name
    // made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;
};

// Lets gtest show the case by its name rather than as raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedArguments : public testing::TestWithParam<RefusedCase> {};

// The host name has no address in the sandbox: had the tool looked it up, or gone on to the
// database, it would have printed something other than the usage text.
TEST_P(RefusedArguments, PrintUsageAndTouchNothing) {
    const HostSandbox sandbox;
    const EmptyOdbcConfig odbc;
    // The empty ODBC folder means that no data source could be found, even if an argument check
    // let the run through.
    const ToolRun run = sandbox.run(lost_host, GetParam().args, odbc.dir());
    EXPECT_EQ(run.out, usage_text);
    EXPECT_EQ(run.err, "");
    // The tool returns -1 from main; the shell sees its low eight bits, 255.
    EXPECT_EQ(run.status, 255);
}

// Each case must fail an argument check before any host lookup. The cases are: fewer than three
// arguments; a 33-character data source (one over the 32 accepted below); a 50-character version
// (one over 49); keys one past the 32-bit range on either side, 2147483648 and -2147483649; and a
// key far beyond 64 bits, which must be refused rather than wrap.
INSTANTIATE_TEST_SUITE_P(
    Verstamp, RefusedArguments,
    testing::Values(RefusedCase{"no_arguments", {}}, RefusedCase{"one_argument", {"dsn"}},
                    RefusedCase{"two_arguments", {"dsn", "10"}},
                    RefusedCase{"data_source_of_33_characters",
                                {std::string(33, 'd'), "10", "3.5"}},
                    RefusedCase{"version_of_50_characters", {"dsn", "10", std::string(50, 'v')}},
                    RefusedCase{"key_above_32_bits", {"dsn", "2147483648", "3.5"}},
                    RefusedCase{"key_below_32_bits", {"dsn", "-2147483649", "3.5"}},
                    RefusedCase{"key_beyond_64_bits", {"dsn", "99999999999999999999999", "3.5"}}),
    [](const testing::TestParamInfo<RefusedCase>& run) { return run.param.name; });

// A data source name as long as the driver manager allows is handed on, not refused.
TEST(Verstamp, DataSourceOf32CharactersReachesTheDriverManager) {
    const HostSandbox sandbox;
    const EmptyOdbcConfig odbc;
    // At 32 characters the name passes the argument checks and pharm-01 resolves, so the run fails
    // only at SQLConnect, which cannot find the source in an empty configuration.
    const std::string dsn(32, 'd');
    const ToolRun run = sandbox.run(pharm_host, {dsn, "10", "3.5"}, odbc.dir());
    // The real name is passed to parameters, so the expected output holds no {dsn} placeholder to
    // replace.
    expect_output(run.out,
                  parameters("PHARM-01", pharm_address, dsn, "10", "3.5") +
                      lit("Error calling SQLConnect. Error code: -1\n") +
                      diag("IM002", "0", "Data source name not found"),
                  dsn);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 255);
}

// --- runs against a database ----------------------------------------------------------------

class VerstampDatabase : public testing::Test {
protected:
    // Runs before each database case. Without a connection, the case is skipped, or failed when
    // servers are required. Both FAIL and GTEST_SKIP return from SetUp, and the test body then
    // does not run.
    void SetUp() override {
        connection_ = admin_connection();
        if (!connection_) {
            if (servers_required()) {
                FAIL() << "CNTVAR_TEST_MARIADB is not set";
            }
            GTEST_SKIP() << "CNTVAR_TEST_MARIADB is not set; start scripts/test-servers/mariadb";
        }
    }

    // Set in SetUp; test bodies dereference it and are only reached when it holds a value.
    std::optional<std::string> connection_;
    // Built with the fixture, before SetUp runs, so a sandbox exists even for a case that is then
    // skipped; its constructor throws if its folder cannot be made.
    HostSandbox sandbox_;
};

// Both row queries order by key, so comparing them with the expected vectors does not depend on
// the order the server returns rows.
const char* const node_rows = "SELECT NODEKEY, NODENAME, DEPARTMENTKEY, IPADDRESS FROM NODE "
                              "ORDER BY NODEKEY";
const char* const application_rows =
    "SELECT APPLICATIONKEY, NODEKEY, APPTYPEKEY, APPLICATIONNAME, VERSIONNUMBER, SESSIONID "
    "FROM APPLICATION ORDER BY APPLICATIONKEY";

const std::string report_server = "INSERT INTO APPTYPE VALUES (10, 'Report Server')";
const std::string cabinet_server = "INSERT INTO APPTYPE VALUES (20, 'Cabinet Server')";
const std::string filtered_department = "INSERT INTO DEPARTMENT VALUES (2, 'ANALGESICS')";
const std::string open_department = "INSERT INTO DEPARTMENT VALUES (3, NULL)";
const std::string known_node = "INSERT INTO NODE VALUES (42, 'PHARM-01', 9, '10.1.1.1')";
const std::string other_node = "INSERT INTO NODE VALUES (43, 'PHARM-02', 9, '10.1.1.2')";
// Application 7 has session id 33 and a name unlike a generated one; of its fields, only the
// version may change.
const std::string known_application =
    "INSERT INTO APPLICATION VALUES (7, 42, 10, 'KEEPNAME', '1.0', 33)";
// Rows 8 and 9 each share only the node or only the type with the tool's target, so they must keep
// version 1.0.
const std::string other_type_application =
    "INSERT INTO APPLICATION VALUES (8, 42, 20, 'OTHERTYPE', '1.0', NULL)";
const std::string other_node_application =
    "INSERT INTO APPLICATION VALUES (9, 43, 10, 'OTHERNODE', '1.0', NULL)";

// Expected new node: key 100, department 3 from open_department, and the sandbox's address for
// pharm-01; rows are written as fields joined by |.
const std::string new_pharm_node = "100|PHARM-01|3|127.0.0.7";
// The name is the host plus the type description, cut to 16 characters: PHARM-01 (8 characters)
// plus Report Server gives PHARM-01Report S. The session id is null.
const std::string new_pharm_application = "500|100|10|PHARM-01Report S|3.5|null";

// The defaults describe the common run: host pharm-01, arguments {dsn} 10 3.5, full rights and
// status 0. A case whose row lists are left empty expects no NODE or APPLICATION rows at all
// afterwards.
struct StampCase {
    const char* name;
    std::vector<std::string> seed;
    std::string host = pharm_host;
    std::vector<std::string> args = {"{dsn}", "10", "3.5"};
    // Rights for the log-on the tool uses; the cases below write {db} where a grant names the
    // case's database, and an empty list makes the log-on fail.
    std::vector<std::string> grants = full_rights;
    Expected out;
    // The status as the shell sees it, so the tool's -1 appears as 255.
    int status = 0;
    std::vector<std::string> nodes = {};
    std::vector<std::string> applications = {};
};

void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}

class StampRuns : public VerstampDatabase, public testing::WithParamInterface<StampCase> {};

TEST_P(StampRuns, PrintAndStoreExactly) {
    const StampCase& c = GetParam();
    // A fresh database for each case, with the given grants. Seeds run in order, so a drop or a
    // trigger is in place before the tool starts.
    StampDatabase db(*connection_, c.grants);
    for (const std::string& statement : c.seed) {
        db.execute(statement);
    }
    // The tool reads its ODBC configuration from the case's own folder and gets the case
    // database's name wherever {dsn} appears.
    const ToolRun run = sandbox_.run(c.host, with_dsn(c.args, db.name()), db.odbc_dir());
    expect_output(run.out, c.out, db.name());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, c.status);
    // Rows are checked even when the run fails; an empty expectation proves that the tool wrote
    // nothing before it stopped.
    EXPECT_EQ(db.rows(node_rows), c.nodes);
    EXPECT_EQ(db.rows(application_rows), c.applications);
}

// Puts an X before every inserted node name, so the tool's second select by name finds no row
// after its insert and it must report the missing node.
const std::string insert_node_trigger =
    "CREATE TRIGGER node_renamed BEFORE INSERT ON NODE FOR EACH ROW BEGIN "
    ":NEW.NODENAME := 'X' || :NEW.NODENAME; END;";

// Worked cases: departments 2 (filtered), 5 and 3 give 3, the lowest unfiltered key; an unfiltered
// department 0 leads to null. The key " \t+10th" reads as 10 and abc as 0. PHARMACY1 plus Report
// Server cut to 16 characters ends in a space. A quote in the version appears doubled in a
// displayed statement but is stored single.
INSTANTIATE_TEST_SUITE_P(
    Verstamp, StampRuns,
    testing::Values(
        StampCase{
            .name = "new_node_takes_lowest_department_without_filter",
            .seed = {report_server, filtered_department, "INSERT INTO DEPARTMENT VALUES (5, NULL)",
                     open_department},
            .out = pharm_parameters() + updated,
            .nodes = {new_pharm_node},
            .applications = {new_pharm_application},
        },
        StampCase{
            .name = "new_node_without_unfiltered_department_gets_null",
            .seed = {report_server, filtered_department},
            .out = pharm_parameters() + updated,
            .nodes = {"100|PHARM-01|null|127.0.0.7"},
            .applications = {new_pharm_application},
        },
        StampCase{
            .name = "new_node_with_unfiltered_department_zero_gets_null",
            .seed = {report_server, "INSERT INTO DEPARTMENT VALUES (0, NULL)", open_department},
            .out = pharm_parameters() + updated,
            .nodes = {"100|PHARM-01|null|127.0.0.7"},
            .applications = {new_pharm_application},
        },
        StampCase{
            .name = "existing_node_keeps_address_and_department",
            .seed = {report_server, open_department, known_node},
            .out = pharm_parameters() + updated,
            .nodes = {"42|PHARM-01|9|10.1.1.1"},
            .applications = {"500|42|10|PHARM-01Report S|3.5|null"},
        },
        StampCase{
            .name = "existing_application_changes_only_its_version",
            .seed = {report_server, cabinet_server, open_department, known_node, other_node,
                     known_application, other_type_application, other_node_application},
            .out = pharm_parameters() + updated,
            .nodes = {"42|PHARM-01|9|10.1.1.1", "43|PHARM-02|9|10.1.1.2"},
            .applications = {"7|42|10|KEEPNAME|3.5|33", "8|42|20|OTHERTYPE|1.0|null",
                             "9|43|10|OTHERNODE|1.0|null"},
        },
        StampCase{
            .name = "application_name_is_cut_to_16_characters",
            .seed = {report_server, open_department},
            .host = pharmacy_host,
            .out = parameters("PHARMACY1", pharmacy_address, "{dsn}", "10", "3.5") + updated,
            .nodes = {"100|PHARMACY1|3|127.0.0.9"},
            .applications = {"500|100|10|PHARMACY1Report |3.5|null"},
        },
        StampCase{
            .name = "quote_in_version_is_stored_in_a_new_row",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "10", "3.5'b"},
            .out = pharm_parameters("10", "3.5'b") + updated,
            .nodes = {new_pharm_node},
            .applications = {"500|100|10|PHARM-01Report S|3.5'b|null"},
        },
        StampCase{
            .name = "quote_in_version_is_stored_in_an_existing_row",
            .seed = {report_server, known_node, known_application},
            .args = {"{dsn}", "10", "3.5'b"},
            .out = pharm_parameters("10", "3.5'b") + updated,
            .nodes = {"42|PHARM-01|9|10.1.1.1"},
            .applications = {"7|42|10|KEEPNAME|3.5'b|33"},
        },
        StampCase{
            .name = "quote_in_host_name_is_stored_as_given",
            .seed = {report_server, open_department},
            .host = quoted_host,
            .out = parameters("O'NEIL", quoted_address, "{dsn}", "10", "3.5") + updated,
            .nodes = {"100|O'NEIL|3|127.0.0.8"},
            .applications = {"500|100|10|O'NEILReport Ser|3.5|null"},
        },
        StampCase{
            .name = "key_is_read_up_to_the_first_non_digit",
            .seed = {report_server, open_department},
            .args = {"{dsn}", " \t+10th", "3.5"},
            .out = pharm_parameters() + updated,
            .nodes = {new_pharm_node},
            .applications = {new_pharm_application},
        },
        StampCase{
            .name = "version_of_49_characters_is_stored",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "10", std::string(49, 'v')},
            .out = pharm_parameters("10", std::string(49, 'v')) + updated,
            .nodes = {new_pharm_node},
            .applications = {"500|100|10|PHARM-01Report S|" + std::string(49, 'v') + "|null"},
        },
        StampCase{
            .name = "empty_version_is_stored_empty",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "10", ""},
            .out = pharm_parameters("10", "") + updated,
            .nodes = {new_pharm_node},
            .applications = {"500|100|10|PHARM-01Report S||null"},
        },
        StampCase{
            .name = "arguments_after_the_third_are_ignored",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "10", "3.5", "4.0", "20"},
            .out = pharm_parameters() + updated,
            .nodes = {new_pharm_node},
            .applications = {new_pharm_application},
        },
        StampCase{
            .name = "key_abc_is_zero_and_unknown",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "abc", "3.5"},
            .out = pharm_parameters("0") + lit("Invalid Application Type specified\n"),
            .status = 255,
        },
        StampCase{
            .name = "unknown_key",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "11", "3.5"},
            .out = pharm_parameters("11") + lit("Invalid Application Type specified\n"),
            .status = 255,
        },
        StampCase{
            .name = "largest_key_is_looked_up",
            .seed = {report_server},
            .args = {"{dsn}", "2147483647", "3.5"},
            .out = pharm_parameters("2147483647") + lit("Invalid Application Type specified\n"),
            .status = 255,
        },
        StampCase{
            .name = "smallest_key_is_looked_up",
            .seed = {report_server},
            .args = {"{dsn}", "-2147483648", "3.5"},
            .out = pharm_parameters("-2147483648") + lit("Invalid Application Type specified\n"),
            .status = 255,
        },
        StampCase{
            .name = "log_on_without_rights_is_refused",
            .seed = {report_server},
            .grants = {},
            .out = pharm_parameters() + lit("Error calling SQLConnect. Error code: -1\n") +
                   diag("37000", "1044", "Access denied for user 'fwgqcgffu'"),
            .status = 255,
        },
        StampCase{
            .name = "unknown_data_source_is_refused",
            .seed = {report_server},
            .args = {"vs_no_such_source", "10", "3.5"},
            .out = parameters("PHARM-01", pharm_address, "vs_no_such_source", "10", "3.5") +
                   lit("Error calling SQLConnect. Error code: -1\n") +
                   diag("IM002", "0", "Data source name not found"),
            .status = 255,
        },
        StampCase{
            .name = "failed_select_shows_statement",
            .seed = {"DROP TABLE APPTYPE"},
            .out =
                pharm_parameters() +
                failed_statement("select apptypedescription from apptype where apptypekey = 10") +
                diag("S0002", "1146", "apptype' doesn't exist"),
            .status = 255,
        },
        StampCase{
            .name = "failed_node_insert_shows_department",
            .seed = {report_server, open_department, "DROP SEQUENCE nextnodekey"},
            .out = pharm_parameters() +
                   failed_statement("insert into node (nodekey,nodename,departmentkey,ipaddress) "
                                    "values(nextnodekey.nextval,'PHARM-01',3,'127.0.0.7')") +
                   diag("S0002", "1146", "nextnodekey' doesn't exist"),
            .status = 255,
        },
        StampCase{
            .name = "failed_node_insert_shows_null_department",
            .seed = {report_server, "DROP SEQUENCE nextnodekey"},
            .out = pharm_parameters() +
                   failed_statement("insert into node (nodekey,nodename,departmentkey,ipaddress) "
                                    "values(nextnodekey.nextval,'PHARM-01',null,'127.0.0.7')") +
                   diag("S0002", "1146", "nextnodekey' doesn't exist"),
            .status = 255,
        },
        StampCase{
            .name = "failed_application_insert_keeps_the_new_node",
            .seed = {report_server, open_department},
            .args = {"{dsn}", "10", "3.5'b"},
            .grants = {"SELECT ON {db}.*", "INSERT ON {db}.NODE", "INSERT ON {db}.nextnodekey"},
            .out = pharm_parameters("10", "3.5'b") +
                   failed_statement("insert into application (applicationkey,nodekey,apptypekey,"
                                    "applicationname,versionnumber,sessionid) values(nextdtkey."
                                    "nextval,100,10,'PHARM-01Report S','3.5''b',NULL)") +
                   diag("37000", "1142", "INSERT command denied"),
            .status = 255,
            .nodes = {new_pharm_node},
        },
        StampCase{
            .name = "failed_update_shows_statement",
            .seed = {report_server, known_node, known_application},
            .args = {"{dsn}", "10", "3.5'b"},
            .grants = {"SELECT ON {db}.*"},
            .out = pharm_parameters("10", "3.5'b") +
                   failed_statement(
                       "update application set versionnumber = '3.5''b' where applicationkey = 7") +
                   diag("37000", "1142", "UPDATE command denied"),
            .status = 255,
            .nodes = {"42|PHARM-01|9|10.1.1.1"},
            .applications = {"7|42|10|KEEPNAME|1.0|33"},
        },
        StampCase{
            .name = "node_missing_after_insert",
            .seed = {report_server, open_department, insert_node_trigger},
            .out = pharm_parameters() + lit("Error adding record to node table\n"),
            .status = 255,
            .nodes = {"100|XPHARM-01|3|127.0.0.7"},
        },
        StampCase{
            .name = "host_without_address",
            .seed = {report_server, open_department},
            .host = lost_host,
            .out = lit("Error obtaining IP address\n"),
            .status = 255,
        }),
    [](const testing::TestParamInfo<StampCase>& run) { return run.param.name; });

// Which of several matching rows the server hands over last depends on its plan, so the case
// asks the server the tool's own question first and expects that row, and only it, to change.
TEST_F(VerstampDatabase, SeveralMatchingApplicationsUpdateOnlyTheLastFetched) {
    StampDatabase db(*connection_, full_rights);
    // Keys 7, 11 and 9 are inserted out of key order, so the last row fetched need not be the
    // highest key.
    for (const std::string& statement :
         {report_server, known_node,
          std::string("INSERT INTO APPLICATION VALUES "
                      "(7, 42, 10, 'FIRST', '1.0', NULL)"),
          std::string("INSERT INTO APPLICATION VALUES (11, 42, 10, 'SECOND', '1.0', NULL)"),
          std::string("INSERT INTO APPLICATION VALUES (9, 42, 10, 'THIRD', '1.0', NULL)")}) {
        db.execute(statement);
    }
    // The same question the tool asks for type 10, with the node name written as a literal instead
    // of a bound value.
    const std::vector<std::string> fetched =
        db.rows("select applicationkey from application,node where node.nodekey = "
                "application.nodekey and application.apptypekey = 10 and nodename = 'PHARM-01'");
    // Stops the test unless all three rows match, because fetched.back() below needs a row.
    ASSERT_EQ(fetched.size(), 3u);

    const ToolRun run = sandbox_.run(pharm_host, {db.name(), "10", "3.5"}, db.odbc_dir());
    expect_output(run.out, pharm_parameters() + updated, db.name());
    EXPECT_EQ(run.status, 0);

    std::vector<std::string> expected;
    for (const std::string& row :
         db.rows("SELECT APPLICATIONKEY FROM APPLICATION ORDER BY APPLICATIONKEY")) {
        // Only the row the server returned last is expected at 3.5. For example, if the fetch
        // order is 7, 11, 9, the expected rows are 7|1.0, 9|3.5 and 11|1.0, in key order.
        expected.push_back(row + (row == fetched.back() ? "|3.5" : "|1.0"));
    }
    EXPECT_EQ(db.rows("SELECT APPLICATIONKEY, VERSIONNUMBER FROM APPLICATION "
                      "ORDER BY APPLICATIONKEY"),
              expected);
}

} // namespace
} // namespace verstamp_test
