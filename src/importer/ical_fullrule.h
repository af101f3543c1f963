#pragma once
// A repeat rule read the way RFC 5545 reads it (any frequency, interval
// and BY-part): DAILY and finer rules stepped a day at a time by plain
// arithmetic, the others by libical. The board builder uses it for the rules
// that the repeat codes of a page cannot express; COUNT and UNTIL are left
// to the caller, who judges them on the dates as the start writes them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "importer/icaltext.h"

namespace importer::ics {

class FullRule {
public:
    // The rule without its COUNT and UNTIL parts, from start (a real
    // calendar date; a date without a time is an all-day start), stepped no
    // further than the first days of endYear + 1; when near is given,
    // started from its own start moved on by as many whole steps of its
    // frequency and interval as keep it at or before near (for monthly and
    // yearly rules: in near's month or year at the latest, on a month that
    // has the start's day). Null when libical cannot read
    // the rule, or when a rule finer than a day asks for more than days can
    // be stepped by (its dates are then left to the caller).
    // count: the rule's COUNT (-1 for none); near is not used when that
    // COUNT could run out by endYear, since every date must then be counted.
    static std::unique_ptr<FullRule> Read(std::string_view rrule, const Stamp& start, int64_t endYear,
                                          const Stamp* near = nullptr, int64_t count = -1);
    // Whether the caller must count the dates from the start (a COUNT that
    // could run out by endYear): near was then not used.
    bool counted() const;
    ~FullRule();
    FullRule(const FullRule&) = delete;
    FullRule& operator=(const FullRule&) = delete;

    // The next date of the rule, in date order; false after the last, and
    // once stop answers true while dates outside the rule's limits are
    // passed over.
    bool next(Stamp& date, const std::function<bool()>& stop = {});
    // A DAILY or finer rule (stepped by days, not by libical) gives one
    // date a day, the day's first; this tells how many dates of the rule
    // the day given last holds. 1 for any other rule.
    int64_t datesOfLastDay() const;

private:
    struct Impl;
    explicit FullRule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace importer::ics
