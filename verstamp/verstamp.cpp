// verstamp: records in the installation database which version of an application type runs
// on this computer (its NODE row and the APPLICATION row of that node and type).
//
//   verstamp dsn key ver
//
// Everything goes to standard output; the exit status is 0 on success and -1 on any failure.

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sql.h>
#include <sqlext.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The driver manager refuses longer data source names, so a longer one could only fail later
// with a less helpful message.
constexpr std::size_t max_dsn_length = SQL_MAX_DSN_LENGTH;
// The width of APPLICATION.VERSIONNUMBER that installations are created with.
constexpr std::size_t max_version_length = 49;
constexpr std::size_t appl_name_length = 16;
// Linux host names are at most 64 bytes; the buffer leaves room for other systems' names.
constexpr std::size_t host_name_size = 256;
constexpr std::size_t description_size = 255;
constexpr SQLSMALLINT message_size = 512;

constexpr char log_on_user[] = "fwgqcgffu";
constexpr char log_on_password[] = "gorvin";

void print_usage() {
    std::fputs("\nERROR - Invalid\\missing arguments !\n\n", stdout);
    std::fputs("\nCommand syntax:\n\n", stdout);
    std::fputs("    verstamp dsn key ver\n\n", stdout);
    std::fputs("       where dsn = ODBC data source\n", stdout);
    std::fputs("             key = application type key\n", stdout);
    std::fputs("             ver = software version\n\n", stdout);
    std::fputs("    example: verstamp ZORV_ORA73 10 3.5\n", stdout);
}

// Reads the key the way atol does (leading white space, optional sign, digits up to the first
// non-digit, none giving 0), but refuses a number that no 32-bit key column can hold instead of
// letting it wrap.
std::optional<SQLINTEGER> parse_key(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : std::int64_t{INT32_MAX};
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > limit) {
            return std::nullopt;
        }
    }
    return static_cast<SQLINTEGER>(negative ? -value : value);
}

// Only a-z change: the name is matched against NODENAME byte for byte, so the locale must not
// decide what the stored name looks like.
void to_upper_ascii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text - 'a' + 'A');
        }
    }
}

// The values travel as parameters, so the statement text never holds them; for the operator
// the failing statement is shown with each value written as an SQL literal in its place.
std::string displayed_statement(const char* sql, std::span<const std::string> values) {
    std::string shown;
    std::size_t next = 0;
    for (const char* p = sql; *p != '\0'; ++p) {
        if (*p != '?' || next == values.size()) {
            shown += *p;
            continue;
        }
        shown += '\'';
        for (char c : values[next++]) {
            if (c == '\'') {
                shown += '\'';
            }
            shown += c;
        }
        shown += '\'';
    }
    return shown;
}

// Stops at the first result that is not a record: besides the usual end of the records, a
// diagnostics call that fails in itself has nothing more to tell.
void print_diagnostics(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt) {
    for (;;) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[message_size] = {};
        SQLSMALLINT message_length = 0;
        const SQLRETURN rc =
            SQLError(henv, hdbc, hstmt, state, &native, message, message_size, &message_length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            return;
        }
        std::printf("SQLSTATE: %s CODE: %d MSG: %s\n", reinterpret_cast<const char*>(state),
                    static_cast<int>(native), reinterpret_cast<const char*>(message));
    }
}

void report_statement_failure(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, const char* sql,
                              std::span<const std::string> values) {
    std::printf("Error executing SQL statement\n");
    std::printf("SQL: %s\n", displayed_statement(sql, values).c_str());
    print_diagnostics(henv, hdbc, hstmt);
}

bool succeeded(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

} // namespace

bool allocStmtHandle(SQLHDBC hdbc, SQLHSTMT* hstmt) {
    if (SQLAllocStmt(hdbc, hstmt) != SQL_SUCCESS) {
        std::printf("Error calling SQLAllocStmt\n");
        return false;
    }
    return true;
}

void freeStmtHandle(SQLHSTMT hstmt) {
    SQLFreeStmt(hstmt, SQL_CLOSE);
}

/// Runs `szSQL` (cbSQL bytes) on hstmt with `values` bound as text to its `?` markers in order.
/// On failure prints the statement, with the values shown in place, and its diagnostics.
bool executeSQL(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, const char* szSQL, SQLINTEGER cbSQL,
                std::span<const std::string> values = {}) {
    // The driver reads the bound lengths when the statement runs, so they live until then.
    std::vector<SQLLEN> lengths(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        lengths[i] = static_cast<SQLLEN>(values[i].size());
        // Drivers refuse a column size of 0, which an empty value would otherwise declare.
        const SQLULEN column_size = values[i].empty() ? 1 : values[i].size();
        const SQLRETURN rc = SQLBindParameter(
            hstmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
            column_size, 0, const_cast<char*>(values[i].data()), lengths[i], &lengths[i]);
        if (!succeeded(rc)) {
            report_statement_failure(henv, hdbc, hstmt, szSQL, values);
            return false;
        }
    }
    const SQLRETURN rc =
        SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(szSQL)), cbSQL);
    if (succeeded(rc)) {
        return true;
    }
    report_statement_failure(henv, hdbc, hstmt, szSQL, values);
    return false;
}

namespace {

/// The handles of one log-on, for the steps that run statements on it.
struct Connection {
    SQLHENV henv = SQL_NULL_HENV;
    SQLHDBC hdbc = SQL_NULL_HDBC;
};

/// A statement and the text values bound to its `?` markers, in order.
struct Query {
    std::string sql;
    std::vector<std::string> values;
};

bool run(const Connection& db, SQLHSTMT hstmt, const Query& query) {
    return executeSQL(db.henv, db.hdbc, hstmt, query.sql.c_str(),
                      static_cast<SQLINTEGER>(query.sql.size()), query.values);
}

// A fetch or read that fails would otherwise look like "no row" and lead the tool to insert a
// duplicate node, so it is reported like a failed statement.
enum class Fetched { row, end, failed };

Fetched fetch(const Connection& db, SQLHSTMT hstmt, const Query& query) {
    const SQLRETURN rc = SQLFetch(hstmt);
    if (rc == SQL_NO_DATA_FOUND) {
        return Fetched::end;
    }
    if (succeeded(rc)) {
        return Fetched::row;
    }
    report_statement_failure(db.henv, db.hdbc, hstmt, query.sql.c_str(), query.values);
    return Fetched::failed;
}

/// Reads column 1 as a 32-bit number into `value`; a null leaves `value` as it was.
bool read_long(const Connection& db, SQLHSTMT hstmt, const Query& query, SQLINTEGER& value) {
    SQLINTEGER read = 0;
    SQLLEN indicator = 0;
    if (!succeeded(SQLGetData(hstmt, 1, SQL_C_LONG, &read, 0, &indicator))) {
        report_statement_failure(db.henv, db.hdbc, hstmt, query.sql.c_str(), query.values);
        return false;
    }
    if (indicator != SQL_NULL_DATA) {
        value = read;
    }
    return true;
}

/// Runs a select and reads column 1 of every row into `value` (the last row wins).
/// Returns the number of rows, or nothing once a failure has been printed.
std::optional<long> select_every_row(const Connection& db, const Query& query, SQLINTEGER& value) {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (!allocStmtHandle(db.hdbc, &hstmt) || !run(db, hstmt, query)) {
        return std::nullopt;
    }
    long rows = 0;
    for (;;) {
        const Fetched fetched = fetch(db, hstmt, query);
        if (fetched == Fetched::failed) {
            return std::nullopt;
        }
        if (fetched == Fetched::end) {
            break;
        }
        if (!read_long(db, hstmt, query, value)) {
            return std::nullopt;
        }
        ++rows;
    }
    freeStmtHandle(hstmt);
    return rows;
}

/// Runs a statement that returns no rows.
bool execute(const Connection& db, const Query& query) {
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (!allocStmtHandle(db.hdbc, &hstmt) || !run(db, hstmt, query)) {
        return false;
    }
    freeStmtHandle(hstmt);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        print_usage();
        return -1;
    }

    const std::string dataSource = argv[1];
    const std::optional<SQLINTEGER> parsedType = parse_key(argv[2]);
    const std::string versionNum = argv[3];
    if (dataSource.size() > max_dsn_length || !parsedType ||
        versionNum.size() > max_version_length) {
        print_usage();
        return -1;
    }
    const SQLINTEGER applType = *parsedType;

    // Linux sockets need no start-up call, so there is no failure to report here.

    char szHostName[host_name_size] = {};
    if (gethostname(szHostName, sizeof szHostName - 1) != 0) {
        std::printf("Error obtaining host name\n");
        return -1;
    }

    // The lookup uses the name as the system gave it, before it is upper-cased for storage.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(szHostName, nullptr, &hints, &addresses) != 0 || addresses == nullptr) {
        std::printf("Error obtaining IP address\n");
        return -1;
    }
    sockaddr_in first{};
    std::memcpy(&first, addresses->ai_addr, sizeof first);
    freeaddrinfo(addresses);
    char szIPAddress[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &first.sin_addr, szIPAddress, sizeof szIPAddress);

    to_upper_ascii(szHostName);
    const std::string hostName = szHostName;

    std::printf("\nUpdate parameters:\n");
    std::printf("  host:  %s\n", szHostName);
    std::printf("    IP:  %s\n", szIPAddress);
    std::printf("   dsn:  %s\n", dataSource.c_str());
    std::printf("  appl:  %d\n", static_cast<int>(applType));
    std::printf("   ver:  %s\n\n", versionNum.c_str());

    Connection db;
    if (SQLAllocEnv(&db.henv) != SQL_SUCCESS) {
        std::printf("Error calling SQLAllocEnv\n");
        return -1;
    }
    if (SQLAllocConnect(db.henv, &db.hdbc) != SQL_SUCCESS) {
        std::printf("Error calling SQLAllocConnect\n");
        return -1;
    }
    const SQLRETURN connected =
        SQLConnect(db.hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(dataSource.c_str())),
                   static_cast<SQLSMALLINT>(dataSource.size()),
                   reinterpret_cast<SQLCHAR*>(const_cast<char*>(log_on_user)),
                   static_cast<SQLSMALLINT>(std::strlen(log_on_user)),
                   reinterpret_cast<SQLCHAR*>(const_cast<char*>(log_on_password)),
                   static_cast<SQLSMALLINT>(std::strlen(log_on_password)));
    if (!succeeded(connected)) {
        std::printf("Error calling SQLConnect. Error code: %d\n", static_cast<int>(connected));
        print_diagnostics(db.henv, db.hdbc, SQL_NULL_HSTMT);
        return -1;
    }

    // Application type: its description names a new application row.
    char applTypeDesc[description_size] = {};
    {
        const Query query{"select apptypedescription from apptype where apptypekey = " +
                              std::to_string(applType),
                          {}};
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        if (!allocStmtHandle(db.hdbc, &hstmt) || !run(db, hstmt, query)) {
            return -1;
        }
        long rows = 0;
        for (;;) {
            const Fetched fetched = fetch(db, hstmt, query);
            if (fetched == Fetched::failed) {
                return -1;
            }
            if (fetched == Fetched::end) {
                break;
            }
            char read[description_size] = {};
            SQLLEN indicator = 0;
            // A description longer than the buffer arrives cut, with a warning; only its
            // beginning is ever used.
            if (!succeeded(SQLGetData(hstmt, 1, SQL_C_CHAR, read, sizeof read, &indicator))) {
                report_statement_failure(db.henv, db.hdbc, hstmt, query.sql.c_str(), {});
                return -1;
            }
            if (indicator == SQL_NULL_DATA) {
                read[0] = '\0';
            }
            std::memcpy(applTypeDesc, read, sizeof read);
            ++rows;
        }
        freeStmtHandle(hstmt);
        if (rows == 0) {
            std::printf("Invalid Application Type specified\n");
            return -1;
        }
    }

    // Department of a new node: the lowest-keyed one without a product filter.
    SQLINTEGER departmentKey = 0;
    {
        const Query query{"select departmentkey from department where productfilter is null "
                          "order by departmentkey",
                          {}};
        SQLHSTMT hstmt = SQL_NULL_HSTMT;
        if (!allocStmtHandle(db.hdbc, &hstmt) || !run(db, hstmt, query)) {
            return -1;
        }
        const Fetched fetched = fetch(db, hstmt, query);
        if (fetched == Fetched::failed ||
            (fetched == Fetched::row && !read_long(db, hstmt, query, departmentKey))) {
            return -1;
        }
        freeStmtHandle(hstmt);
    }

    // Node: an existing row is kept as it is, even when the address has changed.
    SQLINTEGER nodeKey = 0;
    const Query nodeQuery{"select nodekey from node where nodename = ?", {hostName}};
    std::optional<long> nodes = select_every_row(db, nodeQuery, nodeKey);
    if (!nodes) {
        return -1;
    }
    if (*nodes == 0) {
        const Query insert =
            departmentKey != 0
                ? Query{"insert into node (nodekey,nodename,departmentkey,ipaddress) "
                        "values(nextnodekey.nextval,?," +
                            std::to_string(departmentKey) + ",?)",
                        {hostName, szIPAddress}}
                : Query{"insert into node (nodekey,nodename,departmentkey,ipaddress) "
                        "values(nextnodekey.nextval,?,null,?)",
                        {hostName, szIPAddress}};
        if (!execute(db, insert)) {
            return -1;
        }
        nodes = select_every_row(db, nodeQuery, nodeKey);
        if (!nodes) {
            return -1;
        }
        if (*nodes == 0) {
            std::printf("Error adding record to node table\n");
            return -1;
        }
    }

    // Application: the version goes into the row of this node and type.
    SQLINTEGER applKey = 0;
    const std::optional<long> applications =
        select_every_row(db,
                         Query{"select applicationkey from application,node where node.nodekey = "
                               "application.nodekey and application.apptypekey = " +
                                   std::to_string(applType) + " and nodename = ?",
                               {hostName}},
                         applKey);
    if (!applications) {
        return -1;
    }
    if (*applications > 0) {
        if (!execute(db, Query{"update application set versionnumber = ? where applicationkey = " +
                                   std::to_string(applKey),
                               {versionNum}})) {
            return -1;
        }
    } else {
        const std::string applName = (hostName + applTypeDesc).substr(0, appl_name_length);
        if (!execute(db, Query{"insert into application (applicationkey,nodekey,apptypekey,"
                               "applicationname,versionnumber,sessionid) "
                               "values(nextdtkey.nextval," +
                                   std::to_string(nodeKey) + "," + std::to_string(applType) +
                                   ",?,?,NULL)",
                               {applName, versionNum}})) {
            return -1;
        }
    }

    // Every statement has committed on its own by now, so nothing is left to lose here.
    SQLDisconnect(db.hdbc);
    SQLFreeConnect(db.hdbc);
    SQLFreeEnv(db.henv);
    std::printf("\nVersion information successfully updated\n");
    return 0;
}
