#pragma once

#include "platform/engine/datastore.hpp"
#include "platform/values/datetime.hpp"
#include "tests/support/sqlite_installation.hpp"

#include <optional>
#include <string>
#include <vector>

// An installation small enough to read: one storage position per controller type, each with
// the keys a discrepancy there would carry, and the rows that the previous-access query joins
// to. The same SQL fills a SQLite file and a MariaDB database.
namespace pa_fixture {

/// The keys a discrepancy carries into the previous-access search.
struct position_keys {
    std::optional<long> logpos, contkey, spkey, physpos;
};

// Type 1 controller 10: supply position 100 at logical position 3 / physical position 4,
// supply position 101 beside it, bare physical position 200 (physical position 4).
inline constexpr position_keys type1{3, 10, 100, 4};
// Type 11 controller 11: supply position 110 at physical position 7; bare physical
// position 203 at the same physical position (never read for type 11).
inline constexpr position_keys type11{1, 11, 110, 7};
// Type 255 controller 12: supply position 120.
inline constexpr position_keys type255{9, 12, 120, 9};
// Type 7 controller 13 (terminal 2, cabinet 2): supply position 130; its type-9 sibling 14
// holds physical position 201; controller 15, type 9 on another cabinet, holds 202.
inline constexpr position_keys type7{2, 13, 130, 2};
// Type 8 controller 16 (terminal 3, cabinet 4), type-9 sibling 17 with physical position 204.
inline constexpr position_keys type8{1, 16, 160, 1};
// Type 1 controller 19 (terminal 4, cabinet 5) beside type-9 controller 18 holding physical
// position 205: the type-9 rule applies to types 7 and 8 only.
inline constexpr position_keys type1_beside_type9{1, 19, 190, 1};

/// Storage positions, controllers, supplies, users, patients, visits and statuses.
std::string base_installation_sql();

/// One access. Texts are SQL literals ("NULL" for null), so a case can hold any value.
struct event {
    long key = 0;
    std::string date = ""; ///< "YYYY-MM-DD HH:MM:SS"
    long status = 18;
    std::string spkey = "NULL"; ///< supply position
    std::string ppkey = "NULL"; ///< physical position
    std::string userkey = "1";
    std::string supplykey = "1";
    std::string visitkey = "NULL";
    std::string quantity = "1";
    std::string user_count = "NULL";
    std::string system_count = "NULL";
    std::string user_dispense = "NULL";
    std::string system_dispense = "NULL";
    std::string postdate = "NULL";
};

std::string insert_sql(const event& e);
std::string insert_sql(const std::vector<event>& events);

/// A SQLite installation holding the base rows, with the global session `sqlca` logged on to
/// it for the object's life.
class connected_installation {
public:
    connected_installation();
    ~connected_installation();
    connected_installation(const connected_installation&) = delete;
    connected_installation& operator=(const connected_installation&) = delete;

    void exec(const std::string& sql) const { db_.exec(sql); }
    const test_support::sqlite_installation& db() const { return db_; }

private:
    test_support::sqlite_installation db_;
};

/// The event keys of a data set's rows, in row order.
std::vector<long> event_keys(const platform::engine::datastore& ds);
/// The row holding an event key; 0 when none does.
long row_of(const platform::engine::datastore& ds, long eventkey);

/// "YYYY-MM-DD HH:MM:SS" of a day plus a time of day.
std::string at(platform::date day, int hour, int minute, int second);

} // namespace pa_fixture
