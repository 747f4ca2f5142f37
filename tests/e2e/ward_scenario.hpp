#pragma once

// The installation most end-to-end runs use: two cabinets, three discrepancies in the report
// window of a frozen clock (the second one resolved) and the accesses around them.
//
// Clock 2012-06-20 09:05:03, facility look-back 1 day: the window runs from 2012-06-19
// 00:00:00 to the clock.
//
// Discrepancy 1001, 2012-06-19 10:15:30, unresolved: morphine in "Drawer 2 Pocket 5" of the
// cabinet "O'Neil Wing" (location 3N), patient DOE, JANE in room 4W bed B2. Previous accesses
// at its position, newest first: 06-19 06:00 (a refill, counted in mg), 06-18 20:00 and
// 06-15 12:00. Not listed: an access of the neighbouring position (904), one whose status the
// list leaves out (905) and one after the discrepancy (906).
// Discrepancy 1002, 2012-06-19 14:00:00, resolved: heparin in "Bin 7" of "Pharmacy Annex"
// (location ICU).
// Discrepancy 1003, 2012-06-20 08:00:00, unresolved: heparin in "Bin 7" again, no visit, a user
// without first name. Previous accesses: 06-20 06:30 (a refill) and the resolved discrepancy
// 1002 itself, which shows its resolution flag.

#include "tests/e2e/e2e_support.hpp"

#include <filesystem>
#include <memory>
#include <string>

namespace e2e {

inline constexpr const char* ward_clock = "2012-06-20 09:05:03";

/// The rows described above, as SQL statements for the SQLite schema.
extern const char* const ward_rows;

/// A SQLite installation file made from the project's schema, in a temporary folder removed
/// with the object, its clock (the DUAL view) frozen. Each statement batch runs in one
/// transaction without syncing: the file only lives as long as the test.
class sqlite_file {
public:
    explicit sqlite_file(const std::string& clock);

    const std::filesystem::path& file() const { return file_; }

    /// Runs SQL statements in one transaction; throws std::runtime_error when one fails.
    void exec(const std::string& sql) const;

private:
    temp_dir dir_{"cntvar-e2e-db"};
    std::filesystem::path file_;
};

/// Rows to add to the above: a previous access of discrepancy 1003, the second report, whose
/// amount (a refill of 10^18 packs of a supply sized 10^21) does not fit the report engine's
/// 38 digits, so the run stops on a runtime error while its job already holds the first report.
extern const char* const amount_beyond_the_engine;

/// A SQLite installation holding the rows above, its clock frozen at `clock`.
std::unique_ptr<sqlite_file> make_ward_installation(const std::string& clock = ward_clock);

/// kto.ini text that logs on to the SQLite file `database`, followed by `more` (further
/// sections or keys, as written in the file).
std::string sqlite_kto_ini(const std::filesystem::path& database, const std::string& more);

/// A [printing] section that delivers to the PDF archive `folder` only.
std::string archive_only(const std::filesystem::path& folder);

} // namespace e2e
