// How fast this host runs a fixed piece of arithmetic right now: eight
// independent multiply chains, nothing read from or written to memory, timed
// three times. On a shared virtual machine the same work takes from one run
// to the next up to twice as long without any steal time being reported (the
// physical core is busy with someone else's work); bench/run.sh prints this
// beside its figures so that they can be read against the state of the host.
//
//   host_speed        "fixed loop: fastest 0.41 s, slowest 0.52 s"
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace {

double fixed_loop_seconds()
{
    const auto start = std::chrono::steady_clock::now();
    uint64_t chains[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (uint64_t i = 0; i < 100000000; ++i) {
        for (int k = 0; k < 8; ++k) chains[k] = chains[k] * 6364136223846793005ull + (chains[(k + 1) & 7] >> 7);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    uint64_t sum = 0;
    for (const uint64_t c : chains) sum ^= c;
    // Printed nowhere, but used: the loop cannot be left out.
    if (sum == 42) std::puts("");
    return took.count();
}

}  // namespace

int main()
{
    double fastest = 1e9;
    double slowest = 0;
    for (int run = 0; run < 3; ++run) {
        const double s = fixed_loop_seconds();
        fastest = s < fastest ? s : fastest;
        slowest = s > slowest ? s : slowest;
    }
    std::printf("fixed loop: fastest %.2f s, slowest %.2f s\n", fastest, slowest);
    return 0;
}
