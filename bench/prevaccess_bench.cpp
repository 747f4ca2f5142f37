// Cost of one discrepancy's previous-access search as the event table grows. Installations are
// generated once into CNTVAR_BENCH_DIR (default /tmp/cntvar-bench) and reused:
//
//   events  days   accesses per storage position and day
//   100k    30     about 4
//   1M      30     about 40 (the same span, ten times as busy)
//   1M      300    about 4 (ten times the history at the same pace)
//
// Each iteration runs ue_retrieve for the next discrepancy of the installation, with the
// default limits (5 rows, 13 days back). "nothing found" searches a storage position that has
// no accesses at all, which walks every slice down to the earliest day.

#include "app/globals.hpp"
#include "prevaccess/w_prevaccess_popup.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::filesystem::path installation(std::int64_t events, std::int64_t days) {
    const char* dir = std::getenv("CNTVAR_BENCH_DIR");
    const std::filesystem::path folder = dir != nullptr ? dir : "/tmp/cntvar-bench";
    std::filesystem::create_directories(folder);
    const auto file =
        folder / ("events-" + std::to_string(events) + "-days-" + std::to_string(days) + ".db");
    if (!std::filesystem::exists(file)) {
        const std::string command = std::string(CNTVAR_GENINSTALL) + " --out '" + file.string() +
                                    "' --events " + std::to_string(events) + " --days " +
                                    std::to_string(days) +
                                    " --clock '2026-03-10 12:00:00' --freeze-clock --seed 7";
        if (std::system(command.c_str()) != 0) {
            throw std::runtime_error("generating failed: " + command);
        }
    }
    return file;
}

struct discrepancy {
    std::optional<long> logpos, contkey, spkey, physpos;
    std::optional<platform::datetime> when;
};

std::optional<long> as_long(const platform::value& v) {
    if (v.is_null()) {
        return std::nullopt;
    }
    return static_cast<long>(v.as_number().to_int64().value_or(0));
}

// The installation's discrepancies with the keys of their storage positions, as the header
// step would hand them over.
std::vector<discrepancy> discrepancies() {
    namespace db = platform::db;
    auto cursor = sqlca.open(
        "SELECT SUPPLYPO.LOGICALPOSITION, SUPPLYPO.CONTROLLERKEY, SUPPLYPO.SUPPLYPOSITIONKEY, "
        "SUPPLYPO.PHYSICALPOSITION, EVENT.EVENTDATE FROM EVENT JOIN SUPPLYPO ON "
        "EVENT.SUPPLYPOSITIONKEY = SUPPLYPO.SUPPLYPOSITIONKEY WHERE EVENT.DISCREPANCYFLAG = 'Y' "
        "ORDER BY EVENT.EVENTKEY",
        {},
        {db::kind::number, db::kind::number, db::kind::number, db::kind::number,
         db::kind::datetime});
    std::vector<discrepancy> out;
    db::row r;
    while (cursor->next(r)) {
        std::optional<platform::datetime> when;
        if (!r[4].is_null()) {
            when = r[4].as_datetime();
        }
        out.push_back({as_long(r[0]), as_long(r[1]), as_long(r[2]), as_long(r[3]), when});
    }
    return out;
}

void log_on(const std::filesystem::path& file) {
    sqlca.disconnect();
    sqlca.DBMS = "SQLite";
    sqlca.Database = file.string();
    if (sqlca.connect() != 0) {
        throw std::runtime_error("log-on failed: " + sqlca.sqlerrtext());
    }
}

void ue_retrieve_per_discrepancy(benchmark::State& state) {
    log_on(installation(state.range(0), state.range(1)));
    const std::vector<discrepancy> list = discrepancies();
    w_prevaccess_popup popup;
    popup.ii_previous_accesses = 5;
    popup.ii_earliest_query_day = 13;
    std::size_t next = 0;
    long rows = 0;
    for (auto _ : state) {
        const discrepancy& d = list[next++ % list.size()];
        popup.il_logpos = d.logpos;
        popup.il_controllerkey = d.contkey;
        popup.il_spkey = d.spkey;
        popup.il_physpos = d.physpos;
        popup.idtt_event_date = d.when;
        rows += popup.ue_retrieve();
    }
    state.counters["rows"] =
        benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
    state.counters["discrepancies"] = static_cast<double>(list.size());
    sqlca.disconnect();
}

void ue_retrieve_nothing_found(benchmark::State& state) {
    log_on(installation(state.range(0), state.range(1)));
    w_prevaccess_popup popup;
    popup.ii_previous_accesses = 5;
    popup.ii_earliest_query_day = 13;
    popup.il_logpos = 9999;
    popup.il_controllerkey = 9999;
    popup.il_spkey = 9999999;
    popup.il_physpos = 9999;
    popup.idtt_event_date = platform::make_datetime(2026, 3, 10, 11, 0, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(popup.ue_retrieve());
    }
    sqlca.disconnect();
}

} // namespace

BENCHMARK(ue_retrieve_per_discrepancy)
    ->ArgNames({"events", "days"})
    ->Args({100000, 30})
    ->Args({1000000, 30})
    ->Args({1000000, 300})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ue_retrieve_nothing_found)
    ->ArgNames({"events", "days"})
    ->Args({100000, 30})
    ->Args({1000000, 30})
    ->Args({1000000, 300})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
