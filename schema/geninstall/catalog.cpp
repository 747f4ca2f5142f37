/*
 * Holds the fixed tables an installation is built from: statuses, nursing units, formulary rows,
 * item classes, person names and resolution texts. Each is a constexpr array handed out as a span
 * over static storage, so callers can keep those spans for the life of the program. trade_name is
 * the one computed list. It builds one syllable name per formulary row on its first call, then
 * returns views into that cached list.
 */
#include "schema/geninstall/catalog.hpp"

#include <string>
#include <vector>

namespace geninstall {

namespace {

// Keys are the numbers stored as event statuses. The event writer takes its statuses from these
// keys, for example 18 Remove for removals, and 19, 29, 38 and 39 for the credits and charges that
// resolve discrepancies.
constexpr status_row status_rows[] = {
    {1, "User Sign On"},
    {2, "User Sign Off"},
    {12, "Load"},
    {13, "Unload"},
    {14, "Refill"},
    {15, "Inventory"},
    {16, "Expiration Check"},
    {18, "Remove"},
    {19, "Patient Credit"},
    {22, "Return"},
    {29, "Patient Charge"},
    {33, "Waste"},
    {34, "Blind Count"},
    {37, "Pocket Accessed"},
    {38, "Department Charge"},
    {39, "Department Credit"},
    {47, "Override Remove"},
    {60, "Temperature Alarm"},
    {72, "Return Bin Deposit"},
    {73, "Outdate Removal"},
    {92, "Multi-Dose Remove"},
    {93, "Multi-Dose Waste"},
    {94, "Multi-Dose Return"},
    {95, "Witnessed Waste"},
    {96, "Delayed Waste"},
    {102, "Emergency Remove"},
    {105, "Kit Remove"},
    {107, "Kit Return"},
    {113, "Floor Stock Issue"},
    {122, "Temporary Item Remove"},
};

// Unit numbers are short codes, and some contain an ampersand or an apostrophe; the descriptions
// are free text.
constexpr location_row unit_rows[] = {
    {"4W", "4 West Medical"},      {"5E", "5 East Surgical"},   {"ICU", "Intensive Care"},
    {"ED", "Emergency"},           {"ONW", "O'Neil Wing"},      {"PACU", "Recovery"},
    {"L&D", "Labor and Delivery"}, {"PEDS", "Pediatrics"},      {"3N", "3 North Telemetry"},
    {"ONC", "Oncology"},           {"NICU", "Neonatal ICU"},    {"OR", "Operating Rooms"},
    {"2S", "2 South Ortho"},       {"BH", "Behavioral Health"}, {"CATH", "Cardiac Cath Lab"},
    {"DS", "Day Surgery"},
};

// Shared size and unit strings, named so that the formulary rows below read as words and reuse the
// same views.
constexpr std::string_view size_2_5 = "2.5";
constexpr std::string_view size_1 = "1";
constexpr std::string_view size_10 = "10";
constexpr std::string_view size_0_5 = "0.5";
constexpr std::string_view vial = "vial";
constexpr std::string_view tab = "tab";
constexpr std::string_view amp = "amp";
constexpr std::string_view each = "each";
constexpr std::string_view ml = "mL";
constexpr std::string_view mg = "mg";
constexpr std::string_view patch = "patch";
constexpr std::string_view g = "g";
constexpr std::string_view capsule = "capsule";

// Each row is one presentation, so a generic name can appear more than once with a different
// strength or form. Size and units may each be nullopt, schedule is nullopt for three general
// supplies, and fractional marks the items dispensed in parts of a unit.
constexpr drug_row drug_rows[] = {
    {"psilocybin (study drug)", "25 mg", size_1, capsule, 1, false},
    {"morphine sulfate", "2 mg/mL", size_1, ml, 2, true},
    {"morphine sulfate", "4 mg/mL", size_1, ml, 2, true},
    {"hydromorphone", "1 mg/mL", size_1, ml, 2, true},
    {"hydromorphone", "2 mg", tab, each, 2, false},
    {"fentanyl citrate", "50 mcg/mL", size_2_5, ml, 2, true},
    {"fentanyl", "25 mcg/hr", patch, each, 2, false},
    {"oxycodone", "5 mg", tab, each, 2, true},
    {"oxycodone/acetaminophen", "5 mg/325 mg", tab, each, 2, false},
    {"hydrocodone/acetaminophen", "5 mg/325 mg", tab, each, 2, false},
    {"meperidine", "25 mg/mL", size_1, ml, 2, true},
    {"methadone", "10 mg", tab, each, 2, false},
    {"ketamine", "50 mg/mL", size_10, ml, 3, true},
    {"testosterone cypionate", "200 mg/mL", vial, std::nullopt, 3, false},
    {"lorazepam", "2 mg/mL", size_1, ml, 4, true},
    {"lorazepam", "1 mg", tab, each, 4, true},
    {"midazolam", "1 mg/mL", size_2_5, ml, 4, true},
    {"diazepam", "5 mg", tab, each, 4, false},
    {"alprazolam", "0.25 mg", tab, each, 4, true},
    {"zolpidem", "5 mg", tab, each, 4, false},
    {"tramadol", "50 mg", tab, each, 4, true},
    {"phenobarbital", "65 mg/mL", size_1, ml, 4, true},
    {"pregabalin", "75 mg", std::nullopt, mg, 5, false},
    {"codeine/guaifenesin", "10 mg/100 mg per 5 mL", size_10, ml, 5, true},
    {"lacosamide", "200 mg/20 mL", vial, std::nullopt, 5, false},
    {"pseudoephedrine", "30 mg", tab, each, 6, false},
    {"acetaminophen", "325 mg", tab, each, 37, true},
    {"ibuprofen", "200 mg", tab, each, 37, false},
    {"docusate sodium", "100 mg", std::nullopt, std::nullopt, 37, false},
    {"aspirin", "81 mg", tab, each, 37, false},
    {"ondansetron", "4 mg/2 mL", vial, ml, 38, false},
    {"ondansetron", "4 mg", tab, each, 38, false},
    {"heparin", "5000 units/mL", size_1, ml, 38, true},
    {"enoxaparin", "40 mg/0.4 mL", size_0_5, ml, 38, false},
    {"insulin regular", "100 units/mL", size_10, ml, 38, true},
    {"potassium chloride", "20 mEq", tab, each, 38, false},
    {"furosemide", "10 mg/mL", size_2_5, ml, 38, true},
    {"metoprolol tartrate", "5 mg/5 mL", vial, ml, 38, false},
    {"vancomycin", "1 g", vial, std::nullopt, 38, false},
    {"cefazolin", "1 g", vial, g, 38, false},
    {"ceftriaxone", "1 g", vial, g, 38, false},
    {"piperacillin/tazobactam", "3.375 g", vial, std::nullopt, 38, false},
    {"pantoprazole", "40 mg", vial, std::nullopt, 38, false},
    {"dexamethasone", "4 mg/mL", size_1, ml, 38, true},
    {"naloxone", "0.4 mg/mL", size_1, ml, 38, false},
    {"epinephrine", "1 mg/10 mL", amp, ml, 38, false},
    {"atropine", "1 mg/10 mL", amp, std::nullopt, 38, false},
    {"lidocaine", "1%", size_10, ml, 38, true},
    {"propofol", "10 mg/mL", size_10, ml, 38, true},
    {"labetalol", "5 mg/mL", vial, ml, 38, false},
    {"magnesium sulfate", "2 g/50 mL", std::nullopt, ml, 38, false},
    {"sodium chloride flush", "0.9%", size_10, ml, std::nullopt, false},
    {"dextrose", "50%", size_10, ml, std::nullopt, false},
    {"bacitracin ointment", "500 units/g", std::nullopt, g, std::nullopt, false},
    {"nicotine", "21 mg/24 hr", patch, std::nullopt, 37, false},
};

// Class names are free text and may contain spaces and hyphens.
constexpr std::string_view class_rows[] = {
    "High Alert",  "Look-Alike Sound-Alike", "Refrigerate",     "Hazardous",
    "Floor Stock", "Patient Specific",       "Anesthesia Only",
};

// First names are stored in upper case, like the last names below.
constexpr std::string_view first_name_rows[] = {
    "ANN",    "JAMES",   "MARIA",    "ROBERT", "LINDA",    "DAVID",   "SUSAN",   "MICHAEL",
    "KAREN",  "JOSE",    "PATRICIA", "THOMAS", "NANCY",    "DANIEL",  "LISA",    "PAUL",
    "BETTY",  "MARK",    "SANDRA",   "STEVEN", "DONNA",    "ANDREW",  "CAROL",   "KEVIN",
    "RUTH",   "BRIAN",   "SHARON",   "GEORGE", "MICHELLE", "EDWARD",  "LAURA",   "RONALD",
    "EMILY",  "ANTHONY", "KIMBERLY", "JASON",  "DEBORAH",  "MATTHEW", "JESSICA", "GARY",
    "AMY",    "TIMOTHY", "ANGELA",   "JOSHUA", "HELEN",    "NGUYEN",  "PRIYA",   "WEI",
    "FATIMA", "OMAR",    "SIOBHAN",  "MATEO",
};

// Some last names contain apostrophes, spaces or a hyphen, so the generated people include names
// that need quoting or that have more than one word.
constexpr std::string_view last_name_rows[] = {
    "SMITH",    "JOHNSON", "WILLIAMS",  "BROWN",      "JONES",           "GARCIA",
    "MILLER",   "DAVIS",   "RODRIGUEZ", "MARTINEZ",   "HERNANDEZ",       "LOPEZ",
    "GONZALEZ", "WILSON",  "ANDERSON",  "THOMAS",     "TAYLOR",          "MOORE",
    "JACKSON",  "MARTIN",  "LEE",       "PEREZ",      "THOMPSON",        "WHITE",
    "HARRIS",   "SANCHEZ", "CLARK",     "RAMIREZ",    "LEWIS",           "ROBINSON",
    "WALKER",   "YOUNG",   "ALLEN",     "KING",       "WRIGHT",          "SCOTT",
    "TORRES",   "NGUYEN",  "HILL",      "FLORES",     "GREEN",           "ADAMS",
    "O'HARA",   "O'NEIL",  "D'ANGELO",  "MCALLISTER", "VAN DYKE",        "PATEL",
    "KOWALSKI", "OKAFOR",  "LINDQVIST", "BAPTISTE",   "SCHMIDT-HOLLAND",
};

// The event writer picks one of these at random for the log row of each resolved discrepancy.
constexpr std::string_view resolution_rows[] = {
    "Recounted; count corrected",
    "Dose documented late in the chart",
    "Wasted dose not recorded; witnessed waste entered",
    "Miscount at refill; pharmacy verified stock",
    "Returned to pharmacy without return transaction",
    "Dropped tablet; disposed per policy",
    "Previous user count error",
    "Unable to determine cause; reported to nurse manager",
};

// The three lists have 14, 12 and 9 entries. Since each step in trade_name is coprime with its
// list's length, a row index is fixed by its remainders modulo all three, so names only repeat
// after lcm(14, 12, 9) = 252 rows, which is more than the formulary holds.
constexpr std::string_view syllables_a[] = {"Zor", "Pel", "Tri", "Ven",  "Cal",  "Mira", "Lun",
                                            "Dex", "Oxa", "Nor", "Sera", "Quin", "Vel",  "Ami"};
constexpr std::string_view syllables_b[] = {"val", "tra", "qui", "nor", "dal", "ren",
                                            "mex", "lid", "pra", "zen", "cor", "tas"};
constexpr std::string_view syllables_c[] = {"ex", "in", "ol", "ar", "ix", "um", "a", "on", "yl"};

} // namespace

// Each accessor converts a constexpr array with static storage into a span, so the spans stay
// valid until program exit.
std::span<const status_row> statuses() {
    return status_rows;
}
std::span<const location_row> nursing_units() {
    return unit_rows;
}
std::span<const drug_row> formulary() {
    return drug_rows;
}
std::span<const std::string_view> customer_defined_classes() {
    return class_rows;
}
std::span<const std::string_view> first_names() {
    return first_name_rows;
}
std::span<const std::string_view> last_names() {
    return last_name_rows;
}
std::span<const std::string_view> resolution_texts() {
    return resolution_rows;
}

std::string_view trade_name(std::size_t index) {
    // A function-local static is initialised once, even when the first calls run concurrently. The
    // strings then live until program exit, so the returned views stay valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> built;
        // One name per formulary row. Row 0 takes syllables 0, 3 and 1, giving "Zor"+"nor"+"in" =
        // "Zornorin"; row 1 takes 5, 10 and 5, giving "Mira"+"cor"+"um".
        for (std::size_t i = 0; i < std::size(drug_rows); ++i) {
            // Steps coprime with each list length give distinct combinations for every entry.
            built.push_back(std::string(syllables_a[(i * 5) % std::size(syllables_a)]) +
                            std::string(syllables_b[(i * 7 + 3) % std::size(syllables_b)]) +
                            std::string(syllables_c[(i * 4 + 1) % std::size(syllables_c)]));
        }
        return built;
    }();
    // Indices past the end of the formulary wrap around, so every index gets a name, and index i
    // and index i plus the row count share the same one.
    return names[index % names.size()];
}

} // namespace geninstall
