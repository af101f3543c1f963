#!/usr/bin/python3
"""The days a board should hold for iCalendar events, as python-dateutil's
rrule and rruleset (and python-icalendar's reader) give them: an independent
reference for the importer's repeat expansion.

  ical_oracle.py days FILE FIRST LAST
      One line per event that is not a changed instance of a series, in the
      order of the file, and one per changed instance that is not cancelled:
      SUMMARY, a tab, then the days (YYYYMMDD, comma-separated, in order).
      Dates of a repeating event (rule or extra dates) count in the years
      FIRST to LAST; an event covers every day up to its end (a timed one's
      end at midnight not that day); left-out dates and changed instances
      take out a whole day, as on a board.

  ical_oracle.py random COUNT SEED FIRST LAST
      COUNT random rules with a start synchronised to the rule, one per line:
      DTSTART, a tab, RRULE, a tab, the days of their dates in the years FIRST
      to LAST (comma-separated, in order).

  ical_oracle.py cards COUNT SEED [unsynced]
      COUNT random rules of a day or coarser (as random gives them) from
      starts up to 20 years before 1995, some with EXDATE values (often the
      first date) and RDATE values, each in the start's form. One per line,
      tab-separated: DTSTART, RRULE, the EXDATE values and the RDATE values
      (each joined by ","), then the days of the event's dates in 1995 to
      2039 (comma-separated, in order): those a card's pages should give.
      With "unsynced" the starts need not be dates of their rules (as in
      unsynced).

  ical_oracle.py unsynced COUNT SEED FIRST LAST
      COUNT random rules from starts the rule need not hold, a third of
      them on one n-th weekday a month, some lasting several days (timed
      or all-day): DTSTART, RRULE, DTEND ("" for none) and the days their
      dates cover in the years FIRST to LAST, tab-separated.

  ical_oracle.py timed COUNT SEED YEAR TABLE ZURU
      COUNT random rules of many dates a day (DAILY with several times,
      HOURLY, MINUTELY, SECONDLY; intervals beyond 16 bits, BYSETPOS, limits,
      COUNT and UNTIL), each with a few EXDATE lines, in zones of the
      time-zone file TABLE (the machine at GMT+ZURU), floating or in UTC. One
      per line, tab-separated: the TZID ("" floating, "Z" UTC), DTSTART, RRULE,
      the EXDATE lines joined by "|", then the days of YEAR that hold a date
      with their first time (YYYYMMDD@HHMMSS, comma-separated): as written
      (UTC and other zones' values read on each zone's true clock), then
      converted to the machine's time with summer time, as the table reads
      (whole hours, whole days of summer time).

  ical_oracle.py zoned COUNT SEED FIRST LAST VTIMEZONE
      COUNT random rules (as random gives them) from a start in a zone the
      time-zone table lacks: IANA zones of the system, a Windows name, and
      the zone of the VTIMEZONE file (a custom TZID, read by
      python-icalendar). UNTIL, when there is one, is in UTC (often the
      instant of a date of the rule, or a second before it), and a few EXDATE
      values in UTC name dates of the rule. One per line, tab-separated: the
      TZID, DTSTART, RRULE, the EXDATE values joined by ",", then the days of
      the dates in the years FIRST to LAST as the start's clock writes them.
  ical_oracle.py sweep PART PARTS FIRST LAST
      Weekly meetings around every change of offset in the year FIRST of
      Berlin, London, New York, Sydney and Auckland (part PART of PARTS of
      those changes): from the Saturday a week before the change and from
      the Saturday before it, starting at every quarter hour from 18:00 to
      03:00 the next morning, lasting a quarter of an hour to three hours,
      as DTEND (the meeting's true end on its clock) and as DURATION. One
      per line, tab-separated: SUMMARY, the TZID, DTSTART, "DTEND" or
      "DURATION" and its value, then the days the meetings cover in the
      years FIRST to LAST as RFC 5545 reads them on the zone's true clock
      (zoneinfo): each date after the first lasting the time its first
      elapses to its DTEND (a time the clock shows twice read as its first)
      or its hours and minutes elapsed (DURATION), an end at midnight not
      covering that day.
  ical_oracle.py firsts FILE ZURU
      For each event that is not a changed instance: the date and time its
      card page should stand on, as dateutil's rruleset gives its dates
      (rule and extra dates with their own zones and periods, less EXDATE):
      its first date in the years 1995 to 2039, or, where none starts in
      them, the first day of 1995 at the time of the date before them whose
      days reach furthest into them. One per line, tab-separated: SUMMARY,
      then YYYYMMDD HHMMSS as the start's clock writes the dates, then the
      same with the dates in the machine's time at GMT+ZURU ("-" for no
      page).
  ical_oracle.py randomfirsts COUNT SEED TABLE ZURU
      COUNT random events (one-off, or daily, weekly or monthly with COUNT)
      in zones of the time-zone file TABLE, in UTC or floating, some with an
      end, with extra dates in other zones before or after the start, some
      with the start left out, a few from before the years lasting into
      them; their values read on each zone's true clock, their dates turned
      into the machine's time (GMT+ZURU) as the table reads them (whole
      hours, summer time by whole days). One per line,
      tab-separated: SUMMARY, the event's content lines joined by "|", then
      its card page's date and time as in firsts (as written, then in the
      machine's time).
"""
import datetime as dt
import random
import re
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
    """The rule without UNTIL, and UNTIL in the start's wall clock. RFC 7529's
    RSCALE=GREGORIAN (with SKIP=OMIT) is the rule as RFC 5545 reads it."""
    until = None
    parts = []
    for name, values in vrecur.items():
        if name == 'UNTIL':
            until = as_naive(values[0], zone)
            continue
        if name.upper() in ('RSCALE', 'SKIP'):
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


def duration_parts(text):
    """A DURATION value's nominal days and exact seconds (RFC 5545 3.3.6:
    weeks and days keep the wall clock, hours, minutes and seconds elapse).
    python-icalendar reads PT24H as one day, so the value is read here."""
    m = re.fullmatch(r'\+?P(?:(\d+)W)?(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)S)?)?', text.strip().upper())
    if not m:
        return 0, 0
    w, d, h, mi, sec = (int(x) if x else 0 for x in m.groups())
    return 7 * w + d, 3600 * h + 60 * mi + sec


def aware(wall, zone):
    """A wall-clock time of zone as an aware time."""
    return zone.localize(wall) if hasattr(zone, 'localize') else wall.replace(tzinfo=zone)


def end_after(when, zone, days, seconds):
    """The wall-clock end of a duration from when (a wall-clock time of zone)."""
    wall = when + dt.timedelta(days=days)
    if zone is None or seconds == 0:
        return wall + dt.timedelta(seconds=seconds)
    utc = aware(wall, zone).astimezone(dt.timezone.utc) + dt.timedelta(seconds=seconds)
    return utc.astimezone(zone).replace(tzinfo=None)


def raw_events(text):
    """Each top-level VEVENT's DURATION and RDATE values as written (unfolded),
    in the order of the file."""
    lines = re.sub(r'\r?\n[ \t]', '', text.replace('\r\n', '\n')).split('\n')
    events, depth, current = [], 0, None
    for line in lines:
        upper = line.upper()
        if upper == 'BEGIN:VEVENT':
            current, depth = {'DURATION': None, 'RDATE': []}, 1
            events.append(current)
        elif current is not None and upper.startswith('BEGIN:'):
            depth += 1
        elif current is not None and upper.startswith('END:'):
            depth -= 1
            if depth == 0:
                current = None
        elif current is not None and depth == 1:
            name, _, value = line.partition(':')
            prop = name.split(';')[0].upper()
            if prop == 'DURATION':
                current['DURATION'] = value
            elif prop == 'RDATE':
                current['RDATE'].extend(value.split(','))
    return events


def event_days(ev, overridden, first, last, raw=None):
    import zoneinfo
    start_value = ev.decoded('DTSTART')
    zone = None
    if isinstance(start_value, dt.datetime) and start_value.tzinfo is not None:
        zone = start_value.tzinfo
    all_day = not isinstance(start_value, dt.datetime)
    start = as_naive(start_value, zone)
    span = 1
    length = None  # how long a timed event lasts
    exact = None   # or its DURATION's nominal days and exact seconds
    elapsed = None  # or the seconds its DTEND lies after it, which every other date lasts
    if not all_day:
        if 'DTEND' in ev and isinstance(ev.decoded('DTEND'), dt.datetime):
            end = ev.decoded('DTEND')
            length = as_naive(end, zone) - start
            if zone is not None:
                end = end if end.tzinfo is not None else aware(end, zone)
                elapsed = (end - start_value).total_seconds()
        elif 'DURATION' in ev:
            length = ev.decoded('DURATION')
            if raw is not None and raw['DURATION'] is not None:
                exact = duration_parts(raw['DURATION'])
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
        # Every RRULE of the event: its dates are their union.
        rules = ev['RRULE'] if isinstance(ev['RRULE'], list) else [ev['RRULE']]
        for vrecur in rules:
            text, until = rule_text_and_until(vrecur, zone)
            rule = du.rrulestr(text, dtstart=start, ignoretz=True)
            if until is not None:
                rule = rule.replace(until=until if not all_day else dt.datetime.combine(until.date(), dt.time(23, 59, 59)))
            window_end = dt.datetime(last + 1, 1, 1)
            for occurrence in rule:
                if occurrence >= window_end:
                    break
                dates.append(occurrence)
    else:
        dates.append(start)
    # An extra date's own period's end (start/end or start/duration, in the
    # start's zone), by its start.
    periods = {}
    if raw is not None and not all_day:
        for value in raw['RDATE']:
            at, _, end = value.partition('/')
            if not end or 'Z' in value.upper():
                continue  # UTC periods are left as they were read before
            key = dt.datetime.strptime(at, '%Y%m%dT%H%M%S')
            if end.upper().lstrip('+').startswith('P'):
                periods[key] = end_after(key, zone, *duration_parts(end))
            else:
                periods[key] = dt.datetime.strptime(end, '%Y%m%dT%H%M%S')
    for v in values_of(ev, 'RDATE'):
        dates.append(as_naive(v, zone))
    days = set()
    for when in set(dates):
        d = when.date()
        if d in left_out:
            continue
        if repeating and not (first <= d.year <= last):
            continue
        own = periods.get(when)
        if own is not None:
            span = ((max(own, when + dt.timedelta(seconds=1)) - dt.timedelta(seconds=1)).date() - d).days + 1
        elif elapsed is not None and when != start:
            end = max(end_after(when, zone, 0, elapsed), when + dt.timedelta(seconds=1))
            span = ((end - dt.timedelta(seconds=1)).date() - d).days + 1
        elif exact is not None and length > dt.timedelta(0):
            span = ((end_after(when, zone, *exact) - dt.timedelta(seconds=1)).date() - d).days + 1
        elif length is not None and length > dt.timedelta(0):
            span = ((when + length - dt.timedelta(seconds=1)).date() - d).days + 1
        for i in range(span):
            covered = d + dt.timedelta(days=i)
            if covered.year <= 2039:
                days.add(covered)
    return sorted(days)


def days_mode(path, first, last):
    import icalendar
    with open(path, 'rb') as f:
        data = f.read()
    cal = icalendar.Calendar.from_ical(data)
    events = [c for c in cal.walk('VEVENT')]
    raws = raw_events(data.decode('utf-8'))
    raw_of = {id(ev): raw for ev, raw in zip(events, raws)} if len(raws) == len(events) else {}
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
        days = event_days(ev, left, first, last, raw_of.get(id(ev)))
        print('%s\t%s' % (str(ev.get('SUMMARY')), ','.join(day_text(d) for d in days)))


WEEKDAYS = ['MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU']


def random_rule(r):
    freq = r.choice(['YEARLY', 'YEARLY', 'MONTHLY', 'MONTHLY', 'WEEKLY', 'WEEKLY', 'DAILY', 'DAILY', 'HOURLY',
                     'MINUTELY', 'SECONDLY'])
    parts = ['FREQ=' + freq]
    if freq == 'MINUTELY':
        parts.append('INTERVAL=%d' % r.choice([45, 90, 421, 1500]))
    elif freq == 'SECONDLY':
        parts.append('INTERVAL=%d' % r.choice([3607, 40000, 65537, 90000]))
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
    # Month days (negative ones too) beside any weekdays, week numbers
    # that cross a year's start or end, week numbers and year days beside
    # set positions and week starts: RFC 5545 reads them all, as dateutil
    # does.
    if freq != 'WEEKLY' and r.random() < 0.3:
        days = sorted(set(r.choice([1, 2, 13, 15, 28, 29, 30, 31, -1, -2, -5, -31]) for _ in range(r.randint(1, 3))))
        parts.append('BYMONTHDAY=' + ','.join(map(str, days)))
        has_set = True
    if freq == 'YEARLY' and r.random() < 0.2:
        # Week numbers with plain weekdays at most, as RFC 5545 allows them.
        parts = [p if not p.startswith('BYDAY=') else 'BYDAY=' + ','.join(e[-2:] for e in p[6:].split(','))
                 for p in parts]
        parts.append('BYWEEKNO=' + ','.join(map(str, sorted(set(r.choice([1, 2, 10, 20, 30, 50, 52, 53, -1])
                                                                for _ in range(r.randint(1, 2)))))))
        has_set = True
    elif freq == 'YEARLY' and r.random() < 0.5 or r.random() < 0.1:
        parts.append('BYMONTH=' + ','.join(map(str, sorted(r.sample(range(1, 13), r.randint(1, 3))))))
    if freq == 'YEARLY' and r.random() < 0.15:
        parts.append('BYYEARDAY=' + ','.join(map(str, sorted(set(r.choice([1, 60, 100, 200, 366, -1, -100])
                                                                 for _ in range(r.randint(1, 2)))))))
        has_set = True
    if freq in ('HOURLY', 'MINUTELY', 'DAILY') and r.random() < 0.5:
        parts.append('BYHOUR=' + ','.join(map(str, sorted(r.sample(range(24), r.randint(1, 3))))))
    elif freq in ('WEEKLY', 'MONTHLY', 'YEARLY') and r.random() < 0.25:
        # Several times a day, which set positions count one by one.
        parts.append('BYHOUR=' + ','.join(map(str, sorted(r.sample(range(24), r.randint(1, 3))))))
        if r.random() < 0.4:
            parts.append('BYMINUTE=' + ','.join(map(str, sorted(r.sample([0, 15, 30, 45], r.randint(1, 2))))))
    if freq == 'SECONDLY':
        parts.append('BYHOUR=%d' % r.randint(0, 23))  # a few dates a day at most
    if has_set and freq in ('WEEKLY', 'MONTHLY', 'YEARLY') and r.random() < 0.4:
        parts.append('BYSETPOS=' + r.choice(['1', '2', '-1', '-2', '1,-1', '3,-3']))
    if r.random() < 0.25:
        parts.append('WKST=' + r.choice(WEEKDAYS))
    end = r.random()
    if freq in ('HOURLY', 'MINUTELY', 'SECONDLY'):  # dateutil steps every hour, minute or second
        end *= 0.5
    if end < 0.3:
        parts.append('COUNT=%d' % r.randint(1, 80))
    elif end < 0.5:
        parts.append('UNTIL=%04d%02d%02d' % (r.randint(2024, 2029), r.randint(1, 12), r.randint(1, 28)))
    return ';'.join(parts)


def occurrences_of(rule_text, start, until):
    """The rule's dates from start, as RFC 5545 reads them. dateutil forms a
    weekly rule's first set from the start's day to the week's end, so that
    BYSETPOS counts in part of that week only; RFC 5545 counts in the whole
    week (the set is the week's, dates before the start are then passed
    over). Such a rule is stepped from its week's first day at the start's
    time, its COUNT counted from the start."""
    parts = rule_text.split(';')
    values = dict(p.split('=', 1) for p in parts)
    if values.get('FREQ') != 'WEEKLY' or 'BYSETPOS' not in values:
        rule = du.rrulestr(rule_text, dtstart=start)
        if until is not None:
            rule = rule.replace(until=until)
        yield from rule
        return
    count = int(values.pop('COUNT')) if 'COUNT' in values else None
    for name, own in (('BYHOUR', start.hour), ('BYMINUTE', start.minute), ('BYSECOND', start.second)):
        values.setdefault(name, str(own))
    week_start = WEEKDAYS.index(values.get('WKST', 'MO'))
    first_day = start.date() - dt.timedelta(days=(start.weekday() - week_start) % 7)
    rule = du.rrulestr(';'.join('%s=%s' % kv for kv in values.items()), dtstart=dt.datetime.combine(first_day, dt.time()))
    if until is not None:
        rule = rule.replace(until=until)
    made = 0
    for occurrence in rule:
        if occurrence < start:
            continue
        if count is not None and made >= count:
            return
        made += 1
        yield occurrence


def ordinal_rule(r):
    """A monthly rule on one n-th weekday (the first to fifth, or the last),
    every month or every other one, often with COUNT."""
    parts = ['FREQ=MONTHLY', 'BYDAY=%d%s' % (r.choice([1, 2, 3, 4, 5, -1]), r.choice(WEEKDAYS))]
    if r.random() < 0.3:
        parts.append('INTERVAL=2')
    if r.random() < 0.6:
        parts.append('COUNT=%d' % r.randint(1, 12))
    return ';'.join(parts)


def random_series(r, first, last, earliest, synced=True):
    """A random rule and a start, from the year earliest on (a rule finer
    than a day from the year before first): the start, the rule as
    written, whether it has a time, and UNTIL as the start's clock reads it
    (None without); None when the rule has no date within some years of
    its start. The start is the rule's first date, or (not synced) a day
    the rule may well not hold, and a third of the rules then name one
    n-th weekday a month."""
    text = random_rule(r) if synced or r.random() < 0.7 else ordinal_rule(r)
    subdaily = 'HOURLY' in text or 'MINUTELY' in text or 'SECONDLY' in text
    timed = r.random() < 0.5 or subdaily or 'BYHOUR' in text
    if timed:
        text = text.replace(';UNTIL=' + text.partition(';UNTIL=')[2][:8],
                            ';UNTIL=' + text.partition(';UNTIL=')[2][:8] + 'T120000')
    if subdaily and 'UNTIL' in text:
        text = text[:text.index(';UNTIL=')] + ';UNTIL=%04d%02d%02dT120000' % (
            first + r.randint(0, last - first), r.randint(1, 12), r.randint(1, 28))
    base = dt.datetime(r.randint(first - 1, last) if subdaily else r.randint(earliest, last),
                       r.randint(1, 12), r.randint(1, 28),
                       r.randint(0, 23) if timed else 0, r.choice([0, 30]) if timed else 0)
    plain = ';'.join(p for p in text.split(';') if not p.startswith(('COUNT', 'UNTIL')))
    try:
        horizon = dt.timedelta(days=40) if subdaily else dt.timedelta(days=8 * 366)
        bounded = du.rrulestr(plain, dtstart=base).replace(until=base + horizon)
        first_date = bounded.after(base, inc=True)
    except (ValueError, OverflowError, IndexError):
        return None
    if first_date is None:
        return None
    if not synced:
        first_date = base
    until = [p for p in text.split(';') if p.startswith('UNTIL')]
    u = None
    if until:
        u = dt.datetime.strptime(until[0][6:14], '%Y%m%d')
        if timed:
            u = dt.datetime.strptime(until[0][6:], '%Y%m%dT%H%M%S')
        u = u if timed else dt.datetime.combine(u.date(), dt.time(23, 59, 59))
    return first_date, text, timed, u


def without_until(text):
    return ';'.join(p for p in text.split(';') if not p.startswith('UNTIL'))


def random_serieses(count, seed, first, last, keep=lambda text: True, synced=True):
    """count random series (random_series, from up to 20 years before
    first) whose rule keep accepts, each with its dates before the end of
    the year last; the random source comes along for more choices."""
    r = random.Random(seed)
    made = 0
    window_end = dt.datetime(last + 1, 1, 1)
    while made < count:
        series = random_series(r, first, last, first - 20, synced)
        if series is None or not keep(series[1]):
            continue
        start, text, timed, u = series
        occurrences = []
        for occurrence in occurrences_of(without_until(text), start, u):
            if occurrence >= window_end:
                break
            occurrences.append(occurrence)
        start_text = start.strftime('%Y%m%dT%H%M%S') if timed else day_text(start)
        yield r, start, start_text, text, occurrences
        made += 1


def random_mode(count, seed, first, last):
    for _, _, start_text, text, occurrences in random_serieses(count, seed, first, last):
        days = []
        for occurrence in occurrences:
            if occurrence.year >= first and (not days or days[-1] != occurrence.date()):
                days.append(occurrence.date())
        print('%s\t%s\t%s' % (start_text, text, ','.join(day_text(d) for d in days)))


def unsynced_mode(count, seed, first, last):
    """Random rules (as random gives them, a third of them on one n-th
    weekday a month) from starts the rule need not hold: the dates are
    those from the start on, COUNT counted from there, the start itself
    only when the rule holds it. A timed start lasts a while in some
    (DTEND up to four days later, at times at a midnight), an all-day one
    up to four days: each date covers the days up to its end's (an end at
    midnight does not cover that day). One per line, tab-separated:
    DTSTART, RRULE, DTEND ("" for none), then the days the dates cover in
    the years FIRST to LAST."""
    for r, start, start_text, text, occurrences in random_serieses(count, seed, first, last, synced=False):
        timed = len(start_text) > 8
        length = None
        end_text = ''
        if timed and r.random() < 0.4:
            length = dt.timedelta(days=r.randint(0, 3), hours=r.randint(0, 23), minutes=r.choice([0, 30]))
            if r.random() < 0.3:  # to a midnight
                end = start + length
                length = dt.datetime.combine(end.date() + dt.timedelta(days=1), dt.time()) - start
            end_text = (start + length).strftime('%Y%m%dT%H%M%S')
        elif not timed and r.random() < 0.2:
            length = dt.timedelta(days=r.randint(1, 4))
            end_text = day_text(start + length)
        days = set()
        for occurrence in occurrences:
            last_day = occurrence.date()
            if length:
                last_day = max(last_day, (occurrence + length - dt.timedelta(seconds=1)).date())
            d = occurrence.date()
            while d <= last_day:
                if first <= d.year <= last:
                    days.add(d)
                d += dt.timedelta(days=1)
        print('\t'.join([start_text, text, end_text, ','.join(day_text(d) for d in sorted(days))]))


def cards_mode(count, seed, synced=True):
    """Random rules of a day or coarser from starts up to 20 years before
    the years a card holds, some with left-out dates (the first date most
    often, as a cancelled first meeting) and extra dates, each value in the
    start's form. A rule finer than a day is left out: its one page on the
    start is told whenever a second date comes."""
    first, last = 1995, 2039
    finer = ('HOURLY', 'MINUTELY', 'SECONDLY')
    for r, start, start_text, text, occurrences in random_serieses(
            count, seed, first, last, lambda text: not any(f in text for f in finer), synced):
        value = (lambda d: d.strftime('%Y%m%dT%H%M%S')) if len(start_text) > 8 else day_text
        exdates = set()
        if occurrences and r.random() < 0.3:
            exdates.add(occurrences[0])
        for _ in range(r.choice([0, 0, 0, 1, 2])):
            if occurrences:
                exdates.add(r.choice(occurrences))
        rdates = set()
        for _ in range(r.choice([0, 0, 0, 0, 1, 3])):
            rdates.add(dt.datetime(r.randint(first - 2, last), r.randint(1, 12), r.randint(1, 28),
                                   start.hour, start.minute))
        days = sorted({d.date() for d in set(occurrences) | rdates
                       if d not in exdates and first <= d.year <= last})
        print('\t'.join([start_text, text, ','.join(value(d) for d in sorted(exdates)),
                         ','.join(value(d) for d in sorted(rdates)), ','.join(day_text(d) for d in days)]))


# --- Dates of many a day, as written and in the machine's time ------------
#
# An event's values (UNTIL, EXDATE and extra dates in UTC or another zone, an
# end elapsed across a change of offset) are read on each zone's true clock
# (zoneinfo). The conversion of the time line to the machine's time follows
# the time-zone table the way the notebook's file means it: whole hours, a
# summer time that covers whole days from its start switch day through the
# day before its end one (wrapping the year end when it starts later in the
# year than it ends).


class Zone:
    def __init__(self, line):
        fields = (line.split(',') + ['', '', '', ''])[:4]
        self.name = fields[0]
        self.offset = int(fields[1] or 0)
        self.period = fields[2]
        self.shift = int(fields[3] or 0)


def read_table(path):
    zones = {}
    with open(path, encoding='utf-8') as f:
        for line in f.read().splitlines():
            if line.startswith('//'):
                continue
            zone = Zone(line)
            zones.setdefault(zone.name.lower(), zone)
    return zones


def switch_day(year, point):
    """The day of a month/week/weekday/hour switch point in year; 0 when the
    month has no such weekday."""
    month, week, weekday = point.split('/')[:3]
    month = int(month)
    first = dt.date(year, month, 1)
    following = dt.date(year + (month == 12), month % 12 + 1, 1)
    last = (following - dt.timedelta(days=1)).day
    if week.lower() == 'l':  # the last Sunday
        d = following - dt.timedelta(days=1)
        return d.day - (d.weekday() + 1) % 7
    day = 1 + (int(weekday) - (first.weekday() + 1) % 7) % 7 + 7 * (int(week) - 1)
    return day if day <= last else 0


def in_summer(zone, day):
    if not zone.period:
        return False
    start, end = zone.period.split('-')
    sm, em = int(start.split('/')[0]), int(end.split('/')[0])
    begins = (sm, switch_day(day.year, start))
    ends = (em, switch_day(day.year, end))
    here = (day.month, day.day)
    if ends < begins:
        return here >= begins or here < ends
    return begins <= here < ends


_TRUE_ZONES = {}


def true_zone(name):
    """The zone's true clock (python's zoneinfo, the system's zone data)."""
    import zoneinfo
    if name not in _TRUE_ZONES:
        _TRUE_ZONES[name] = zoneinfo.ZoneInfo(name)
    return _TRUE_ZONES[name]


def wall_of_utc(zone, zuru, value):
    """A UTC time as the zone's clock shows it (the machine's for none): an
    event's values are read on the zone's true clock, wherever the system
    knows it, as RFC 5545 reads them."""
    if zone is None:
        return value + dt.timedelta(hours=zuru)
    return value.replace(tzinfo=dt.timezone.utc).astimezone(true_zone(zone.name)).replace(tzinfo=None)


def utc_of_wall(zone, value):
    """A wall-clock time of the zone in UTC: a time its clock skips read with
    the offset before the change, one it repeats as its first (RFC 5545
    3.3.5; zoneinfo's fold 0)."""
    return value.replace(tzinfo=true_zone(zone.name)).astimezone(dt.timezone.utc).replace(tzinfo=None)


def utc_of_start(tzid, zone, zuru, wall):
    """A time of a start's clock (TZID tzid, "Z" UTC, "" floating: the
    machine's) in UTC."""
    if tzid == 'Z':
        return wall
    if tzid == '':
        return wall - dt.timedelta(hours=zuru)
    return utc_of_wall(zone, wall)


def machine_time(zone, zuru, value):
    """A time of the zone's clock as the machine's clock shows it, the
    summer time taken from the zone's own date."""
    if zone is None:  # a UTC time
        return value + dt.timedelta(hours=zuru)
    return value + dt.timedelta(hours=zuru - zone.offset - (zone.shift if in_summer(zone, value.date()) else 0))


def stamp(value):
    return value.strftime('%Y%m%dT%H%M%S')


def first_times(occurrences, year):
    days = {}
    for o in occurrences:
        if o.year == year and (o.date() not in days or o < days[o.date()]):
            days[o.date()] = o
    return ','.join('%s@%s' % (day_text(d), days[d].strftime('%H%M%S')) for d in sorted(days))


def timed_rule(r):
    freq = r.choice(['DAILY', 'HOURLY', 'HOURLY', 'MINUTELY', 'MINUTELY', 'SECONDLY', 'SECONDLY'])
    parts = ['FREQ=' + freq]
    joined = lambda values: ','.join(map(str, values))

    def maybe(chance, name, values, most):
        if r.random() < chance:
            parts.append('%s=%s' % (name, joined(sorted(r.sample(values, r.randint(1, most))))))

    hours, minutes = range(24), range(60)
    if freq == 'DAILY':
        if r.random() < 0.4:
            parts.append('INTERVAL=%d' % r.choice([2, 3, 7, 40000]))
        maybe(1, 'BYHOUR', hours, 4)
        maybe(0.5, 'BYMINUTE', minutes, 3)
        maybe(0.3, 'BYSECOND', minutes, 2)
    elif freq == 'HOURLY':
        parts.append('INTERVAL=%d' % r.choice([1, 2, 5, 7, 13, 25, 32768, 40000]))
        maybe(0.5, 'BYHOUR', hours, 6)
        maybe(0.5, 'BYMINUTE', minutes, 3)
        maybe(0.3, 'BYSECOND', minutes, 2)
    elif freq == 'MINUTELY':
        parts.append('INTERVAL=%d' % r.choice([45, 90, 421, 1500, 40000]))
        maybe(0.4, 'BYHOUR', hours, 6)
        maybe(0.3, 'BYMINUTE', minutes, 20)
        maybe(0.4, 'BYSECOND', minutes, 3)
    else:
        interval = r.choice([97, 3607, 40000, 90000, 100000])
        parts.append('INTERVAL=%d' % interval)
        # Dense steps kept to a few minutes of the day.
        maybe(1 if interval < 1000 else 0.3, 'BYHOUR', hours, 3)
        maybe(1 if interval < 1000 else 0, 'BYMINUTE', minutes, 2)
    if r.random() < 0.3:
        parts.append('BYDAY=' + ','.join(r.sample(WEEKDAYS, r.randint(1, 4))))
    maybe(0.15, 'BYMONTH', range(1, 13), 4)
    if r.random() < 0.15:
        parts.append('BYMONTHDAY=' + joined(sorted(set(r.choice([1, 2, 13, 15, 28, 29, 30, 31, -1, -2])
                                                          for _ in range(r.randint(1, 4))))))
    # dateutil looks for a next date up to the year 9999: every rule keeps
    # having dates (a month day that its months have, set positions within
    # the set of a step).
    values = {p.split('=')[0]: p.split('=')[1].split(',') for p in parts}
    if 'BYMONTH' in values and 'BYMONTHDAY' in values:
        lengths = [29 if m == '2' else 30 if m in ('4', '6', '9', '11') else 31 for m in values['BYMONTH']]
        if not any(int(d) < 0 or int(d) <= n for d in values['BYMONTHDAY'] for n in lengths):
            parts = [p for p in parts if not p.startswith('BYMONTH=')]
    if r.random() < 0.3:
        size = {'DAILY': len(values.get('BYHOUR', [0])), 'SECONDLY': 1}.get(freq, 1)
        if freq in ('DAILY', 'HOURLY'):
            size *= len(values.get('BYMINUTE', [0]))
        if freq != 'SECONDLY':
            size *= len(values.get('BYSECOND', [0]))
        positions = [p for p in r.choice(['1', '2', '3', '-1', '-2', '1,-1', '2,4']).split(',') if abs(int(p)) <= size]
        if positions:
            parts.append('BYSETPOS=' + ','.join(positions))
    return ';'.join(parts)


# Zones east and west of the machine's (GMT+9), with and without summer
# time, that the table holds.
TABLE_ZONES = ['Asia/Tokyo', 'America/New_York', 'Europe/London', 'Europe/Berlin', 'Australia/Sydney',
               'Pacific/Auckland', 'America/Los_Angeles', 'Pacific/Honolulu', 'Asia/Kolkata']


def timed_mode(count, seed, year, table, zuru):
    r = random.Random(seed)
    zones = read_table(table)
    names = [n for n in TABLE_ZONES if n.lower() in zones]
    made = 0
    while made < count:
        rule_text = timed_rule(r)
        kind = r.random()
        tzid = 'Z' if kind < 0.1 else '' if kind < 0.2 else r.choice(names)
        zone = zones[tzid.lower()] if tzid not in ('', 'Z') else None
        start = dt.datetime(year - 1, r.randint(10, 12), r.randint(1, 28), r.randint(0, 23), r.randint(0, 59),
                            r.randint(0, 59))
        if r.random() < 0.3:
            start = dt.datetime(year, r.randint(1, 12), r.randint(1, 28), r.randint(0, 23), r.randint(0, 59))
        end = r.random()
        text = rule_text
        if end < 0.25:
            text += ';COUNT=%d' % r.randint(1, 3000)
        elif end < 0.45:
            until_wall = dt.datetime(year, r.randint(1, 12), r.randint(1, 28), r.randint(0, 23), r.randint(0, 59))
            until = until_wall if tzid == '' else until_wall if tzid == 'Z' else utc_of_wall(zone, until_wall)
            text += ';UNTIL=' + stamp(until) + ('' if tzid == '' else 'Z')
        window_end = dt.datetime(year + 1, 1, 3)
        try:
            rule = du.rrulestr(rule_text + ''.join(';' + p for p in text[len(rule_text) + 1:].split(';') if p.startswith('COUNT')),
                               dtstart=start)
            if 'UNTIL' in text:
                u = dt.datetime.strptime(text.split('UNTIL=')[1][:15], '%Y%m%dT%H%M%S')
                if tzid not in ('', 'Z'):
                    u = wall_of_utc(zone, zuru, u)
                rule = rule.replace(until=u)
            occurrences = []
            for o in rule:
                if o >= window_end or len(occurrences) > 200000:
                    break
                occurrences.append(o)
        except (ValueError, OverflowError, IndexError):
            continue
        if len(occurrences) > 200000:
            continue  # too many for this script to list
        # EXDATE lines: instants of the rule (in the start's zone, in UTC, in
        # another zone), instants beside them, whole days.
        exdates, left_out, left_days = [], set(), set()
        within = [o for o in occurrences if o.year >= year - 1]
        for _ in range(r.choice([0, 0, 1, 2, 4])):
            if not within:
                break
            o = r.choice(within)
            how = r.random()
            if how < 0.2:
                o += dt.timedelta(minutes=r.choice([1, 60, -60]))
            if 0.4 <= how < 0.6:
                exdates.append('EXDATE;VALUE=DATE:' + day_text(o))
                left_days.add(o.date())
            elif how < 0.4 or tzid == '' or (how < 0.8 and tzid == 'Z'):
                prefix = 'EXDATE;TZID=%s:' % tzid if zone else 'EXDATE:'
                exdates.append(prefix + stamp(o) + ('Z' if tzid == 'Z' else ''))
                left_out.add(o)
            elif how < 0.8:
                u = utc_of_wall(zone, o)
                exdates.append('EXDATE:' + stamp(u) + 'Z')
                left_out.add(wall_of_utc(zone, zuru, u))
            elif tzid == 'Z':
                # Another zone's time for a UTC start.
                other = zones['asia/tokyo']
                w = wall_of_utc(other, zuru, o)
                exdates.append('EXDATE;TZID=%s:%s' % (other.name, stamp(w)))
                left_out.add(utc_of_wall(other, w))
            else:
                other = zones['europe/london'] if zone.name != 'Europe/London' else zones['asia/tokyo']
                w = wall_of_utc(other, zuru, utc_of_wall(zone, o))
                exdates.append('EXDATE;TZID=%s:%s' % (other.name, stamp(w)))
                left_out.add(wall_of_utc(zone, zuru, utc_of_wall(other, w)))
        kept = [o for o in occurrences if o not in left_out and o.date() not in left_days]
        written = first_times(kept, year)
        local = first_times([machine_time(zone, zuru, o) if tzid != '' else o for o in kept], year)
        print('\t'.join([tzid, stamp(start) + ('Z' if tzid == 'Z' else ''), text, '|'.join(exdates), written, local]))
        made += 1


def spans_mode(count, seed, year, table, zuru):
    """Timed events that last into later days, DTEND in a zone of its own
    (or UTC) and the start in another, floating or in UTC, single or
    repeating: the days each covers as the start's clock writes them and in
    the machine's time (start and end each moved by the zone's offset on
    its own date), an end at midnight not covering its day."""
    r = random.Random(seed)
    zones = read_table(table)
    names = [n for n in TABLE_ZONES if n.lower() in zones]
    made = 0
    while made < count:
        kind = r.random()
        tzid = 'Z' if kind < 0.15 else '' if kind < 0.25 else r.choice(names)
        zone = zones[tzid.lower()] if tzid not in ('', 'Z') else None
        end_kind = r.random()
        end_tzid = 'Z' if end_kind < 0.25 else tzid if end_kind < 0.35 or tzid == '' else r.choice(names)
        end_zone = zones[end_tzid.lower()] if end_tzid not in ('', 'Z') else None
        start = dt.datetime(year, r.choice([1, 3, 6, 10, 12]), r.randint(1, 28), r.randint(0, 23), r.choice([0, 30]))
        how = r.random()
        length = (dt.timedelta(0) if how < 0.05 else
                  dt.timedelta(hours=r.randint(1, 5)) if how < 0.3 else
                  dt.timedelta(hours=r.randint(6, 20)) if how < 0.7 else
                  dt.timedelta(hours=r.randint(24, 100)))
        if r.random() < 0.15:
            # To a midnight of the start's clock.
            length = dt.datetime.combine(start.date() + dt.timedelta(days=r.randint(1, 2)), dt.time()) - start
        rule = r.choice(['', '', 'FREQ=DAILY;COUNT=%d' % r.randint(2, 5), 'FREQ=WEEKLY;COUNT=%d' % r.randint(2, 4),
                         'FREQ=DAILY;INTERVAL=2;COUNT=3'])
        # The end as the start's clock writes it, written in the end's zone.
        end_wall = start + length
        end_utc = utc_of_start(tzid, zone, zuru, end_wall)
        if end_tzid == 'Z':
            end_text = stamp(end_utc) + 'Z'
        elif end_tzid == '':
            end_text = stamp(end_wall)
        else:
            written_end = wall_of_utc(end_zone, zuru, end_utc)
            # A wall-clock time the end's zone repeats or skips is left out.
            if utc_of_wall(end_zone, written_end) != end_utc:
                continue
            end_text = stamp(written_end)
        if tzid not in ('', 'Z') and wall_of_utc(zone, zuru, end_utc) != end_wall:
            continue
        length = end_wall - start
        occurrences = list(du.rrulestr(rule, dtstart=start)) if rule else [start]

        def covered(first, last):
            last = max(first, last - dt.timedelta(seconds=1))
            return [first.date() + dt.timedelta(days=i) for i in range((last.date() - first.date()).days + 1)]

        # Every date but the first lasts the time elapsed from the start
        # to its DTEND.
        elapsed = end_utc - utc_of_start(tzid, zone, zuru, start)

        def end_of(o):
            if o == start or tzid in ('', 'Z'):
                return o + length
            return wall_of_utc(zone, zuru, utc_of_start(tzid, zone, zuru, o) + elapsed)

        written, local = set(), set()
        for o in occurrences:
            written.update(covered(o, end_of(o)))
            if tzid == '':
                local.update(covered(o, end_of(o)))
            else:
                local.update(covered(machine_time(zone, zuru, o), machine_time(zone, zuru, end_of(o))))
        print('\t'.join([tzid, stamp(start) + ('Z' if tzid == 'Z' else ''), end_tzid, end_text, rule,
                         ','.join(day_text(d) for d in sorted(written)), ','.join(day_text(d) for d in sorted(local))]))
        made += 1


# IANA zones without a row in the sample table, one with a Windows name
# (the system maps it to Australia/Sydney), and the calendar's own zone.
ZONED_NAMES = ['Europe/Prague', 'Asia/Kolkata', 'Australia/Adelaide', 'America/St_Johns', 'America/Santiago',
               'Asia/Kathmandu', 'AUS Eastern Standard Time']
WINDOWS_NAMES = {'AUS Eastern Standard Time': 'Australia/Sydney'}


def exists_once(wall, zone):
    """Whether a wall-clock time of a zone names exactly one instant."""
    aware = wall.replace(tzinfo=zone)
    back = aware.astimezone(dt.timezone.utc).astimezone(zone).replace(tzinfo=None)
    return back == wall and wall.replace(tzinfo=zone, fold=1).utcoffset() == aware.utcoffset()


def utc_text(wall, zone):
    return wall.replace(tzinfo=zone).astimezone(dt.timezone.utc).strftime('%Y%m%dT%H%M%SZ')


def zoned_mode(count, seed, first, last, vtimezone_path):
    import icalendar
    import zoneinfo
    with open(vtimezone_path, 'rb') as f:
        custom = icalendar.Calendar.from_ical(f.read()).walk('VTIMEZONE')[0]
    zones = {name: zoneinfo.ZoneInfo(WINDOWS_NAMES.get(name, name)) for name in ZONED_NAMES}
    zones[str(custom['TZID'])] = custom.to_tz()
    names = sorted(zones)
    r = random.Random(seed)
    window_start, window_end = dt.datetime(first, 1, 1), dt.datetime(last + 1, 1, 1)
    made = 0
    while made < count:
        text = ';'.join(p for p in random_rule(r).split(';') if not p.startswith('UNTIL'))
        if 'HOURLY' in text or 'MINUTELY' in text:
            continue  # their wall-clock steps through a summer-time change are not compared here
        tzid = r.choice(names)
        zone = zones[tzid]
        base = dt.datetime(r.randint(first - 3, last), r.randint(1, 12), r.randint(1, 28), r.randint(0, 23),
                           r.choice([0, 30]))
        try:
            limit = None if 'COUNT' in text else base + dt.timedelta(days=8 * 366)
            start = next(occurrences_of(text, base, limit), None)
            if start is None or not exists_once(start, zone):
                continue
            occurrences = []
            for o in occurrences_of(text, start, None):
                if o >= window_end or len(occurrences) > 200000:
                    break
                occurrences.append(o)
        except (ValueError, OverflowError, IndexError):
            continue
        until = None
        if 'COUNT' not in text and r.random() < 0.6:
            # The instant of a date of the rule (inclusive), a second
            # before it, or any time of a day near the window.
            near = [o for o in occurrences if o.year >= first - 1 and exists_once(o, zone)]
            how = r.random()
            if near and how < 0.7:
                until = r.choice(near) - dt.timedelta(seconds=1 if how < 0.25 else 0)
            else:
                until = dt.datetime(r.randint(first - 1, last), r.randint(1, 12), r.randint(1, 28),
                                    r.randint(0, 23), r.randint(0, 59))
            if not exists_once(until, zone):
                continue
            text += ';UNTIL=' + utc_text(until, zone)
            occurrences = [o for o in occurrences if o <= until]
        inside = [o for o in occurrences if first <= o.year <= last and exists_once(o, zone)]
        exdates = sorted(set(r.sample(inside, min(len(inside), r.choice([0, 0, 1, 3])))))
        left_out = set(exdates)  # instants: a day's other times stay
        days = []
        for o in occurrences:
            if o >= window_start and o not in left_out and (not days or days[-1] != o.date()):
                days.append(o.date())
        print('\t'.join([tzid, stamp(start), text, ','.join(utc_text(o, zone) for o in exdates),
                         ','.join(day_text(d) for d in days)]))
        made += 1


SWEEP_ZONES = ['Europe/Berlin', 'Europe/London', 'America/New_York', 'Australia/Sydney', 'Pacific/Auckland']


def changes_in(zone, year):
    """The days of a year on which the zone's offset changes."""
    days = []
    d = dt.date(year, 1, 1)
    while d.year == year:
        before = dt.datetime.combine(d, dt.time(0, 0), tzinfo=zone).utcoffset()
        after = dt.datetime.combine(d, dt.time(23, 59), tzinfo=zone).utcoffset()
        if before != after:
            days.append(d)
        d += dt.timedelta(days=1)
    return days


def sweep_mode(part, parts, first, last):
    utc = dt.timezone.utc
    changes = [(name, day) for name in SWEEP_ZONES for day in changes_in(true_zone(name), first)]
    window_end = dt.datetime(last + 1, 1, 1)
    for index, (name, change) in enumerate(changes):
        if index % parts != part:
            continue
        zone = true_zone(name)

        def instant(wall):
            return wall.replace(tzinfo=zone).astimezone(utc)

        def wall_of(at):
            return at.astimezone(zone).replace(tzinfo=None)

        for saturday in (change - dt.timedelta(days=8), change - dt.timedelta(days=1)):
            for quarter in range(37):  # 18:00 to 03:00
                start = dt.datetime.combine(saturday, dt.time(18, 0)) + dt.timedelta(minutes=15 * quarter)
                for minutes in range(15, 181, 15):
                    length = dt.timedelta(minutes=minutes)
                    end = wall_of(instant(start) + length)
                    dates = list(du.rrule(du.WEEKLY, dtstart=start, until=window_end - dt.timedelta(seconds=1)))
                    for kind in ('DTEND', 'DURATION'):
                        # The first date ends at its DTEND as written; every
                        # date lasts the time elapsed to it (a DTEND the
                        # clock shows twice read as its first), or the
                        # DURATION's.
                        elapsed = instant(end) - instant(start) if kind == 'DTEND' else length
                        days = set()
                        for date in dates:
                            until = end if kind == 'DTEND' and date == start else wall_of(instant(date) + elapsed)
                            last_day = max(date, until - dt.timedelta(seconds=1)).date()
                            d = date.date()
                            while d <= last_day:
                                if first <= d.year <= last:
                                    days.add(d)
                                d += dt.timedelta(days=1)
                        hours, rest = divmod(minutes, 60)
                        value = stamp(end) if kind == 'DTEND' else 'PT' + ('%dH' % hours if hours else '') + (
                            '%dM' % rest if rest else '')
                        summary = '%s %s %s %s %s' % (name, change.strftime('%m%d'), stamp(start), minutes, kind)
                        print('\t'.join([summary, name, stamp(start), kind, value,
                                         ','.join(day_text(d) for d in sorted(days))]))


def firsts_mode(path, zuru):
    import icalendar
    with open(path, 'rb') as f:
        cal = icalendar.Calendar.from_ical(f.read())
    for ev in cal.walk('VEVENT'):
        if 'RECURRENCE-ID' in ev:
            continue
        start_value = ev.decoded('DTSTART')
        zone = start_value.tzinfo if isinstance(start_value, dt.datetime) else None
        start = as_naive(start_value, zone)
        length = dt.timedelta(0)
        elapsed = None  # the seconds from a zoned start to its DTEND
        if 'DTEND' in ev:
            end = ev.decoded('DTEND')
            length = as_naive(end, zone) - start
            if zone is not None and isinstance(end, dt.datetime):
                elapsed = ((end if end.tzinfo is not None else aware(end, zone)) - start_value).total_seconds()
        elif 'DURATION' in ev:
            length = ev.decoded('DURATION')

        def lasting(o):
            """How long date o lasts on the start's clock: every date but the
            first the time elapsed to a DTEND."""
            if elapsed is None or o == start:
                return length
            return max(end_after(o, zone, 0, elapsed) - o, dt.timedelta(0))

        # Each date as the start's clock writes it, with how long it lasts.
        dates = []
        if 'RRULE' in ev:
            text, until = rule_text_and_until(ev['RRULE'], zone)
            rule = du.rrulestr(text, dtstart=start, ignoretz=True)
            if until is not None:
                rule = rule.replace(until=until)
            dates = [(o, lasting(o)) for o in rule.between(dt.datetime(1890, 1, 1), dt.datetime(2041, 1, 1), inc=True)]
        else:
            dates = [(start, length)]
        prop = ev.get('RDATE')
        for p in (prop if isinstance(prop, list) else [prop] if prop is not None else []):
            for x in p.dts:
                if isinstance(x.dt, tuple):
                    begin, end = x.dt
                    end = end if isinstance(end, dt.timedelta) else as_naive(end, zone) - as_naive(begin, zone)
                    dates.append((as_naive(begin, zone), end))
                else:
                    dates.append((as_naive(x.dt, zone), lasting(as_naive(x.dt, zone))))
        left_out = {as_naive(v, zone) for v in values_of(ev, 'EXDATE')}
        dates = [d for d in set(dates) if d[0] not in left_out]

        def machine(wall):
            if zone is None and not (isinstance(start_value, dt.datetime) and start_value.tzinfo is not None):
                return wall  # floating: the machine's own time
            utc = wall.replace(tzinfo=zone).astimezone(dt.timezone.utc).replace(tzinfo=None)
            return utc + dt.timedelta(hours=zuru)

        print('\t'.join([str(ev.get('SUMMARY')), page_of(dates, lambda w: w), page_of(dates, machine)]))


def page_of(dates, convert):
    """The date and time ("YYYYMMDD HHMMSS") a card page stands on for
    dates (start, length) as convert reads them: the first date that starts
    in the years 1995 to 2039, else the first day of 1995 at the time of the
    date before them whose days reach furthest into them; "-" for none."""
    first_day, last_day = dt.date(1995, 1, 1), dt.date(2039, 12, 31)
    reached, at = None, None
    for begin, lasts in sorted(dates):
        b, e = convert(begin), convert(begin + lasts)
        if first_day <= b.date() <= last_day:
            return '%s %s' % (day_text(b), b.strftime('%H%M%S'))
        end_day = max(b, e - dt.timedelta(seconds=1)).date()
        if b.date() < first_day <= end_day and (reached is None or end_day > reached):
            reached, at = end_day, b
    return '19950101 %s' % at.strftime('%H%M%S') if at is not None else '-'


def randomfirsts_mode(count, seed, table, zuru):
    r = random.Random(seed)
    zones = read_table(table)
    names = [n for n in TABLE_ZONES if n.lower() in zones]
    for i in range(count):
        tzid = r.choice(names + ['Z', ''])
        zone = zones[tzid.lower()] if tzid not in ('', 'Z') else None
        early = r.random() < 0.15
        start = (dt.datetime(1994, 12, r.randint(20, 31), r.randint(0, 23), r.choice([0, 15, 30, 45])) if early else
                 dt.datetime(r.randint(2010, 2035), r.randint(1, 12), r.randint(1, 28), r.randint(0, 23),
                             r.choice([0, 15, 30, 45])))
        length = dt.timedelta(hours=r.choice([0, 1, 3, 10, 30, 300])) if r.random() < 0.5 else dt.timedelta(0)
        if early and r.random() < 0.5:
            length = dt.timedelta(days=r.randint(5, 40), hours=r.randint(0, 23))

        def form(t):
            return ';TZID=%s:' % t if t not in ('', 'Z') else ':'

        def text(wall, t):
            return stamp(wall) + ('Z' if t == 'Z' else '')

        lines = ['DTSTART%s%s' % (form(tzid), text(start, tzid))]
        if length:
            lines.append('DURATION:PT%dS' % length.total_seconds())
        rule = r.choice(['', '', 'FREQ=DAILY;COUNT=%d' % r.randint(1, 4), 'FREQ=WEEKLY;COUNT=%d' % r.randint(1, 4),
                         'FREQ=MONTHLY;COUNT=%d' % r.randint(1, 3)])
        if early and rule:
            rule = 'FREQ=DAILY;UNTIL=%s' % stamp(dt.datetime(1994, 12, 31, 23, 59, 59))
        if rule:
            lines.append('RRULE:' + rule + ('Z' if early and tzid == 'Z' else ''))
        dates = [o for o in du.rrulestr(rule, dtstart=start)] if rule else [start]
        dates = [(o, length) for o in dates]
        # Extra dates at instants of their own, as the start's clock writes
        # them.
        for _ in range(r.choice([0, 1, 1, 2])):
            at = start + dt.timedelta(hours=r.randint(-30 * 24, 30 * 24), minutes=r.choice([0, 30]))
            if early:
                at = start + dt.timedelta(hours=r.randint(-10 * 24, 0))
            utc = utc_of_start(tzid, zone, zuru, at)
            rtz = r.choice(names + ['Z', tzid])
            if rtz == tzid:
                written, wall = at, at
            elif rtz == 'Z':
                written = utc
                wall = at if tzid == 'Z' else wall_of_utc(zone, zuru, utc)
            else:
                written = wall_of_utc(zones[rtz.lower()], zuru, utc)
                back = utc_of_wall(zones[rtz.lower()], written)
                wall = back if tzid == 'Z' else wall_of_utc(zone, zuru, back)
            lines.append('RDATE%s%s' % (form(rtz), text(written, rtz)))
            dates.append((wall, length))
        if r.random() < 0.25:
            lines.append('EXDATE%s%s' % (form(tzid), text(start, tzid)))
            dates = [d for d in dates if d[0] != start]

        def machine(wall):
            if tzid == '':
                return wall
            return machine_time(zone, zuru, wall)

        summary = 'e%d' % i
        print('\t'.join([summary, '|'.join(lines), page_of(dates, lambda w: w), page_of(dates, machine)]))


def main(argv):
    if argv[1] == 'days':
        days_mode(argv[2], int(argv[3]), int(argv[4]))
    elif argv[1] == 'random':
        random_mode(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
    elif argv[1] == 'timed':
        timed_mode(int(argv[2]), int(argv[3]), int(argv[4]), argv[5], int(argv[6]))
    elif argv[1] == 'unsynced':
        unsynced_mode(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
    elif argv[1] == 'cards':
        cards_mode(int(argv[2]), int(argv[3]), len(argv) < 5 or argv[4] != 'unsynced')
    elif argv[1] == 'spans':
        spans_mode(int(argv[2]), int(argv[3]), int(argv[4]), argv[5], int(argv[6]))
    elif argv[1] == 'sweep':
        sweep_mode(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]))
    elif argv[1] == 'firsts':
        firsts_mode(argv[2], int(argv[3]))
    elif argv[1] == 'randomfirsts':
        randomfirsts_mode(int(argv[2]), int(argv[3]), argv[4], int(argv[5]))
    elif argv[1] == 'zoned':
        zoned_mode(int(argv[2]), int(argv[3]), int(argv[4]), int(argv[5]), argv[6])


if __name__ == '__main__':
    main(sys.argv)
