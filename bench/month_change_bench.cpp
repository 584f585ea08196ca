// The whole run after the dialog over the synthetic sets: records per second
// where every record brings a new month (the model data of its month and
// year looked up at each record), and over a station-year of 15-minute
// soundings (35,040 records, the months in order); and over the thick-F set
// (3,000 records whose 1 km profile tables have about 200 to 300 points)
// with the quasi-parabolic fit to 0.01 and without it, then the fit's share
// of the run: 1 - (records per second with the fit) / (without it).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "blocks/peltarscale.h"
#include "blocks/peltartrueh.h"
#include "blocks/run_state.h"
#include "models/table_generator.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "run/run_driver.h"
#include "model_dir.h"
#include "synthetic_sets.h"
#include "ui/plot_frame.h"

namespace {

namespace fs = std::filesystem;
using namespace kolm;

// A working directory with the model files, the tables and both sets.
struct SetsDir : bench::ModelDir {
    fs::path month_changing, station_year, thick_f;
    bool ok = false;

    SetsDir() : ModelDir("kolm_monthbench") {
        month_changing = dir / "months.sao";
        station_year = dir / "year.sao";
        thick_f = dir / "thick.sao";
        ok = tables && bench::write_month_changing_set(month_changing.string(), 3000) &&
             bench::write_station_year(station_year.string()) && bench::write_thick_f_set(thick_f.string(), 3000);
    }
};

SetsDir& sets() {
    static SetsDir s;
    return s;
}

// Records per second of the runs over the thick-F set with the fit (index
// 0) and without it (1), as measured last.
double THICK_RATE[2] = {0.0, 0.0};

// Runs over input; the records per second. accuracy: that of the fit, 0 for
// none (the README's example run when not given).
double run_over(benchmark::State& state, const fs::path& input, float accuracy = 0.01f) {
    if (!sets().ok) {
        state.SkipWithError("the synthetic sets could not be written");
        return 0.0;
    }
    int64_t records = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bench::start_run();
        QPRES.ERRMAX = accuracy;
        RUN.CONV = 'Y';
        RUN.ISTD = 1;
        RUN.INNAME = input.string();
        RUN.OUTNAME = (sets().dir / "out.sao").string();
        run_files();
        records += RUN.NPROF;
        fs::remove(RUN.OUTNAME);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    return seconds > 0.0 ? double(records) / seconds : 0.0;
}

void BM_RunMonthChanging(benchmark::State& state) { run_over(state, sets().month_changing); }
void BM_RunStationYear(benchmark::State& state) { run_over(state, sets().station_year); }
void BM_RunThickF(benchmark::State& state) { THICK_RATE[0] = run_over(state, sets().thick_f); }
void BM_RunThickFNoFit(benchmark::State& state) { THICK_RATE[1] = run_over(state, sets().thick_f, 0.0f); }

BENCHMARK(BM_RunMonthChanging)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunStationYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RunThickF)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RunThickFNoFit)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (THICK_RATE[0] > 0.0 && THICK_RATE[1] > 0.0)
        std::printf("thick-F set: %.0f records/s with the fit, %.0f without; the fit's share %.1f %%\n",
                    THICK_RATE[0], THICK_RATE[1], 100.0 * (1.0 - THICK_RATE[0] / THICK_RATE[1]));
    return 0;
}
