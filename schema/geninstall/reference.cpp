/*
 * Fills the reference tables that an installation's events refer to, and returns in reference_data
 * the keys that write_events draws from. reference_writer::write runs its steps in a fixed order:
 * facility, statuses, locations with cabinets, terminals and controllers, supplies, storage
 * positions, users, patients and visits, then fixed version rows. Positions use the controllers_
 * collected while cabinets are written, and users and visits fill per-location lists sized by the
 * location step. Every random draw comes from the one rng in this order, so moving a step changes
 * all later rows for the same seed.
 */
#include "schema/geninstall/reference.hpp"

#include "schema/geninstall/catalog.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace geninstall {

namespace {

// type is written as CONTROLLERTYPEKEY. The two bounds limit how many positions write_positions
// draws for a controller, or how many lids for type 9.
struct controller_kind {
    int type;
    const char* description;
    std::int64_t min_positions;
    std::int64_t max_positions;
};

constexpr controller_kind main_drawers{1, "Main Drawers", 32, 56};
constexpr controller_kind aux_drawers{7, "Auxiliary Drawers", 16, 24};
constexpr controller_kind tower{8, "Tower", 12, 20};
constexpr controller_kind lidded_pockets{9, "Lidded Pockets", 8, 16};
constexpr controller_kind refrigerator{11, "Refrigerator", 8, 16};
constexpr controller_kind remote_stock{255, "Remote Stock", 6, 12};

// The mix of controller types varies by cabinet so that every type, and a type-7/8 with and
// without its type-9 companion, appears once there are two cabinets.
std::vector<controller_kind> controllers_of_cabinet(std::int64_t cabinet) {
    // Traced: cabinet 0 gets types 1, 7, 9, 11 and 255; cabinet 1 gets 1, 8 and 9; cabinet 2 gets
    // 1, 7 and 9; cabinet 3 gets 1, 8 and 11, without 9.
    std::vector<controller_kind> kinds{main_drawers, cabinet % 2 == 0 ? aux_drawers : tower};
    if (cabinet % 4 != 3) {
        kinds.push_back(lidded_pockets);
    }
    if (cabinet % 3 == 0) {
        kinds.push_back(refrigerator);
    }
    if (cabinet % 4 == 0) {
        kinds.push_back(remote_stock);
    }
    return kinds;
}

// Keeps only letters and digits, so "3-N" becomes "3N" and "3N-2" becomes "3N2".
std::string host_part(std::string_view location_number) {
    std::string part;
    for (char c : location_number) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            part += c;
        }
    }
    return part;
}

// Drops everything but letters and lowercases the rest, so "O'Brien" becomes "obrien".
std::string lower_letters(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

// Pads values 0 to 9 with a leading zero, so 7 becomes "07" and 12 stays "12".
std::string two_digit(std::int64_t value) {
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Holds references to the database, options and generator, so it must not outlive them;
// write_reference uses it as a temporary. write moves data_ out, so only the first call returns
// the collected keys.
class reference_writer {
public:
    reference_writer(sqlite_db& db, const options& opts, moment clock, random& rng)
        : db_(db), opts_(opts), clock_(clock), rng_(rng), cabinets_(cabinet_count(opts)) {}

    reference_data write() {
        write_facility();
        write_statuses();
        write_locations_and_cabinets();
        write_supplies();
        write_positions();
        write_users();
        write_patients_and_visits();
        write_version_tables();
        return std::move(data_);
    }

private:
    // FACILITYKEY is always 1; the look-back and version are taken straight from the options.
    void write_facility() {
        statement insert(db_, "INSERT INTO FACILITY (FACILITYKEY, FACILITYNAME, "
                              "REPORTDATECRITERIA, DBVERSION) VALUES (1, ?1, ?2, ?3)");
        insert.text(1, "Riverside General Hospital")
            .integer(2, opts_.report_days)
            .text(3, opts_.dbversion)
            .run();
    }

    void write_statuses() {
        statement insert(db_, "INSERT INTO STATUS (STATUSKEY, STATUSDESCRIPTION) VALUES (?1, ?2)");
        for (const auto& row : statuses()) {
            insert.integer(1, row.key).text(2, row.description).run();
        }
    }

    // Each cabinet c goes to location c % location_count, so the first location_count cabinets
    // each open a location and later ones become auxiliary cabinets there. Because location_count
    // never exceeds the cabinet count, every location gets at least one cabinet and one terminal.
    void write_locations_and_cabinets() {
        const auto units = nursing_units();
        // About two cabinets in three stand on a unit of their own; the rest are auxiliary
        // cabinets beside them. Large installations repeat the units in further buildings.
        const auto location_count = std::max<std::int64_t>(1, (cabinets_ * 2 + 2) / 3);
        statement location(db_, "INSERT INTO LOCATION (LOCATIONKEY, LOCATIONNUMBER, "
                                "LOCATIONDESCRIPTION) VALUES (?1, ?2, ?3)");
        std::vector<std::string> numbers;
        std::vector<std::string> descriptions;
        for (std::int64_t l = 0; l < location_count; ++l) {
            const auto& unit = units[static_cast<std::size_t>(l) % units.size()];
            // Units repeat once all are used. Location units.size() + 2 gets the third unit again,
            // numbered with "-2" and described with ", Building 2".
            const auto building = static_cast<std::size_t>(l) / units.size() + 1;
            numbers.push_back(std::string(unit.number) +
                              (building > 1 ? "-" + std::to_string(building) : ""));
            descriptions.push_back(std::string(unit.description) +
                                   (building > 1 ? ", Building " + std::to_string(building) : ""));
            location.integer(1, l + 1).text(2, numbers.back()).text(3, descriptions.back()).run();
        }
        // Sized here so write_users and write_patients_and_visits can index these lists by
        // location.
        data_.nurses_by_location.resize(static_cast<std::size_t>(location_count));
        data_.visits_by_location.resize(static_cast<std::size_t>(location_count));

        statement cabinet(db_, "INSERT INTO CABINET (CABINETKEY, CABINETDESCRIPTION, "
                               "LOCATIONKEY) VALUES (?1, ?2, ?3)");
        statement terminal(db_,
                           "INSERT INTO DT (DTKEY, NODENAME, DTDESCRIPTION) VALUES (?1, ?2, ?3)");
        statement controller(db_, "INSERT INTO CTRLR (CONTROLLERKEY, CONTROLLERTYPEKEY, DTKEY, "
                                  "CABINETKEY, CONTROLLERDESCRIPTION) VALUES (?1, ?2, ?3, ?4, ?5)");
        std::vector<std::int64_t> terminal_of_location(static_cast<std::size_t>(location_count));
        std::vector<std::int64_t> cabinets_at_location(static_cast<std::size_t>(location_count));
        std::int64_t controller_key = 0;
        for (std::int64_t c = 0; c < cabinets_; ++c) {
            const auto l = static_cast<std::size_t>(c % location_count);
            const std::int64_t cabinet_key = c + 1;
            // The first cabinet of a unit gets the unit's terminal; later ones are auxiliary
            // cabinets served by that same terminal.
            if (cabinets_at_location[l] == 0) {
                // DTKEY equals LOCATIONKEY, one terminal per location, created with that
                // location's first cabinet.
                terminal_of_location[l] = static_cast<std::int64_t>(l) + 1;
                const std::string node = "DT-" + host_part(numbers[l]) + "-01";
                const std::string description = descriptions[l] + " Terminal";
                terminal.integer(1, terminal_of_location[l]).text(2, node).text(3, description);
                terminal.run();
            }
            ++cabinets_at_location[l];
            // The first cabinet takes the location's description; the second gets " Aux 1", the
            // third " Aux 2", and so on.
            const std::string description =
                cabinets_at_location[l] == 1
                    ? descriptions[l]
                    : descriptions[l] + " Aux " + std::to_string(cabinets_at_location[l] - 1);
            cabinet.integer(1, cabinet_key)
                .text(2, description)
                .integer(3, static_cast<std::int64_t>(l) + 1)
                .run();
            for (const auto& kind : controllers_of_cabinet(c)) {
                // Controller keys run consecutively across all cabinets, starting at 1.
                ++controller_key;
                controller.integer(1, controller_key)
                    .integer(2, kind.type)
                    .integer(3, terminal_of_location[l])
                    .integer(4, cabinet_key)
                    .text(5, kind.description)
                    .run();
                // Recorded with its cabinet and location index so write_positions can lay out its
                // pockets.
                controllers_.push_back({controller_key, cabinet_key, l, kind});
            }
        }
    }

    // Class keys are 1 to the number of classes, and SUPPLYKEY is the formulary index plus 1;
    // write_positions relies on that same mapping.
    void write_supplies() {
        statement cdc(db_, "INSERT INTO CUSTOMERDEFINEDCLASS (CUSTOMERDEFINEDCLASSKEY, "
                           "DESCRIPTION) VALUES (?1, ?2)");
        const auto classes = customer_defined_classes();
        for (std::size_t i = 0; i < classes.size(); ++i) {
            cdc.integer(1, static_cast<std::int64_t>(i) + 1).text(2, classes[i]).run();
        }
        statement supply(db_, "INSERT INTO SUPPLY (SUPPLYKEY, SUPPLYGENERICNAME, SUPPLYTRADENAME, "
                              "SUPPLYSIZE, SUPPLYSIZEUNITS, SUPPLYSTRENGTH, DEACLASS, "
                              "CUSTOMERDEFINEDCLASSKEY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        const auto drugs = formulary();
        for (std::size_t i = 0; i < drugs.size(); ++i) {
            const auto& drug = drugs[i];
            supply.integer(1, static_cast<std::int64_t>(i) + 1).text(2, drug.generic_name);
            // Some products are stocked under their generic name only.
            if (i % 10 == 9) {
                supply.null(3);
            } else {
                supply.text(3, trade_name(i));
            }
            drug.size ? supply.text(4, *drug.size) : supply.null(4);
            drug.units ? supply.text(5, *drug.units) : supply.null(5);
            supply.text(6, drug.strength);
            // The optional overload writes NULL when the drug has no schedule.
            supply.integer(7, drug.schedule ? std::optional<std::int64_t>(*drug.schedule)
                                            : std::nullopt);
            // Schedule 2 drugs always get class key 1. Others get a class from 2 up in 45% of
            // cases and NULL otherwise; between needs at least two classes here.
            const bool high_alert = drug.schedule && *drug.schedule == 2;
            if (high_alert) {
                supply.integer(8, 1);
            } else if (rng_.chance(450)) {
                supply.integer(8, rng_.between(2, static_cast<std::int64_t>(classes.size())));
            } else {
                supply.null(8);
            }
            supply.run();
        }
    }

    // Type 9 controllers get only lids: physical rows and pockets, but no supply positions. Other
    // types lay out 8 pockets per drawer, with physical number drawer * 100 + slot. For example, j
    // = 10 gives drawer 2, slot 3, number 203, "Drawer 2 Pocket 3" and "D2-P03". Type 255 writes
    // no physical rows and has no empty pockets. Lid and pocket keys share one counter.
    void write_positions() {
        statement physical(db_, "INSERT INTO PHYSICALPOSITION (PHYSICALPOSITIONKEY, "
                                "CONTROLLERKEY, PHYSICALPOSITION, PPDESCRIPTION) "
                                "VALUES (?1, ?2, ?3, ?4)");
        statement position(db_, "INSERT INTO SUPPLYPO (SUPPLYPOSITIONKEY, CONTROLLERKEY, "
                                "CABINETKEY, LOGICALPOSITION, PHYSICALPOSITION, SPDESCRIPTION, "
                                "SPQUANTITY, SUPPLYKEY) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        const auto drugs = formulary();
        std::int64_t physical_key = 0;
        std::int64_t position_key = 0;
        for (const auto& ctrl : controllers_) {
            const int type = ctrl.kind.type;
            const std::int64_t count =
                rng_.between(ctrl.kind.min_positions, ctrl.kind.max_positions);
            if (type == 9) {
                for (std::int64_t p = 1; p <= count; ++p) {
                    ++physical_key;
                    const std::string description = "Lid " + std::to_string(p);
                    physical.integer(1, physical_key)
                        .integer(2, ctrl.key)
                        .integer(3, p)
                        .text(4, description)
                        .run();
                    data_.pockets.push_back({physical_key, ctrl.location});
                }
                continue;
            }
            // A few pockets of a drawer stay empty; accesses to them have no supply position.
            const std::int64_t empty = type == 255 ? 0 : rng_.between(1, 3);
            for (std::int64_t j = 0; j < count + empty; ++j) {
                const std::int64_t drawer = j / 8 + 1;
                const std::int64_t slot = j % 8 + 1;
                const std::int64_t physical_number = drawer * 100 + slot;
                // Stays empty for type 255, so remote positions have neither a physical row nor a
                // PHYSICALPOSITION value.
                std::optional<std::int64_t> pp_key;
                if (type != 255) {
                    pp_key = ++physical_key;
                    const std::string description =
                        (type == 11 ? "Shelf " : "Drawer ") + std::to_string(drawer) +
                        (type == 11 ? " Bin " : " Pocket ") + std::to_string(slot);
                    physical.integer(1, *pp_key)
                        .integer(2, ctrl.key)
                        .integer(3, physical_number)
                        .text(4, description)
                        .run();
                }
                if (pp_key) {
                    data_.pockets.push_back({*pp_key, ctrl.location});
                }
                if (j >= count) {
                    continue;
                }
                ++position_key;
                // The drug is drawn uniformly over the formulary; its SUPPLYKEY is the index plus
                // 1.
                const std::size_t drug = rng_.below(drugs.size());
                const std::int64_t par = type == 255 ? rng_.between(50, 200) : rng_.between(10, 40);
                position.integer(1, position_key)
                    .integer(2, ctrl.key)
                    .integer(3, ctrl.cabinet)
                    .integer(4, j + 1)
                    .integer(5, type == 255 ? std::nullopt
                                            : std::optional<std::int64_t>(physical_number));
                const std::string description =
                    type == 255 ? "Remote Bin " + std::to_string(j + 1)
                                : (type == 11 ? "S" : "D") + std::to_string(drawer) +
                                      (type == 11 ? "-B" : "-P") + two_digit(slot);
                // About 2% of positions get a NULL description.
                if (rng_.chance(20)) {
                    position.null(6);
                } else {
                    position.text(6, description);
                }
                position.integer(7, par).integer(8, static_cast<std::int64_t>(drug) + 1).run();
                const auto& d = drugs[drug];
                // Counted means the drug has a schedule from 1 to 5.
                const bool counted = d.schedule && *d.schedule >= 1 && *d.schedule <= 5;
                // One in four pockets starts below par, so refills come early as well as late.
                const std::int64_t stock = rng_.chance(250) ? par / 2 : par;
                // The last two fields are four times par and four times the starting stock.
                data_.positions.push_back({position_key, pp_key,
                                           static_cast<std::int64_t>(drug) + 1, ctrl.location, type,
                                           d.fractional, counted, par * 4, stock * 4});
            }
        }
    }

    // User keys follow creation order. Each location first gets 10 to 18 nurses, then 8 pharmacy
    // users are added, then one account without a first name and one without a last name. USERID
    // is the lowercased first initial, the lowercased letters of the last name (or "user" when it
    // is missing) and the key. For example, "Mary O'Neil" with key 12 gives "moneil12". The key
    // suffix keeps IDs distinct even when names repeat.
    void write_users() {
        statement user(db_, "INSERT INTO USERS (USERKEY, USERID, USERFIRSTNAME, USERLASTNAME) "
                            "VALUES (?1, ?2, ?3, ?4)");
        const auto first = first_names();
        const auto last = last_names();
        std::int64_t key = 0;
        auto add = [&](std::optional<std::string_view> first_name,
                       std::optional<std::string_view> last_name) {
            ++key;
            const std::string id =
                (first_name ? lower_letters(first_name->substr(0, 1)) : std::string()) +
                (last_name ? lower_letters(*last_name) : std::string("user")) + std::to_string(key);
            user.integer(1, key).text(2, id);
            first_name ? user.text(3, *first_name) : user.null(3);
            last_name ? user.text(4, *last_name) : user.null(4);
            user.run();
            return key;
        };
        for (auto& nurses : data_.nurses_by_location) {
            const std::int64_t count = rng_.between(10, 18);
            for (std::int64_t i = 0; i < count; ++i) {
                nurses.push_back(add(rng_.pick(first), rng_.pick(last)));
            }
        }
        for (int i = 0; i < 8; ++i) {
            data_.pharmacy_users.push_back(add(rng_.pick(first), rng_.pick(last)));
        }
        // Accounts with one name missing exist in real user tables (interfaces, imports).
        data_.pharmacy_users.push_back(add(std::nullopt, "INTERFACE"));
        // front() needs at least one location, which write_locations_and_cabinets always creates.
        data_.nurses_by_location.front().push_back(add("ANN", std::nullopt));
    }

    void write_patients_and_visits() {
        // For example, 100000 events give 1000 patients and 1250 visits; the count never drops
        // below 200 or exceeds 50000.
        const auto patients = std::clamp<std::int64_t>(opts_.events / 100, 200, 50000);
        statement patient(db_, "INSERT INTO PATIENT (PATIENTKEY, PATIENTFIRSTNAME, "
                               "PATIENTLASTNAME, PATIENTIDNUMBER) VALUES (?1, ?2, ?3, ?4)");
        const auto first = first_names();
        const auto last = last_names();
        for (std::int64_t p = 1; p <= patients; ++p) {
            patient.integer(1, p);
            // Unidentified patients (trauma, newborns) come without first name or ID number.
            rng_.chance(20) ? patient.null(2) : patient.text(2, rng_.pick(first));
            patient.text(3, rng_.pick(last));
            // The ID grows with p, so no two patients share one.
            const std::string id = std::to_string(40000000 + p * 37);
            rng_.chance(40) ? patient.null(4) : patient.text(4, id);
            patient.run();
        }
        statement visit(db_, "INSERT INTO VISIT (VISITKEY, PATIENTKEY, LOCATIONKEY, BEDNUMBER, "
                             "ADMITDATE) VALUES (?1, ?2, ?3, ?4, ?5)");
        const auto visits = patients * 5 / 4;
        const auto locations = data_.visits_by_location.size();
        const std::int64_t admit_span = (opts_.days + 10) * 86400;
        for (std::int64_t v = 1; v <= visits; ++v) {
            // The location index is drawn first. About 1% of visits store a NULL LOCATIONKEY but
            // are still listed under that location.
            const std::size_t l = rng_.below(locations);
            visit.integer(1, v).integer(2, rng_.between(1, patients));
            // A visit not yet placed on a unit still belongs to the unit that cares for it.
            rng_.chance(10) ? visit.null(3) : visit.integer(3, static_cast<std::int64_t>(l) + 1);
            // The bed is a room number plus "A" or "B". For location index 7, the room is 201 to
            // 240 because 7 % 6 + 1 is 2; about 6% of visits store no bed.
            const std::string bed = std::to_string(rng_.between(1, 40) + 100 * (l % 6 + 1)) + "-" +
                                    static_cast<char>('A' + rng_.below(2));
            // Emergency and outpatient visits have no bed.
            rng_.chance(60) ? visit.null(4) : visit.text(4, bed);
            // Admissions lie between 1 hour and days + 10 days before the clock. With 30 days,
            // some are up to 40 days back, earlier than the first event.
            const std::string admitted =
                moment_text(clock_ - std::chrono::seconds(rng_.between(3600, admit_span)));
            visit.text(5, admitted).run();
            data_.visits_by_location[l].push_back(v);
        }
    }

    // Fixed rows with no random draws.
    void write_version_tables() {
        db_.exec("INSERT INTO APPTYPE (APPTYPEKEY, APPTYPEDESCRIPTION) VALUES "
                 "(1, 'Cabinet Console'), (2, 'Pharmacy Console'), (10, 'Report Server');"
                 "INSERT INTO DEPARTMENT (DEPARTMENTKEY, DEPARTMENTNAME, PRODUCTFILTER) VALUES "
                 "(1, 'Pharmacy', NULL), (2, 'Nursing', 'NURS'), (3, 'Anesthesia', 'ANES');"
                 "INSERT INTO NODE (NODEKEY, NODENAME, DEPARTMENTKEY, IPADDRESS) VALUES "
                 "(1, 'PHARMACY1', 1, '10.20.0.15');"
                 "INSERT INTO APPLICATION (APPLICATIONKEY, NODEKEY, APPTYPEKEY, APPLICATIONNAME, "
                 "VERSIONNUMBER, SESSIONID) VALUES (1, 1, 10, 'PHARMACY1Report ', '4.2', NULL);");
    }

    // location is the index into the per-location lists, one less than LOCATIONKEY.
    struct controller_row {
        std::int64_t key;
        std::int64_t cabinet;
        std::size_t location;
        controller_kind kind;
    };

    sqlite_db& db_;
    const options& opts_;
    moment clock_;
    random& rng_;
    std::int64_t cabinets_;
    std::vector<controller_row> controllers_;
    reference_data data_;
};

} // namespace

reference_data write_reference(sqlite_db& db, const options& opts, moment clock, random& rng) {
    return reference_writer(db, opts, clock, rng).write();
}

} // namespace geninstall
