#!/usr/bin/env python3
"""Writes the large configuration files the speed benchmarks read.

    python3 bench/big_config.py pairs FILE      # 86,400 times x 350 day entries (about 1 MB):
                                                # 30 million (day, time) pairs
    python3 bench/big_config.py times FILE      # 100,000 times (about 1.2 MB), 13,600 of them
                                                # repeats, plus a few that never match
    python3 bench/big_config.py holidays FILE   # a short timetable and 100,000 holiday entries
    python3 bench/big_config.py huge FILE       # about 10 MB: times, days and holidays of
                                                # every kind, repeats and faulty entries

The horn address is a closed loopback port (--url to change it). The files are
the same on every run: kolvo-check figures from two builds can be compared.
"""
import argparse
import datetime

WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]


def hms(second):
    return f"{second // 3600 % 24:02d}:{second // 60 % 60:02d}:{second % 60:02d}"


def head(url):
    return ["horn:", f'  url: "{url}"', '  username: "admin"', '  password: "secret"']


def listing(key, entries):
    return [f"{key}:"] + [f"  - {e}" for e in entries]


def pairs(url):
    times = [hms(s) for s in range(86_400)]
    days = [WEEKDAYS[i % 7] for i in range(350)]
    return head(url) + listing("times", times) + listing("days", days)


def many_times(url):
    times = [hms(s) for s in range(86_400)] + [hms(s * 7) for s in range(13_600)]
    times += ["8:00:00", "24:00:00", "08:00"]
    return head(url) + listing("times", times) + listing("days", WEEKDAYS)


def holiday_dates(count, start=datetime.date(2026, 1, 1)):
    """`count` entries over the coming four hundred years, in a shuffled but
    fixed order: mostly single dates, every tenth a three-day range, every
    thousandth a yearly date."""
    out = []
    for i in range(count):
        day = start + datetime.timedelta(days=(i * 7919) % 146_000)
        if i % 1000 == 999:
            out.append(f"--{day.month:02d}-{day.day:02d}")
        elif i % 10 == 9:
            out.append(f"{day.isoformat()}..{(day + datetime.timedelta(days=2)).isoformat()}")
        else:
            out.append(day.isoformat())
    return out


def holidays(url):
    return (head(url) + listing("times", ["08:00:00", "12:00:00", "16:30:00"])
            + listing("days", WEEKDAYS[:5]) + listing("holidays", holiday_dates(100_000)))


def huge(url):
    times = [hms(s) for s in range(86_400)] * 6 + ["8:00:00", "25:00:00", "noon"] * 1_000
    days = (WEEKDAYS + ["monday", "Mon", "Wensday"]) * 1_000
    dates = holiday_dates(150_000) + ["2026-1-5", "24.12.2026", "2027-02-30"] * 1_000
    return head(url) + listing("times", times) + listing("days", days) + listing("holidays", dates)


KINDS = {"pairs": pairs, "times": many_times, "holidays": holidays, "huge": huge}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("kind", choices=sorted(KINDS))
    parser.add_argument("file")
    parser.add_argument("--url", default="http://127.0.0.1:9/horn")
    opts = parser.parse_args()
    with open(opts.file, "w", encoding="utf-8") as f:
        f.write("\n".join(KINDS[opts.kind](opts.url)) + "\n")


if __name__ == "__main__":
    main()
