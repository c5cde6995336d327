#!/usr/bin/env python3
"""How long a large config.yaml takes to count, once saved while Kolvo runs, and
how long kolvo-check takes to judge it.

For each kind of file (10,000 and 60,000 special entries of one date each, and a
holidays list of about 10 MB), runs build/kolvo (or --exe) in a temporary folder
against a recording device on loopback with a horn time an hour away, saves the
large file with a horn time in every second from then on, and prints the time
from the save to the first request that reached the device (the file's own
first horn), with the processor time kolvo spent meanwhile (all its threads).
Then it times kolvo-check (or --check) on the same file: wall and processor
time. On a machine shared with other work the processor times are the steadier
figures.

    python3 bench/reload_latency.py                          # build/kolvo, build/kolvo-check
    python3 bench/reload_latency.py --exe other/kolvo --check other/kolvo-check --kind special-60k

Goal: a change counts within 2 s (the file keeps still), one pass and the time
it takes to read the file; kolvo-check judges each file in under a second.
Linux only.
"""
import argparse
import datetime
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import (WEEKDAYS, KolvoRun, schedule_config, upcoming_seconds,  # noqa: E402
                       wait_entries)
from scripted_device import ScriptedDevice, answer  # noqa: E402
from reload_pass import holidays  # noqa: E402

HORN_SPAN = 240  # seconds with a horn time after the save: longer than any load


def special(count):
    """`count` special entries of one distinct date each, from 2100 on."""
    lines = ["special:"]
    day = datetime.date(2100, 1, 1)
    for _ in range(count):
        lines.append(f"  - dates: ['{day.isoformat()}']")
        lines.append("    times: ['09:00:00']")
        day += datetime.timedelta(days=1)
    return "\n".join(lines) + "\n"


KINDS = {
    "special-10k": lambda: special(10_000),
    "special-60k": lambda: special(60_000),
    "holidays-10mb": lambda: holidays(10),
}


def every_day(text):
    """The schedule's days: every weekday, so a horn time sounds on any date."""
    head = text.split("days:")[0]
    return head + "days: [" + ", ".join(WEEKDAYS) + "]\n"


def cpu_seconds(pid):
    """Processor time of a process so far, all threads (Linux: /proc/<pid>/stat)."""
    with open(f"/proc/{pid}/stat", encoding="ascii") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def save_to_first_request(body):
    arrivals = []

    def record(index, request):
        arrivals.append(time.time())
        return answer("200 OK")

    with ScriptedDevice([record]) as dev:
        url = dev.url + "/horn"
        with KolvoRun(every_day(schedule_config(url, upcoming_seconds(1, lead=3600)))) as run:
            wait_entries(run, lambda e: e.message.startswith("Kolvo system activated!"),
                         timeout=60)
            text = every_day(schedule_config(url, upcoming_seconds(HORN_SPAN, lead=0))) + body
            path = os.path.join(run.folder, "config.yaml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            saved, cpu = time.time(), cpu_seconds(run.proc.pid)
            while not arrivals and time.time() < saved + HORN_SPAN:
                time.sleep(0.02)
            cpu = cpu_seconds(run.proc.pid) - cpu
            return os.path.getsize(path), (arrivals[0] - saved if arrivals else None), cpu


def check_time(check, body, url="http://127.0.0.1:9/horn"):
    with tempfile.TemporaryDirectory(prefix="kolvo-bench-") as folder:
        path = os.path.join(folder, "config.yaml")
        with open(path, "w", encoding="utf-8") as f:
            f.write(every_day(schedule_config(url, upcoming_seconds(1, lead=3600))) + body)
        started = time.monotonic()
        proc = subprocess.Popen([check, path], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, cwd=folder)
        _, _, usage = os.wait4(proc.pid, 0)
        return time.monotonic() - started, usage.ru_utime + usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--check", default=os.path.join(ROOT, "build", "kolvo-check"))
    parser.add_argument("--kind", choices=sorted(KINDS), action="append")
    args = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(args.exe)
    print(f"{'file':15} {'bytes':>12} {'save to first request':>22} {'(CPU)':>9}"
          f" {'kolvo-check':>12} {'(CPU)':>9}")
    for kind in args.kind or list(KINDS):
        body = KINDS[kind]()
        size, latency, cpu = save_to_first_request(body)
        checked, check_cpu = check_time(os.path.abspath(args.check), body)
        shown = f"{latency:.2f} s" if latency is not None else "none"
        print(f"{kind:15} {size:12,} {shown:>22} {cpu:7.2f} s {checked:10.2f} s"
              f" {check_cpu:7.2f} s", flush=True)


if __name__ == "__main__":
    main()
