// Splits SAO files into one file per record, for the seed corpus of the
// fuzz targets: split_records OUTDIR FILE...
//
// A record ends at the first line after which the reader has read it whole
// (or rejected it); found by reading ever longer runs of lines, so the
// record boundaries are exactly the reader's. Each record keeps the lines
// the reader skipped in front of it.
//
// Beside them go the seeds of long inputs, which the fuzzer does not grow
// by itself: every record with its F2 trace drawn out to the reader's
// capacity (400 points in each of its groups), all records in one file, and
// all long records in one file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "blocks/peltarscale.h"
#include "fuzz_files.h"
#include "sao/sao_record.h"

namespace {

using namespace kolm;

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

// Whether the lines first..last-1 hold a record the reader reads or rejects
// before it needs another line.
bool holds_record(const std::vector<std::string>& lines, std::size_t first, std::size_t last, SaoRecord& rec) {
    const std::string probe = fuzz::scratch().at("probe.sao");
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        for (std::size_t i = first; i < last; ++i) out << lines[i];
    }
    if (platform::open_unit(1, probe, platform::UnitMode::read) != 0) fuzz::fail("probe not opened");
    fuzz::clear_record(rec);
    int32_t iend = 0;
    int16_t found = 0, ierr = 0;
    READSAO(iend, 1, rec, found, ierr);
    platform::close_unit(1);
    return iend == 0;
}

// The trace of groups first..first+4 (heights, amplitudes, Doppler
// numbers, quality, frequencies) drawn out to n points on the record's own
// frequency step, its heights rising from the first to the last point's;
// the layer's critical frequency (slot `crit` of group 4) moves to the
// trace's end. A trace of fewer than two points stays as it is.
template <int CAP>
void draw_out(SaoRecord& r, FArray<int32_t, CAP>* h, FArray<int32_t, CAP>* a, FArray<int32_t, CAP>* d,
              FArray<int32_t, CAP>* q, FArray<float, CAP>& f, int first, int n, int crit) {
    const int m = r.DFI(first + 4);
    if (m < 2 || m > CAP || n > CAP) return;
    float step = 0.0f;
    for (int i = 2; i <= m; ++i)
        if (const float df = f(i) - f(i - 1); df > 0.0f && (step == 0.0f || df < step)) step = df;
    if (step == 0.0f) return;
    const float f1 = f(1);
    const int32_t h1 = (*h)(1), hm = (*h)(m);
    for (int i = n; i >= 1; --i) {
        const float t = float(i - 1) / float(n - 1);
        const int src = 1 + int(t * float(m - 1));
        f(i) = f1 + float(i - 1) * step;
        (*h)(i) = h1 + int32_t(t * float(hm - h1));
        (*a)(i) = (*a)(src);
        (*d)(i) = (*d)(src);
        (*q)(i) = (*q)(src);
    }
    for (int k = first; k <= first + 4; ++k)
        if (r.DFI(k) > 0) r.DFI(k) = n;
    if (r.DFI(4) >= crit) r.G4(crit) = f(n);
}

// The record of `text` with its traces at full length, as SAO text ("" when
// it does not read).
std::string long_record(const std::string& text, SaoRecord& rec) {
    const std::string in = fuzz::scratch().at("long_in.sao"), out = fuzz::scratch().at("long_out.sao");
    std::ofstream(in, std::ios::binary | std::ios::trunc) << text;
    if (platform::open_unit(1, in, platform::UnitMode::read) != 0) return {};
    fuzz::clear_record(rec);
    int32_t iend = 0;
    int16_t found = 0, ierr = 0;
    READSAO(iend, 1, rec, found, ierr);
    platform::close_unit(1);
    if (ierr != 0 || found == 0) return {};
    draw_out(rec, &rec.G7, &rec.G8, &rec.G9, &rec.G10, rec.G11, 7, MAXF2PTS, 1);
    if (platform::open_unit(3, out, platform::UnitMode::write) != 0) return {};
    const bool ok = WRITSAO(3, rec) == platform::IoStat::ok;
    if (platform::close_unit(3) != platform::IoStat::ok || !ok) return {};
    return fuzz::read_bytes(out);
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: split_records OUTDIR FILE...\n");
        return 2;
    }
    auto rec = std::make_unique<SaoRecord>();
    const std::string outdir = argv[1];
    int written = 0;
    std::string all, all_long;
    for (int a = 2; a < argc; ++a) {
        const std::vector<std::string> lines = lines_of(argv[a]);
        const std::string base = std::filesystem::path(argv[a]).filename().string();
        std::size_t first = 0;
        int n = 0;
        while (first < lines.size()) {
            std::size_t last = first + 1;
            while (last <= lines.size() && !holds_record(lines, first, last, *rec)) ++last;
            if (last > lines.size()) last = lines.size();  // a truncated record ends the file
            std::string text;
            for (std::size_t i = first; i < last; ++i) text += lines[i];
            const std::string name = outdir + "/" + base + "." + std::to_string(++n);
            write_text(name, text);
            all += text;
            ++written;
            if (const std::string drawn = long_record(text, *rec); !drawn.empty()) {
                write_text(name + ".long", drawn);
                all_long += drawn;
                ++written;
            }
            first = last;
        }
    }
    // Multi-record files: every record, and every long record, in one file.
    write_text(outdir + "/all.multi", all);
    write_text(outdir + "/all-long.multi", all_long);
    std::printf("%d records and 2 multi-record files (%zu and %zu bytes) into %s\n", written, all.size(),
                all_long.size(), outdir.c_str());
    return 0;
}
