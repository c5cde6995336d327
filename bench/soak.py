#!/usr/bin/env python3
"""Soak run: the real program sounding the demo horn every two seconds for a long time.

Starts kolvo-horn-sim on loopback with Digest SHA-256 and a random password,
and build/kolvo (or --exe) in a temporary folder with a schedule naming every
second second of the next --minutes minutes. Prints the program's resident
memory and open descriptors once the first horn has sounded (a warm program:
libcurl set up, a connection in the pool), every few minutes, and at the end;
then the numbers of horns configured, requests that reached the demo horn,
horns it sounded, failures logged and missed times (logged by the program, and
counted independently: configured seconds the demo horn saw no horn in).

Goals: resident memory growth under 256 KiB, descriptors flat, nothing missed,
no failure. Linux only (it reads /proc). Not part of make test; run it niced
on a machine that is otherwise quiet enough to keep a second's pace:

    nice python3 bench/soak.py                       # 30 minutes
    nice python3 bench/soak.py --minutes 60 --exe build-x/kolvo --sim build-x/kolvo-horn-sim
"""
import argparse
import os
import re
import secrets
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import WEEKDAYS, KolvoRun, horn_entries, schedule_config  # noqa: E402
from schedule_timing import rss_kib  # noqa: E402

SIM_STAMP = re.compile(r"^\d{4}-\d\d-\d\d (\d\d):(\d\d):(\d\d)\.\d{3} ")


def open_descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def start_sim(sim, log_path, user, password):
    log = open(log_path, "wb")
    proc = subprocess.Popen([sim, "--port", "0", "--realm", "Kolvo soak horn", "--user", user,
                             "--password", password, "--algorithm", "SHA-256"],
                            stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(log_path) as f:
            first = f.readline().strip()
        if first.isdigit():
            return proc, log, int(first)
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    proc.terminate()
    proc.wait()
    raise SystemExit("soak: the demo horn did not report its port")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--sim", default=os.path.join(ROOT, "build", "kolvo-horn-sim"))
    parser.add_argument("--minutes", type=float, default=30.0)
    parser.add_argument("--every", type=int, default=2, help="seconds between horns")
    parser.add_argument("--report", type=float, default=5.0, help="minutes between samples")
    opts = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(opts.exe)

    user = "soak"
    password = "soak-" + secrets.token_hex(6)
    folder = tempfile.TemporaryDirectory(prefix="kolvo-soak-")
    sim_log = os.path.join(folder.name, "horn.log")
    sim, sim_out, port = start_sim(opts.sim, sim_log, user, password)
    try:
        first = int(time.time()) + 4
        count = int(opts.minutes * 60) // opts.every
        seconds = []
        for i in range(count):
            t = first + i * opts.every
            tm = time.localtime(t)
            seconds.append((WEEKDAYS[tm.tm_wday], time.strftime("%H:%M:%S", tm), t))
        url = f"http://127.0.0.1:{port}/api/horn"
        with KolvoRun(schedule_config(url, seconds, username=user, password=password)) as run:
            pid = run.proc.pid
            while time.time() < first + 1.5:
                time.sleep(0.1)
            rss0, fds0 = rss_kib(pid), open_descriptors(pid)
            print(f"start   (after the first horn): resident {rss0} KiB, descriptors {fds0}",
                  flush=True)
            end = seconds[-1][2] + 2
            next_report = time.time() + opts.report * 60
            while time.time() < end:
                if run.proc.poll() is not None:
                    raise SystemExit(f"soak: the program exited with {run.proc.returncode}")
                if time.time() >= next_report:
                    minutes = (time.time() - first) / 60
                    print(f"{minutes:5.1f} min: resident {rss_kib(pid)} KiB,"
                          f" descriptors {open_descriptors(pid)}", flush=True)
                    next_report += opts.report * 60
                time.sleep(0.5)
            rss1, fds1 = rss_kib(pid), open_descriptors(pid)
            print(f"end     ({(time.time() - first) / 60:.1f} min): resident {rss1} KiB,"
                  f" descriptors {fds1}", flush=True)
            entries = horn_entries(run.output())
        sim.terminate()
        sim.wait(timeout=10)
    finally:
        if sim.poll() is None:
            sim.terminate()
            sim.wait()
        sim_out.close()

    with open(sim_log, encoding="utf-8", errors="replace") as f:
        sim_lines = f.read().splitlines()
    requests = [line for line in sim_lines if " -> " in line]
    sounded = [line for line in requests if "horn sounded ->" in line]
    heard = set()
    for line in sounded:
        m = SIM_STAMP.match(line)
        if m:
            heard.add(f"{m.group(1)}:{m.group(2)}:{m.group(3)}")
    unheard = [hms for _, hms, _ in seconds if hms not in heard]
    served = [e for e in entries if e.message.startswith("Sending HTTP request to")]
    missed_lines = [e for e in entries
                    if e.message.startswith(("Missed horn time", "More missed horn times"))]
    failures = [e for e in entries if e.level == "ERROR" and e not in missed_lines]

    print()
    print(f"horns configured: {len(seconds)} (one every {opts.every} s)")
    print(f"requests reaching the demo horn: {len(requests)}; horns sounded: {len(sounded)}")
    print(f"served (Status Code lines): {len(served)}; failures logged: {len(failures)}")
    print(f"missed: {len(missed_lines)} logged by the program;"
          f" {len(unheard)} configured seconds without a horn at the device")
    print(f"resident memory growth: {rss1 - rss0:+d} KiB (goal under 256);"
          f" descriptors {fds0} -> {fds1}")
    for e in failures[:10]:
        print(f"  failure: {e.message}")
    for hms in unheard[:10]:
        print(f"  no horn at the device for {hms}")
    ok = (rss1 - rss0 < 256 and fds1 <= fds0 and not failures and not missed_lines
          and not unheard)
    print("soak: goals met" if ok else "soak: goals NOT met")
    folder.cleanup()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
