/*
 * Answers which seconds of one day hold a rule's dates. admitAll turns the hour, minute and second
 * limits into merged ranges of admitted units, and admitted, steps and count search those ranges
 * by binary search instead of walking every unit. within clips a day's window to the start and
 * caches counts by remainder and window, while nth reaches one date by skipping whole steps.
 * admitAll must run before any lookup, since every lookup reads ranges.
 */
#include "importer/ical_daysteps.h"

#include <algorithm>

namespace importer::ics {

void DaySteps::admitAll(const std::vector<int>& hours, const std::vector<int>& minutes,
                        const std::vector<int>& seconds) {
    auto admit = [this](int64_t lo, int64_t hi) {
        // A range that begins where the last one ends is merged into it, so ranges stay apart and
        // as few as possible; the loops below admit units in rising order.
        if (!ranges.empty() && ranges.back().second == lo) ranges.back().second = hi;
        else ranges.emplace_back(lo, hi);
    };
    if (hours.empty() && minutes.empty() && seconds.empty()) {
        admit(0, perDay);
        return;
    }
    const int64_t perHour = 3600 / unit, perMinute = 60 / unit;
    for (int h = 0; h < 24; ++h) {
        if (!hours.empty() && !std::binary_search(hours.begin(), hours.end(), h)) continue;
        // An hourly unit, or no finer limit, admits the whole hour: with unit 60 and hours {9}
        // this gives units [540, 600).
        if (unit == 3600 || (minutes.empty() && seconds.empty())) {
            admit(h * perHour, (h + 1) * perHour);
            continue;
        }
        for (int m = 0; m < 60; ++m) {
            if (!minutes.empty() && !std::binary_search(minutes.begin(), minutes.end(), m)) continue;
            const int64_t minuteStart = (h * 60 + m) * perMinute;
            if (unit == 60 || seconds.empty()) {
                admit(minuteStart, minuteStart + perMinute);
                continue;
            }
            // Only unit 1 reaches here; seconds are sorted, so consecutive seconds merge into one
            // range.
            for (const int sec : seconds) admit(minuteStart + sec, minuteStart + sec + 1);
        }
    }
}

bool DaySteps::admitted(int64_t u) const {
    auto it = std::upper_bound(ranges.begin(), ranges.end(), u,
                               [](int64_t v, const std::pair<int64_t, int64_t>& r) { return v < r.first; });
    // upper_bound finds the first range starting after u; only the range before it can hold u.
    return it != ranges.begin() && u < std::prev(it)->second;
}

// Looks through the steps or through the ranges, whichever are fewer.
std::pair<int64_t, int64_t> DaySteps::steps(int64_t r, int64_t lo, int64_t hi, int64_t k) const {
    const auto [candidates, first] = stepsIn(lo, hi, r);
    if (candidates == 0) return {0, -1};
    // from..to are the ranges overlapping [lo, hi); the loop is chosen by comparing the candidate
    // units with the number of these ranges.
    const auto from = std::upper_bound(ranges.begin(), ranges.end(), lo,
                                       [](int64_t v, const std::pair<int64_t, int64_t>& x) { return v < x.second; });
    const auto to = std::lower_bound(ranges.begin(), ranges.end(), hi,
                                     [](const std::pair<int64_t, int64_t>& x, int64_t v) { return x.first < v; });
    int64_t count = 0, kth = -1;
    if (candidates <= to - from) {
        for (int64_t u = first; u < hi; u += interval)
            if (admitted(u) && count++ == k) kth = u;
        return {count, kth};
    }
    for (auto it = from; it != to; ++it) {
        const auto [n, f] = stepsIn(std::max(lo, it->first), std::min(hi, it->second), r);
        // Example: interval 2, r 0, ranges [0,3) and [5,8), k 2: the first range gives steps 0 and
        // 2, the second gives 6, so kth = 6 + (2 - 2) * 2 = 6.
        if (kth < 0 && count + n > k) kth = f + (k - count) * interval;
        count += n;
    }
    return {count, kth};
}

DaySteps::Day DaySteps::within(int64_t dn, int64_t lo, int64_t hi) {
    if (nothing || dn < startDay) return {};
    // On the start day no second before the start's counts.
    if (dn == startDay) lo = std::max(lo, startSecond - dn * kDaySeconds);
    lo = std::max<int64_t>(lo, 0);
    hi = std::min(hi, kDaySeconds);
    if (lo >= hi) return {};
    const int64_t r = rest(dn);
    // With few ranges a count costs less than looking it up.
    if (dn == startDay || ranges.size() <= kFewRanges) return count(r, lo, hi);
    const std::array<int64_t, 3> key{r, lo, hi};
    if (auto it = known_.find(key); it != known_.end()) return it->second;
    const Day d = count(r, lo, hi);
    // A full cache is emptied whole, not trimmed.
    if (known_.size() > kMostKnown) known_.clear();
    known_.emplace(key, d);
    return d;
}

DaySteps::Day DaySteps::count(int64_t r, int64_t lo, int64_t hi) const {
    const int64_t each = int64_t(offsets.size());
    // The offsets of unit u that fall within [lo, hi).
    auto part = [&](int64_t u) -> Day {
        if (!isStep(u, r)) return {};
        const auto a = std::lower_bound(offsets.begin(), offsets.end(), lo - u * unit);
        const auto b = std::lower_bound(offsets.begin(), offsets.end(), hi - u * unit);
        return {b - a, a != b ? u * unit + *a : -1};
    };
    // Only the first and last units can lie partly inside the window; every step between them
    // holds all offsets.
    const int64_t uA = lo / unit, uB = (hi - 1) / unit;
    if (uA == uB) return part(uA);
    const Day a = part(uA), b = part(uB);
    const auto [middle, firstMiddle] = steps(r, uA + 1, uB);
    Day d{a.count + middle * each + b.count, a.first};
    // The first date comes from the first unit, else from the first middle step, else from the
    // last unit.
    if (d.first < 0) d.first = middle > 0 ? firstMiddle * unit + offsets.front() : b.first;
    return d;
}

int64_t DaySteps::nth(int64_t dn, int64_t n) const {
    if (nothing || dn < startDay || n < 1) return -1;
    const int64_t r = rest(dn), lo = dn == startDay ? startSecond - dn * kDaySeconds : 0;
    const int64_t uA = lo / unit, each = int64_t(offsets.size());
    if (isStep(uA, r)) {
        const auto a = std::lower_bound(offsets.begin(), offsets.end(), lo - uA * unit);
        // Enough dates remain in the first unit itself.
        if (offsets.end() - a >= n) return uA * unit + *(a + (n - 1));
        n -= offsets.end() - a;
    }
    // Each later step holds each dates: with 3 offsets and n 5, k is 1 and the date is the second
    // offset of the second step found.
    const int64_t u = steps(r, uA + 1, perDay, (n - 1) / each).second;
    return u < 0 ? -1 : u * unit + offsets[size_t((n - 1) % each)];
}

} // namespace importer::ics
