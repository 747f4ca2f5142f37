/*
 * Builds the requested installation database. generate checks the clock span, makes the
 * discrepancy plan and refuses an existing output unless forced. fill then writes everything into
 * a ".partial" file, which is renamed over the target only after success. Inside one transaction,
 * fill creates the schema and loads the reference data and then the events, with indexes dropped
 * during the load and recreated afterwards, and returns a timing summary. The plan, reference and
 * event steps each draw from their own generator, seeded from opts.seed mixed with a stream
 * constant.
 */
#include "schema/geninstall/generate.hpp"

#include "schema/geninstall/events.hpp"
#include "schema/geninstall/reference.hpp"
#include "schema/geninstall/schema_text.hpp"
#include "schema/geninstall/sqlite_db.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace geninstall {

namespace {

namespace fs = std::filesystem;

// Separate streams keep the reference data the same when only the event options change.
constexpr std::uint64_t plan_stream = 0x706C616E;
constexpr std::uint64_t reference_stream = 0x72656673;
constexpr std::uint64_t event_stream = 0x65766E74;

// Besides returning the definitions, this drops every index it lists, so running the returned
// texts in order restores them. Indexes whose sql is NULL are the automatic ones SQLite makes for
// UNIQUE and PRIMARY KEY constraints. They are left in place because they cannot be dropped or
// rebuilt from text.
std::vector<std::string> index_definitions(sqlite_db& db) {
    std::vector<std::string> names;
    std::vector<std::string> definitions;
    {
        statement query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql "
                            "IS NOT NULL ORDER BY rowid");
        while (query.next_row()) {
            names.push_back(query.column_text(0));
            definitions.push_back(query.column_text(1));
        }
    }
    for (const auto& name : names) {
        db.exec("DROP INDEX " + name);
    }
    return definitions;
}

std::string fill(sqlite_db& db, const options& opts, moment clock, const event_plan& plan) {
    const auto started = std::chrono::steady_clock::now();
    // With journaling and syncing off, a crash mid-load can leave the file unusable; these
    // settings only ever apply to the ".partial" file, which generate removes on failure. A
    // negative cache_size is in KiB, so this asks for 512 MiB.
    db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA locking_mode = "
            "EXCLUSIVE; PRAGMA cache_size = -524288; PRAGMA temp_store = MEMORY;");
    // The whole build, schema included, is one transaction, ended by the COMMIT below.
    db.exec("BEGIN");
    db.exec(std::string(sqlite_schema()));
    // Loading into a table without indexes and sorting once afterwards is several times
    // faster than keeping the indexes up to date row by row.
    const auto indexes = index_definitions(db);

    random reference_rng(opts.seed ^ reference_stream);
    // write_reference must run before write_events, because it returns the pockets, positions,
    // users and visits that the events are drawn from.
    auto reference = write_reference(db, opts, clock, reference_rng);
    random event_rng(opts.seed ^ event_stream);
    const auto counts = write_events(db, plan, reference, clock, event_rng);
    // Taken before the indexes are rebuilt, so the summary can split load time from index time.
    const auto loaded = std::chrono::steady_clock::now();
    for (const auto& definition : indexes) {
        db.exec(definition);
    }
    // Replaces the schema's DUAL view with one whose SYSDATE is always the clock text.
    if (opts.freeze_clock) {
        db.exec("DROP VIEW DUAL; CREATE VIEW DUAL AS SELECT '" + moment_text(clock) +
                "' AS SYSDATE;");
    }
    db.exec("COMMIT");
    const auto finished = std::chrono::steady_clock::now();

    const double load_s = std::chrono::duration<double>(loaded - started).count();
    const double total_s = std::chrono::duration<double>(finished - started).count();
    char summary[512];
    // Index time is total minus load time. The rate falls back to 0 for a zero duration; for
    // example, 100000 events in 40 s gives 150000 per minute.
    std::snprintf(summary, sizeof summary,
                  "%s: %lld events (%lld discrepancies, %lld unresolved in the last 24 hours) "
                  "from %s to %s\n"
                  "loaded in %.1f s, indexed in %.1f s, %.0f events per minute overall\n",
                  opts.out.c_str(), static_cast<long long>(counts.events),
                  static_cast<long long>(counts.discrepancies),
                  static_cast<long long>(opts.unresolved), moment_text(plan.start).c_str(),
                  moment_text(clock).c_str(), load_s, total_s - load_s,
                  total_s > 0 ? static_cast<double>(counts.events) * 60.0 / total_s : 0.0);
    return summary;
}

} // namespace

std::string generate(const options& opts) {
    // The clock is read once, so the plan, the reference rows and the events all share the same
    // "now".
    const moment clock = opts.clock.value_or(local_now());
    // For example, --days 3650 with --clock "1905-01-01 00:00:00" would start the events in 1895
    // and is refused.
    if (clock - std::chrono::days(opts.days) <
        std::chrono::local_days{std::chrono::year{1900} / 1 / 1}) {
        throw argument_error("the events would start before 1900; give a later --clock");
    }
    // The plan is made, and its argument errors are thrown, before any file is touched.
    random plan_rng(opts.seed ^ plan_stream);
    const event_plan plan = make_plan(opts, clock, plan_rng);

    const fs::path out(opts.out);
    // The error_code overloads do not throw; if exists fails, it reports false and the check
    // passes.
    std::error_code ec;
    if (fs::exists(out, ec) && !opts.force) {
        throw argument_error(opts.out + " exists; give --force to replace it");
    }
    if (fs::is_directory(out, ec)) {
        throw argument_error(opts.out + " is a directory");
    }
    // The installation is built beside its target and moved into place only when complete,
    // so a failed run never leaves a half-written database under the requested name.
    const fs::path partial(opts.out + ".partial");
    // A leftover ".partial" file is removed first; a failure to remove it is ignored here.
    fs::remove(partial, ec);
    std::string summary;
    try {
        // db is destroyed at the end of the try block, before either the rename or the cleanup in
        // catch touches the file.
        sqlite_db db(partial.string());
        summary = fill(db, opts, clock, plan);
    } catch (...) {
        fs::remove(partial, ec);
        throw;
    }
    // Renaming replaces an existing target, which only --force lets through the check above.
    fs::rename(partial, out);
    return summary;
}

} // namespace geninstall
