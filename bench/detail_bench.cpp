// What the epoch detail costs: a binary log read from memory through the
// frame scanner, the message hub and the epoch assembler into a sink that
// only counts: as the default reports get it, and with the parts of the
// detail (time, tracked signals, sky view) gathered. The variants take turns;
// the medians are printed.
//
//   detail_bench LOG.qbp [ROUNDS]      default 7 rounds
//   detail_bench LOG.qbp 0 STREAMS     one run with these stream bits of
//                                      model/report.h (for callgrind or perf)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "model/assembler.h"
#include "model/report.h"
#include "protocol/counters.h"
#include "protocol/frame_scanner.h"
#include "protocol/message_hub.h"

using namespace navdigest;

namespace {

// Touches what a report would read, so that nothing is optimised away.
class CountingSink : public EpochSink {
public:
    void epoch(const Epoch& e) override { sum += e.svs_tracked; }
    void inertial(const InertialSample& s) override { sum += s.gps_tow_ms; }
    void epoch_detail(const Epoch& e, const EpochDetail& d) override
    {
        sum += e.svs_tracked + static_cast<uint64_t>(d.time->utc_ms);
        if (d.signals != nullptr) sum += d.signals->count;
        if (d.sky != nullptr) sum += d.sky->count;
    }
    void inertial_detail(const InertialSample& s, const RecordTime& t) override { sum += s.gps_tow_ms + t.gps_week; }
    uint64_t sum = 0;
};

double run_once(const std::vector<uint8_t>& log, uint32_t streams, uint64_t& check)
{
    const auto start = std::chrono::steady_clock::now();
    const Options options;
    CountingSink sink;
    EpochAssembler assembler(options, sink);
    assembler.provide(streams);
    MessageCounters counters;
    MessageHub hub(options, assembler, counters);
    FrameScanner scanner;
    ScanItem item;
    size_t pos = 0;
    while (pos < log.size()) {
        const std::span<uint8_t> space = scanner.space();
        const size_t n = std::min(space.size(), log.size() - pos);
        std::memcpy(space.data(), log.data() + pos, n);
        pos += n;
        scanner.add(static_cast<uint32_t>(n));
        while (scanner.next(item)) {
            if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
        }
    }
    while (scanner.next_at_end(item)) {
        if (item.kind == ScanItem::Kind::Frame) hub.frame(item.msg, item.msg_len, item.length);
    }
    assembler.end();
    check = sink.sum;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: detail_bench LOG.qbp [ROUNDS] | LOG.qbp 0 STREAMS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double mb = static_cast<double>(log.size()) / 1048576.0;
    if (argc > 3 && std::atoi(argv[2]) == 0) {
        uint64_t check = 0;
        const double t = run_once(log, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0)), check);
        std::printf("%.3f s (check %llu)\n", t, static_cast<unsigned long long>(check));
        return 0;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    struct Variant {
        const char* name;
        uint32_t streams;
        std::vector<double> seconds;
        uint64_t check;
    };
    Variant variants[] = {
        {"default", 0, {}, 0},
        {"time", STREAM_TIME, {}, 0},
        {"time, signals", STREAM_TIME | STREAM_SIGNALS, {}, 0},
        {"time, sky", STREAM_TIME | STREAM_SKY, {}, 0},
        {"time, signals, sky", STREAM_DETAIL, {}, 0},
    };
    run_once(log, 0, variants[0].check);  // warm-up
    for (int i = 0; i < rounds; ++i) {
        for (Variant& v : variants) v.seconds.push_back(run_once(log, v.streams, v.check));
    }
    const double base = median(variants[0].seconds);
    std::printf("log %.1f MB, %d rounds, medians:\n", mb, rounds);
    for (const Variant& v : variants) {
        const double t = median(v.seconds);
        std::printf("  %-20s %.3f s  %7.1f MB/s  %+6.1f %%  (check %llu)\n", v.name, t, mb / t,
                    (t / base - 1.0) * 100.0, static_cast<unsigned long long>(v.check));
    }
    return 0;
}
