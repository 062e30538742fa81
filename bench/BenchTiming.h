// Timing helpers shared by the benchmarks: wall-clock seconds of a run, and medians of variants run in
// turn, round after round, so drift of the machine and of the allocator touches each alike.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include <time.h>

namespace benchtiming {

inline double seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline std::vector<double> medianSeconds(int runs, const std::vector<std::function<void()>>& variants) {
    std::vector<std::vector<double>> times(variants.size());
    for (int round = 0; round < runs; ++round)
        for (std::size_t v = 0; v < variants.size(); ++v)
            times[v].push_back(seconds(variants[v]));
    std::vector<double> medians;
    for (auto& t : times) {
        std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
        medians.push_back(t[static_cast<std::size_t>(runs / 2)]);
    }
    return medians;
}

// Each variant's seconds in each round (times[variant][round]), the variants run in turn, round after
// round, after one untimed round that pays what a first use costs (a screen's first layout, the
// allocator's first pages). A round's variants run within the same moment, so a ratio taken round by
// round meets the machine's swings alike on both sides, where a ratio of medians taken apart may not.
inline std::vector<std::vector<double>> secondsByRound(int runs,
                                                       const std::vector<std::function<void()>>& variants) {
    for (const auto& variant : variants)
        variant();
    std::vector<std::vector<double>> times(variants.size());
    for (int round = 0; round < runs; ++round)
        for (std::size_t v = 0; v < variants.size(); ++v)
            times[v].push_back(seconds(variants[v]));
    return times;
}

// The value at quantile q (0 to 1) of the values.
inline double quantile(std::vector<double> values, double q) {
    const auto at = static_cast<std::ptrdiff_t>(q * double(values.size() - 1) + 0.5);
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[static_cast<std::size_t>(at)];
}

// The median and quartiles of values measured round by round.
struct Spread {
    double median = 0, lowQuartile = 0, highQuartile = 0;
};

inline Spread spreadOf(const std::vector<double>& values) {
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

// The ratio of a measured variant to its baseline, round by round (the two run one after the other, so a
// busy machine slows both alike), over many rounds after one unmeasured round: its median and quartiles,
// beside the two variants' median seconds. `between`, when given, runs untimed after each round (to
// put the screen back as the next round wants it). `floor`, when given, is timed in each round after the
// measured variant: then `judged` is the spread of the rounds' measured / (baseline + floor).
struct RatioSpread {
    double baseline = 0, measured = 0, floor = 0; // median seconds
    double median = 0, lowQuartile = 0, highQuartile = 0;
    Spread judged;
};

inline RatioSpread ratioSpread(int runs, const std::function<void()>& baseline,
                               const std::function<void()>& measured,
                               const std::function<void()>& between = {},
                               const std::function<void()>& floor = {}) {
    baseline();
    measured();
    if (floor)
        floor();
    if (between)
        between();
    std::vector<double> base, meas, bottom, ratios, judged;
    for (int round = 0; round < runs; ++round) {
        base.push_back(seconds(baseline));
        meas.push_back(seconds(measured));
        ratios.push_back(meas.back() / base.back());
        if (floor) {
            bottom.push_back(seconds(floor));
            judged.push_back(meas.back() / (base.back() + bottom.back()));
        }
        if (between)
            between();
    }
    const Spread spread = spreadOf(ratios);
    RatioSpread t{quantile(base, 0.5), quantile(meas, 0.5), 0, spread.median,
                  spread.lowQuartile,  spread.highQuartile, {}};
    if (floor) {
        t.floor = quantile(bottom, 0.5);
        t.judged = spreadOf(judged);
    }
    return t;
}

// Medians as medianSeconds gives them, in processor time (user and system), steadier than wall-clock time on
// a shared machine: of this process, or with CLOCK_THREAD_CPUTIME_ID of the calling thread alone (for work
// whose helper threads only wait, such as the linear algebra's).
inline double processorSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each variant's processor seconds in each round (times[variant][round]), the variants run in turn.
inline std::vector<std::vector<double>>
processorSecondsByRound(int runs, const std::vector<std::function<void()>>& variants,
                        clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    std::vector<std::vector<double>> times(variants.size());
    for (int round = 0; round < runs; ++round)
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const double start = processorSeconds(clock);
            variants[v]();
            times[v].push_back(processorSeconds(clock) - start);
        }
    return times;
}

inline double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

inline std::vector<double> medianProcessorSeconds(int runs,
                                                  const std::vector<std::function<void()>>& variants,
                                                  clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
    std::vector<double> medians;
    for (auto& t : processorSecondsByRound(runs, variants, clock))
        medians.push_back(median(std::move(t)));
    return medians;
}

} // namespace benchtiming
