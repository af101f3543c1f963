#pragma once
// A repeat rule read the way RFC 5545 reads it (any frequency, interval
// and BY-part): DAILY and finer rules stepped a day at a time by plain
// arithmetic (ical_daysteps), WEEKLY, MONTHLY and YEARLY ones a period at a
// time (ical_periodsteps); libical parses the rule and steps only a DAILY
// one with week numbers. The board builder uses it for the rules
// that the repeat codes of a page cannot express; COUNT and UNTIL are left
// to the caller, who judges them on the dates as the start writes them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

#include "importer/icaltext.h"

namespace importer::ics {

class FullRule {
public:
    // The rule without its COUNT and UNTIL parts, from start (a date
    // without a time is an all-day start; one on a day its month lacks only
    // for a monthly or yearly rule whose BY-parts choose its days, without
    // near, its dates those after that month), stepped no
    // further than the first days of endYear + 1. When near is given the
    // dates before it are passed over: a rule stepped by days or periods
    // goes on from near's day (or near's period); one stepped by libical
    // starts from its own start moved on by as many whole steps of its
    // interval as keep it at or before near. Null when libical cannot read
    // the rule, or when a rule finer than a day asks for more than days can
    // be stepped by (its dates are then left to the caller).
    // count: the rule's COUNT (-1 for none). Where that COUNT could run out
    // by endYear every date must be counted: a rule stepped by days or
    // periods counts the dates it passes over (skipped()), one stepped by
    // libical is not moved and gives every date from its start.
    static std::unique_ptr<FullRule> Read(std::string_view rrule, const Stamp& start, int64_t endYear,
                                          const Stamp* near = nullptr, int64_t count = -1);
    // Whether the caller must count the dates from the start (a COUNT that
    // could run out by endYear).
    bool counted() const;
    // How many dates of a counted rule lie before the first one next()
    // gives: the dates passed over on the way to near, counted without
    // listing them.
    int64_t skipped() const;
    ~FullRule();
    FullRule(const FullRule&) = delete;
    FullRule& operator=(const FullRule&) = delete;

    // The next date of the rule, in date order; false after the last, and
    // once stop answers true while dates outside the rule's limits are
    // passed over.
    bool next(Stamp& date, const std::function<bool()>& stop = {});

    // A DAILY or finer rule is stepped by days: next() gives one date a
    // day, the day's first, and the day's others are asked for here.
    bool byDays() const;
    // How many dates of the rule the day given last holds; 1 for a rule
    // not stepped by days.
    int64_t datesOfLastDay() const;
    // The dates of the day given last from second `from` up to (not
    // including) second `to` after its midnight: how many, and the first's
    // second (-1 for none). A rule not stepped by days answers for the date
    // given last alone.
    std::pair<int64_t, int64_t> datesWithin(int64_t from, int64_t to);
    // The second after midnight of the n-th date (from 1) of the day given
    // last; -1 when the day holds fewer.
    int64_t nthDate(int64_t n);

private:
    struct Impl;
    explicit FullRule(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace importer::ics
