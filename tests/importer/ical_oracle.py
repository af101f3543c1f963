#!/usr/bin/python3
"""The days a board should hold for iCalendar events, as python-dateutil's
rrule and rruleset (and python-icalendar's reader) give them: an independent
reference for the importer's repeat expansion.

  ical_oracle.py days FILE FIRST LAST
      One line per event that is not a changed instance of a series, in the
      order of the file, and one per changed instance that is not cancelled:
      SUMMARY, a tab, then the days (YYYYMMDD, comma-separated, in order).
      Dates of a repeating event (rule or extra dates) count in the years
      FIRST to LAST; an all-day event covers every day up to its end; left-out
      dates and changed instances take out a whole day, as on a board.

  ical_oracle.py random COUNT SEED FIRST LAST
      COUNT random rules with a start synchronised to the rule, one per line:
      DTSTART, a tab, RRULE, a tab, the days of their dates in the years FIRST
      to LAST (comma-separated, in order).
"""
import datetime as dt
import random
import sys

from dateutil import rrule as du


def day_text(d):
    return '%04d%02d%02d' % (d.year, d.month, d.day)


def as_naive(value, zone):
    """A DATE or DATE-TIME value as a wall-clock time in the start's zone."""
    if isinstance(value, dt.datetime):
        if value.tzinfo is not None and zone is not None:
            value = value.astimezone(zone)
        return value.replace(tzinfo=None)
    return dt.datetime(value.year, value.month, value.day)


def rule_text_and_until(vrecur, zone):
    """The rule without UNTIL, and UNTIL in the start's wall clock."""
    until = None
    parts = []
    for name, values in vrecur.items():
        if name == 'UNTIL':
            until = as_naive(values[0], zone)
            continue
        vals = []
        for v in values:
            vals.append(v if isinstance(v, str) else str(v))
        parts.append('%s=%s' % (name, ','.join(vals)))
    return ';'.join(parts), until


def values_of(component, name):
    prop = component.get(name)
    if prop is None:
        return []
    props = prop if isinstance(prop, list) else [prop]
    out = []
    for p in props:
        out.extend(x.dt[0] if isinstance(x.dt, tuple) else x.dt for x in p.dts)  # a PERIOD by its start
    return out


def event_days(ev, overridden, first, last):
    import zoneinfo
    start_value = ev.decoded('DTSTART')
    zone = None
    if isinstance(start_value, dt.datetime) and start_value.tzinfo is not None:
        zone = start_value.tzinfo
    all_day = not isinstance(start_value, dt.datetime)
    start = as_naive(start_value, zone)
    span = 1
    if all_day:
        if 'DTEND' in ev:
            end = ev.decoded('DTEND')
            if not isinstance(end, dt.datetime):
                span = max(1, (end - start_value).days)
        elif 'DURATION' in ev:
            d = ev.decoded('DURATION')
            if d.seconds == 0 and d.days > 0:
                span = d.days
    left_out = {as_naive(v, zone).date() for v in values_of(ev, 'EXDATE')}
    left_out |= overridden
    repeating = 'RRULE' in ev or 'RDATE' in ev
    dates = []
    if 'RRULE' in ev:
        text, until = rule_text_and_until(ev['RRULE'], zone)
        rule = du.rrulestr(text, dtstart=start, ignoretz=True)
        if until is not None:
            rule = rule.replace(until=until if not all_day else dt.datetime.combine(until.date(), dt.time(23, 59, 59)))
        window_end = dt.datetime(last + 1, 1, 1)
        for occurrence in rule:
            if occurrence >= window_end:
                break
            dates.append(occurrence.date())
    else:
        dates.append(start.date())
    for v in values_of(ev, 'RDATE'):
        dates.append(as_naive(v, zone).date())
    days = set()
    for d in set(dates):
        if d in left_out:
            continue
        if repeating and not (first <= d.year <= last):
            continue
        for i in range(span):
            covered = d + dt.timedelta(days=i)
            if covered.year <= 2039:
                days.add(covered)
    return sorted(days)


def days_mode(path, first, last):
    import icalendar
    with open(path, 'rb') as f:
        cal = icalendar.Calendar.from_ical(f.read())
    events = [c for c in cal.walk('VEVENT')]
    overridden = {}
    for ev in events:
        if 'RECURRENCE-ID' in ev:
            rid = ev.decoded('RECURRENCE-ID')
            overridden.setdefault(str(ev.get('UID')), set()).add(
                rid.date() if isinstance(rid, dt.datetime) else rid)
    for ev in events:
        if 'RECURRENCE-ID' in ev:
            if str(ev.get('STATUS', '')).upper() == 'CANCELLED':
                continue
            left = set()
        else:
            left = overridden.get(str(ev.get('UID')), set())
        days = event_days(ev, left, first, last)
        print('%s\t%s' % (str(ev.get('SUMMARY')), ','.join(day_text(d) for d in days)))


WEEKDAYS = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU']


def random_rule(r):
    freq = r.choice(['YEARLY', 'MONTHLY', 'MONTHLY', 'WEEKLY', 'WEEKLY', 'DAILY', 'DAILY', 'HOURLY', 'MINUTELY'])
    parts = ['FREQ=' + freq]
    if freq == 'MINUTELY':
        parts.append('INTERVAL=%d' % r.choice([45, 90, 421, 1500]))
    elif r.random() < 0.5:
        parts.append('INTERVAL=%d' % r.choice([1, 2, 3, 4, 5, 7, 13]))
    has_set = False
    if freq in ('YEARLY', 'MONTHLY') and r.random() < 0.6:
        entries = []
        for wd in r.sample(WEEKDAYS, r.randint(1, 3)):
            n = r.choice([0, 0, 1, 2, 3, 4, 5, -1, -2]) if freq == 'MONTHLY' or r.random() < 0.7 else \
                r.choice([10, 20, -10, 52])
            entries.append(('%d' % n if n else '') + wd)
        parts.append('BYDAY=' + ','.join(entries))
        has_set = True
    elif freq in ('WEEKLY', 'DAILY', 'HOURLY') and r.random() < 0.6:
        parts.append('BYDAY=' + ','.join(r.sample(WEEKDAYS, r.randint(1, 5))))
        has_set = True
    # libical 3.0 reads a few rules RFC 5545 allows otherwise than dateutil,
    # which these rules stay clear of: month days beside weekdays counted in
    # the year, set positions over month days or week numbers, week numbers
    # of the weeks that cross a year's start or end, from the end of the
    # year, or beside week starts, year days or set positions.
    yearly_ordinals = freq == 'YEARLY' and any(p.startswith('BYDAY=') and any(c.isdigit() for c in p)
                                               for p in parts)
    if freq != 'WEEKLY' and not yearly_ordinals and r.random() < 0.3:
        days = sorted(set(r.choice([1, 2, 13, 15, 28, 29, 30, 31, -1, -2, -5]) for _ in range(r.randint(1, 3))))
        parts.append('BYMONTHDAY=' + ','.join(map(str, days)))
        has_set = True
    if freq == 'YEARLY' and not any(p.startswith('BYMONTHDAY') for p in parts) and r.random() < 0.1:
        # Week numbers with plain weekdays at most, as RFC 5545 allows them.
        parts = [p if not p.startswith('BYDAY=') else 'BYDAY=' + ','.join(e[-2:] for e in p[6:].split(','))
                 for p in parts]
        parts.append('BYWEEKNO=' + ','.join(map(str, sorted(set(r.choice([2, 10, 20, 30, 50])
                                                                for _ in range(r.randint(1, 2)))))))
    elif freq == 'YEARLY' and r.random() < 0.5 or r.random() < 0.1:
        parts.append('BYMONTH=' + ','.join(map(str, sorted(r.sample(range(1, 13), r.randint(1, 3))))))
    if freq == 'YEARLY' and not any(p.startswith('BYWEEKNO') for p in parts) and r.random() < 0.1:
        parts.append('BYYEARDAY=' + ','.join(map(str, sorted(set(r.choice([1, 60, 100, 200, 366, -1, -100])
                                                                 for _ in range(r.randint(1, 2)))))))
    if freq in ('HOURLY', 'MINUTELY', 'DAILY') and r.random() < 0.5:
        parts.append('BYHOUR=' + ','.join(map(str, sorted(r.sample(range(24), r.randint(1, 3))))))
    if has_set and freq in ('MONTHLY', 'YEARLY') and not any(p.startswith(('BYMONTHDAY', 'BYWEEKNO')) for p in parts) \
            and r.random() < 0.3:
        parts.append('BYSETPOS=' + r.choice(['1', '2', '-1', '-2', '1,-1']))
    if r.random() < 0.2 and not any(p.startswith('BYWEEKNO') for p in parts):
        parts.append('WKST=' + r.choice(WEEKDAYS))
    end = r.random()
    if freq in ('HOURLY', 'MINUTELY'):  # dateutil steps every hour or minute
        end *= 0.5
    if end < 0.3:
        parts.append('COUNT=%d' % r.randint(1, 80))
    elif end < 0.5:
        parts.append('UNTIL=%04d%02d%02d' % (r.randint(2024, 2029), r.randint(1, 12), r.randint(1, 28)))
    return ';'.join(parts)


def random_mode(count, seed, first, last):
    r = random.Random(seed)
    made = 0
    window_start, window_end = dt.datetime(first, 1, 1), dt.datetime(last + 1, 1, 1)
    while made < count:
        text = random_rule(r)
        subdaily = 'HOURLY' in text or 'MINUTELY' in text
        timed = r.random() < 0.5 or subdaily or 'BYHOUR' in text
        if timed:
            text = text.replace(';UNTIL=' + text.partition(';UNTIL=')[2][:8],
                                ';UNTIL=' + text.partition(';UNTIL=')[2][:8] + 'T120000')
        if subdaily and 'UNTIL' in text:
            text = text[:text.index(';UNTIL=')] + ';UNTIL=%04d%02d%02dT120000' % (
                first + r.randint(0, last - first), r.randint(1, 12), r.randint(1, 28))
        base = dt.datetime(r.randint(first - 1, last) if subdaily else r.randint(first - 20, last),
                           r.randint(1, 12), r.randint(1, 28),
                           r.randint(0, 23) if timed else 0, r.choice([0, 30]) if timed else 0)
        # A rule with no date within some years of its start is passed over.
        plain = ';'.join(p for p in text.split(';') if not p.startswith(('COUNT', 'UNTIL')))
        try:
            horizon = dt.timedelta(days=40) if subdaily else dt.timedelta(days=8 * 366)
            bounded = du.rrulestr(plain, dtstart=base).replace(until=base + horizon)
            first_date = bounded.after(base, inc=True)
        except (ValueError, OverflowError, IndexError):
            continue
        if first_date is None:
            continue
        start = first_date
        parts = text.split(';')
        rule_text = ';'.join(p for p in parts if not p.startswith('UNTIL'))
        until = [p for p in parts if p.startswith('UNTIL')]
        rule = du.rrulestr(rule_text, dtstart=start)
        if until:
            u = dt.datetime.strptime(until[0][6:14], '%Y%m%d')
            if timed:
                u = dt.datetime.strptime(until[0][6:], '%Y%m%dT%H%M%S')
            rule = rule.replace(until=u if timed else dt.datetime.combine(u.date(), dt.time(23, 59, 59)))
        days = []
        for occurrence in rule:
            if occurrence >= window_end:
                break
            if occurrence >= window_start and (not days or days[-1] != occurrence.date()):
                days.append(occurrence.date())
        start_text = start.strftime('%Y%m%dT%H%M%S') if timed else day_text(start)
        print('%s\t%s\t%s' % (start_text, text, ','.join(day_text(d) for d in days)))
        made += 1


def main(argv):
    if argv[1] == 'days':
        days_mode(argv[2], int(argv[3]), int(argv[4]))
    elif argv[1] == 'random':
        random_mode(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))


if __name__ == '__main__':
    main(sys.argv)
