/*
 * Builds the SQLite database that end-to-end runs use, plus the kto.ini text that points a run at
 * it. The constructor loads the project's schema into a new file inside the object's temporary
 * folder, then replaces the DUAL view so that SYSDATE returns the given clock text.
 * make_ward_installation runs the ward rows as a second batch on top of that. Every batch goes
 * through exec, which opens its own connection for the call and runs the whole batch in one
 * transaction. The extra rows in amount_beyond_the_engine are left for a test to apply with exec
 * after the ward rows.
 */
#include "tests/e2e/ward_scenario.hpp"

#include <fstream>
#include <sqlite3.h>
#include <sstream>
#include <stdexcept>

namespace e2e {

// EVENT columns in schema order: key, date, post date, status, user, supply, supply position,
// physical position, visit, security key, quantity, user count remaining, system count
// remaining, user dispense count, system dispense count, discrepancy flag.
const char* const ward_rows = R"sql(
INSERT INTO FACILITY VALUES (1, 'General Hospital', 1, '4.2');
INSERT INTO STATUS VALUES (12, 'Return');
INSERT INTO STATUS VALUES (13, 'Remove');
INSERT INTO STATUS VALUES (18, 'Refill');
INSERT INTO STATUS VALUES (99, 'Resolve Discrepancy');
INSERT INTO LOCATION VALUES (1, '3N', '3 North');
INSERT INTO LOCATION VALUES (2, '4W', '4 West');
INSERT INTO LOCATION VALUES (3, 'ICU', 'Intensive Care');
INSERT INTO CABINET VALUES (1, 'O''Neil Wing', 1);
INSERT INTO CABINET VALUES (2, 'Pharmacy Annex', 3);
INSERT INTO DT VALUES (1, 'DT-3N', '3 North');
INSERT INTO DT VALUES (2, 'DT-ICU', 'Intensive Care');
INSERT INTO CTRLR VALUES (1, 1, 1, 1, 'Main');
INSERT INTO CTRLR VALUES (2, 1, 2, 2, 'Main');
INSERT INTO CUSTOMERDEFINEDCLASS VALUES (1, 'Narcotics');
INSERT INTO SUPPLY VALUES (1, 'Morphine', 'MS Contin', '2.5', 'mg', '15 mg', 2, 1);
INSERT INTO SUPPLY VALUES (2, 'Héparine', 'Hep-Lock', NULL, 'mL', '5000 units/mL', 38, NULL);
INSERT INTO SUPPLYPO VALUES (1, 1, 1, 5, 5, 'Drawer 2 Pocket 5', 20, 1);
INSERT INTO SUPPLYPO VALUES (2, 2, 2, 1, 1, 'Bin 7', 10, 2);
INSERT INTO SUPPLYPO VALUES (3, 1, 1, 6, 6, 'Drawer 2 Pocket 6', 20, 1);
INSERT INTO USERS VALUES (1, 'mratched', 'MILDRED', 'RATCHED');
INSERT INTO USERS VALUES (2, 'jsmith', NULL, 'SMITH');
INSERT INTO USERS VALUES (3, 'oquinn', 'OLIVER', 'QUINN');
INSERT INTO PATIENT VALUES (1, 'JANE', 'DOE', '123456');
INSERT INTO VISIT VALUES (1, 1, 2, 'B2', '2012-06-17 09:00:00');
INSERT INTO EVENT VALUES (901, '2012-06-15 12:00:00', '2012-06-15 12:00:04', 12, 3, 1, 1, NULL,
    NULL, NULL, 1, 13, 13, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (902, '2012-06-18 20:00:00', '2012-06-18 20:00:03', 13, 1, 1, 1, NULL,
    1, NULL, -1, 2, 2, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (903, '2012-06-19 06:00:00', '2012-06-19 06:00:02', 18, 3, 1, 1, NULL,
    NULL, NULL, 10, 12, 12, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (904, '2012-06-19 07:00:00', '2012-06-19 07:00:01', 13, 3, 1, 3, NULL,
    NULL, NULL, -1, 5, 5, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (905, '2012-06-19 08:00:00', '2012-06-19 08:00:01', 99, 3, 1, 1, NULL,
    NULL, NULL, 0, 12, 12, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (1001, '2012-06-19 10:15:30', '2012-06-19 10:16:02', 13, 1, 1, 1, NULL,
    1, NULL, -2, 7, 10, -4, 2, 'Y');
INSERT INTO EVENT VALUES (906, '2012-06-19 11:00:00', '2012-06-19 11:00:01', 13, 3, 1, 1, NULL,
    NULL, NULL, -1, 9, 9, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (1002, '2012-06-19 14:00:00', '2012-06-19 14:00:05', 13, 3, 2, 2, NULL,
    NULL, NULL, -1, 3, 4, NULL, NULL, 'Y');
INSERT INTO EVENT VALUES (2001, '2012-06-19 15:00:00', '2012-06-19 15:00:01', 99, 3, 2, 2, NULL,
    NULL, NULL, 0, 3, 3, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (911, '2012-06-20 06:30:00', '2012-06-20 06:30:07', 18, 3, 2, 2, NULL,
    NULL, NULL, 4, 7, 7, NULL, NULL, NULL);
INSERT INTO EVENT VALUES (1003, '2012-06-20 08:00:00', '2012-06-20 08:00:45', 13, 2, 2, 2, NULL,
    NULL, NULL, 0.5, 2.25, 3, 1, 1.75, 'Y');
INSERT INTO DSCRPLOG VALUES (1, 1001, 1001, NULL, NULL, NULL);
INSERT INTO DSCRPLOG VALUES (2, 1002, 2001, 'Y', 'Recounted', 3);
INSERT INTO DSCRPLOG VALUES (3, 1003, 1003, NULL, NULL, NULL);
)sql";

// Supply key 3 and event key 912 do not occur in ward_rows, so this batch applies after it without
// a key clash. Event 912 has status 18, the refill status, and a null post date.
const char* const amount_beyond_the_engine = R"sql(
INSERT INTO SUPPLY VALUES (3, 'Bulk', 'Bulk', '1000000000000000000000', 'mL', NULL, NULL, NULL);
INSERT INTO EVENT VALUES (912, '2012-06-20 07:00:00', NULL, 18, 3, 3, 2, NULL, NULL, NULL,
    1000000000000000000, 7, 7, NULL, NULL, NULL);
)sql";

// dir_ is declared before file_, so it is built first and file_ can name a path inside it. If the
// schema file cannot be read, the text stays empty and the later DROP VIEW throws, because no DUAL
// view exists.
sqlite_file::sqlite_file(const std::string& clock) : file_(dir_ / "installation.db") {
    std::ifstream schema(std::filesystem::path(CNTVAR_SOURCE_DIR) / "schema" / "sqlite.sql");
    std::stringstream sql;
    sql << schema.rdbuf();
    exec(sql.str());
    // The clock text is placed between single quotes as given, so it must not itself contain a
    // single quote.
    exec("DROP VIEW DUAL; CREATE VIEW DUAL AS SELECT '" + clock + "' AS SYSDATE;");
}

// No handle is kept between calls. sqlite3_open may hand back a handle even when it fails, which
// is why the handle is closed before throwing.
void sqlite_file::exec(const std::string& sql) const {
    sqlite3* db = nullptr;
    if (sqlite3_open(file_.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file_.string());
    }
    char* error = nullptr;
    // sqlite3_exec stops at the first failing statement, leaving the transaction open. Closing the
    // connection then rolls it back, so none of a failed batch remains. The added "; " ends a last
    // statement that has no semicolon of its own.
    const int rc = sqlite3_exec(db, ("PRAGMA synchronous=OFF; BEGIN; " + sql + "; COMMIT;").c_str(),
                                nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases SQLite's buffer. On success the pointer
    // stays null and the message is empty.
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        // The whole batch is appended to the message so a failing test shows which SQL it ran.
        throw std::runtime_error(message + "\n" + sql);
    }
}

// The ward rows run as their own batch after the schema and clock, so a failure there reports only
// the ward SQL.
std::unique_ptr<sqlite_file> make_ward_installation(const std::string& clock) {
    auto installation = std::make_unique<sqlite_file>(clock);
    installation->exec(ward_rows);
    return installation;
}

// For example, database /tmp/x.db with an empty `more` gives
// "[Database]\nDBMS=SQLite\nDatabase=/tmp/x.db\n\n". The blank line separates this section from
// whatever `more` adds.
std::string sqlite_kto_ini(const std::filesystem::path& database, const std::string& more) {
    return "[Database]\nDBMS=SQLite\nDatabase=" + database.string() + "\n\n" + more;
}

// For example, folder /tmp/pdf gives "[printing]\ndestination=none\npdfdirectory=/tmp/pdf\n".
std::string archive_only(const std::filesystem::path& folder) {
    return "[printing]\ndestination=none\npdfdirectory=" + folder.string() + "\n";
}

} // namespace e2e
