#!/usr/bin/python3
"""The reference for the calendar-to-board benchmarks (ical_bench): the same
file read with python-icalendar and every event's dates expanded with
dateutil's rruleset (RRULE, RDATE, EXDATE), over the years the benchmark's
board takes (2025 and 2026); each day's summaries joined as the board joins
them. Prints the seconds taken (the file read included) and the days.

    QM_ICAL_BENCH_DAILY_FILE=/tmp/daily.ics build/benchmarks/ical_bench \\
        --benchmark_filter=BM_IcsDailyToBoard
    /usr/bin/python3 benchmarks/ical_reference.py /tmp/daily.ics
"""
import datetime
import sys
import time

import icalendar
from dateutil import rrule


def main(path):
    began = time.perf_counter()
    with open(path, 'rb') as f:
        cal = icalendar.Calendar.from_ical(f.read())
    first = datetime.datetime(2025, 1, 1)
    last = datetime.datetime(2026, 12, 31, 23, 59, 59)
    days = {}
    for event in cal.walk('VEVENT'):
        start = event.decoded('DTSTART')
        if not isinstance(start, datetime.datetime):
            start = datetime.datetime(start.year, start.month, start.day)
        start = start.replace(tzinfo=None)
        dates = rrule.rruleset()
        if 'RRULE' in event:
            text = event['RRULE'].to_ical().decode()
            dates.rrule(rrule.rrulestr(text.replace('Z', ''), dtstart=start, ignoretz=True))
        else:
            dates.rdate(start)
        for prop, add in (('RDATE', dates.rdate), ('EXDATE', dates.exdate)):
            values = event.get(prop)
            if values is None:
                continue
            for v in values if isinstance(values, list) else [values]:
                for d in v.dts:
                    dt = d.dt
                    if not isinstance(dt, datetime.datetime):
                        dt = datetime.datetime(dt.year, dt.month, dt.day)
                    add(dt.replace(tzinfo=None))
        summary = str(event.get('SUMMARY', ''))
        for d in dates.between(first, last, inc=True):
            texts = days.setdefault(d.date(), [])
            if summary not in texts:
                texts.append(summary)
    board = {day: '\n\n'.join(texts) for day, texts in days.items()}
    print(f'{time.perf_counter() - began:.3f} s, {len(board)} days')


if __name__ == '__main__':
    main(sys.argv[1])
