// Prints previous-access reports into one print job, as a run does, and reports pages per
// second and the peak memory of the process for each number of reports. Each count runs in a
// child process of its own, so every peak is that run's alone.
//
//   render_bench [--rows N] [--destination NAME] [--keep DIR] [COUNT...]
//
// COUNT: reports per job (default 1 100 1000). --rows: previous accesses per report (default
// 5, the run's default). --destination: also stream the job to that CUPS destination
// (default none). --keep: write the archive PDFs into DIR and keep them.

#include "platform/db/session.hpp"
#include "platform/engine/datastore.hpp"
#include "platform/engine/registry.hpp"
#include "platform/print/print_job.hpp"
#include "reportdefs/dtb_prevaccess_w_hdr.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::engine::column_kind;
using platform::engine::datastore;

// Defaults used when a flag is absent. An empty keep sends the archive into the per-count
// temporary folder, which main removes after the child ends. The counts stay empty until main
// either fills them from the arguments or falls back to its default list.
struct options {
    long rows = 5;
    std::string destination = "none";
    std::filesystem::path keep;
    std::vector<long> counts;
};

// A plausible value for each previous-access column, so texts have realistic widths.
std::string sample(const std::string& column, column_kind kind, long row) {
    // Gives SQL literal text: datetimes and texts come quoted, numbers bare. The row number varies
    // the hour digit and the number, so rows differ. Row 12 gives hour digit 2 (12 % 10) and the
    // number 8 (3 + 12 % 7 = 3 + 5). Columns not named here get one fixed quoted text.
    if (kind == column_kind::datetime) {
        return "'2026-03-04 0" + std::to_string(row % 10) + ":15:42'";
    }
    if (kind == column_kind::number) {
        return column == "event_status" ? "18" : std::to_string(3 + row % 7);
    }
    if (column == "cspdescription")
        return "'Drawer 3 Pocket 12'";
    if (column == "patient_first_name")
        return "'Margaret'";
    if (column == "patient_last_name")
        return "'Oppenheimer-Castellanos'";
    if (column == "patient_id_number")
        return "'MRN00482913'";
    if (column == "location_number")
        return "'4 West'";
    if (column == "bed_number")
        return "'412-B'";
    if (column == "status_description")
        return "'Remove'";
    if (column == "user_first_name")
        return "'Christopher'";
    if (column == "user_last_name")
        return "'Vanderbilt'";
    if (column == "supply_size")
        return "'2.5'";
    if (column == "supply_size_units")
        return "'mL'";
    if (column == "supply_generic_name")
        return "'Hydromorphone HCl 2 mg/mL injection'";
    if (column == "supply_trade_name")
        return "'Dilaudid 2 mg/mL'";
    if (column == "resolutionflag")
        return "'Y'";
    return "'Cabinet 7 Bin 4'";
}

// A failed statement ends the process with status 1. Since this runs in the forked child, main
// sees a non-zero exit and stops the whole bench with 1.
void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "SQL failed: %s\n", error != nullptr ? error : "?");
        std::exit(1);
    }
}

// A file holding `rows` previous accesses, and a definition with the report's columns that
// reads them, to fill the report view the way the run does (rowsmove).
void prepare_rows(const std::filesystem::path& file, long rows) {
    // The table mirrors the report's columns by position, as C0, C1 and so on, all TEXT. The same
    // name list becomes the registered SELECT, so the source returns its columns in the report
    // definition's order.
    const auto report = dtb_prevaccess_w_hdr_definition();
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    std::string create = "CREATE TABLE PA (";
    std::string names;
    for (std::size_t i = 0; i < report.columns.size(); ++i) {
        // With three report columns this builds "C0, C1, C2" and "CREATE TABLE PA (C0 TEXT, C1
        // TEXT, C2 TEXT". The leading separator is left out only for the first column.
        names += (i ? ", C" : "C") + std::to_string(i);
        create += (i ? ", C" : "C") + std::to_string(i) + " TEXT";
    }
    exec(db, create + ")");
    // One INSERT per row, numbered from 1, so sample varies each row's hour digit and number.
    for (long r = 1; r <= rows; ++r) {
        std::string values;
        for (std::size_t i = 0; i < report.columns.size(); ++i) {
            values += (i ? ", " : "") + sample(report.columns[i].name, report.columns[i].kind, r);
        }
        exec(db, "INSERT INTO PA VALUES (" + values + ")");
    }
    sqlite3_close(db);

    // The lambda captures the definition and name list by value, so the registered factory still
    // has them after this function returns. The report's own definition is registered too, because
    // the view's set_dataobject looks it up by name.
    platform::engine::register_definition("bench_prevaccess_rows", [report, names] {
        platform::engine::definition d;
        d.name = "bench_prevaccess_rows";
        d.sql = "SELECT " + names + " FROM PA";
        d.columns = report.columns;
        return d;
    });
    platform::engine::register_definition("dtb_prevaccess_w_hdr", dtb_prevaccess_w_hdr_definition);
}

// Joins all 24 header texts into one modify command of the form object.text='text', separated by
// spaces. Only the count text changes per report; for report 3 of 100 it reads "Discrepancy 3 of
// 100".
void fill_header(datastore& view, long report, long total) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"st_cntvar_count",
         "Discrepancy " + std::to_string(report) + " of " + std::to_string(total)},
        {"st_location_number", "4 West Surgical Intensive Care"},
        {"st_cabinet_description", "Main Station Cabinet 7"},
        {"st_supply_position", "Drawer 3 Pocket 12"},
        {"st_event_date", "03/04/2026 09:05:03 AM"},
        {"st_date_posted", "03/04/2026 09:05:07 AM"},
        {"st_generic_name", "Hydromorphone HCl 2 mg/mL injection"},
        {"st_trade_name", "Dilaudid 2 mg/mL"},
        {"st_size", "2.5 mL"},
        {"st_strength", "2 mg/mL"},
        {"st_dea_schedule", "2"},
        {"st_customer_defined_class", "Opioid"},
        {"st_quantity", "7.5 mL"},
        {"st_status", "Remove"},
        {"st_patient", "Oppenheimer-Castellanos, Margaret / MRN00482913"},
        {"st_room", "4 West / 412-B"},
        {"st_user", "Vanderbilt, Christopher"},
        {"st_resolved", "N"},
        {"st_user_count", "3"},
        {"st_system_count", "4"},
        {"st_discrepant_count", "1"},
        {"st_user_dispense_count", "2"},
        {"st_system_dispense_count", "3"},
        {"st_discrepant_count2", "1"},
    };
    std::string command;
    for (const auto& [object, text] : texts) {
        command += object + ".text='" + text + "' ";
    }
    view.modify(command);
}

// ru_maxrss is the highest resident size the process has reached so far and never falls. That is
// why one reading is taken before the job opens and another after it closes.
long current_peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Returns 0 or 1, and main's child passes that straight on as its exit code.
int run_one(const options& o, long reports, const std::filesystem::path& folder) {
    prepare_rows(folder / "rows.db", o.rows);
    platform::db::session session;
    session.DBMS = "SQLite";
    session.Database = (folder / "rows.db").string();
    if (session.connect() != 0) {
        std::fprintf(stderr, "cannot open the rows: %s\n", session.sqlerrtext().c_str());
        return 1;
    }
    // The source reads the file through the bench definition; the view has the report's layout and
    // is what gets printed.
    datastore source;
    source.set_dataobject("bench_prevaccess_rows");
    source.settransobject(session);
    datastore view;
    view.set_dataobject("dtb_prevaccess_w_hdr");
    view.set_print_orientation(1);
    const long before_kb = current_peak_kb();

    platform::print::job_settings settings;
    settings.destination = o.destination;
    settings.pdf_directory = o.keep.empty() ? folder : o.keep;
    // A fixed archive day keeps the archive file's dating independent of the clock. No `today` is
    // set, so the pages fall back to whatever the print job uses by default.
    settings.archive_day = platform::date_of(*platform::make_datetime(2026, 3, 4));
    // The clock starts before the job opens and stops after close, so the time includes delivery:
    // writing the PDF and any CUPS stream.
    const auto start = std::chrono::steady_clock::now();
    platform::print::print_job job(settings);
    job.open("Bench Report " + std::to_string(reports) + " (09:05:03)");
    for (long r = 1; r <= reports; ++r) {
        // The view is emptied and the rows are read afresh for every report. Each printed report
        // thus holds exactly the requested number of rows and one header, the way a run fills one
        // report per discrepancy.
        view.reset();
        source.retrieve({});
        source.rowsmove(1, source.rowcount(), platform::engine::buffer::primary, view, 0,
                        platform::engine::buffer::primary);
        fill_header(view, r, reports);
        // Each print starts on a new page and adds the outline entry "Discrepancy r" to the
        // archived PDF.
        job.print(view, "Discrepancy " + std::to_string(r));
    }
    const auto result = job.close();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // When neither target was reached, the general, CUPS and archive error texts are shown and the
    // child exits with 1.
    if (!result.delivered()) {
        std::fprintf(stderr, "not delivered: %s / %s / %s\n", result.error.c_str(),
                     result.cups_error.c_str(), result.archive_error.c_str());
        return 1;
    }
    // The PDF size is read only when the archive was delivered. A run that reached only the CUPS
    // destination reports 0.0 MB.
    const auto size = result.archive == platform::print::target_status::delivered
                          ? std::filesystem::file_size(result.archive_path)
                          : 0;
    // Pages per second divides by the whole open-to-close time. For example, 2000 pages in 4 s
    // print as 500.0 pages/s.
    std::printf("%6ld reports %6ld pages %8.2f s %8.1f pages/s  peak %7ld KB (before job %ld KB)"
                "  PDF %.1f MB\n",
                reports, result.pages, seconds, static_cast<double>(result.pages) / seconds,
                current_peak_kb(), before_kb, static_cast<double>(size) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    options o;
    // A flag takes the next argument as its value only when one follows. Anything else, a trailing
    // flag included, is read as a count through atol, which gives 0 for text that is not a number.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rows" && i + 1 < argc) {
            o.rows = std::atol(argv[++i]);
        } else if (arg == "--destination" && i + 1 < argc) {
            o.destination = argv[++i];
        } else if (arg == "--keep" && i + 1 < argc) {
            o.keep = argv[++i];
        } else if (arg == "--help") {
            std::puts("render_bench [--rows N] [--destination NAME] [--keep DIR] [COUNT...]");
            return 0;
        } else {
            o.counts.push_back(std::atol(arg.c_str()));
        }
    }
    if (o.counts.empty()) {
        o.counts = {1, 100, 1000};
    }
    for (const long reports : o.counts) {
        // mkdtemp replaces the trailing XXXXXX in place, hence a mutable string whose data() is
        // passed.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "render-bench-XXXXXX").string();
        const std::filesystem::path folder = ::mkdtemp(pattern.data());
        // Flushing before fork keeps output already buffered from being written a second time by
        // the child's copy of the buffer.
        std::fflush(stdout);
        const pid_t child = ::fork();
        // The child runs one count and leaves through _Exit, which skips exit handlers and static
        // destructors and does not flush stdio. Its own flush therefore comes first.
        if (child == 0) {
            const int code = run_one(o, reports, folder);
            std::fflush(stdout);
            std::_Exit(code);
        }
        // The parent waits, then removes the folder with the rows file and any archive not sent
        // elsewhere by --keep. A child that failed or did not exit normally stops the remaining
        // counts, and main returns 1.
        int status = 0;
        ::waitpid(child, &status, 0);
        std::filesystem::remove_all(folder);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            return 1;
        }
    }
    return 0;
}
