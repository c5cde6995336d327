#!/usr/bin/env python3
"""How soon every horn of a list hears its authenticated request.

Runs build/kolvo (or --exe) in a temporary folder against --horns Digest
devices on loopback (each answers a request without credentials with a 401
and a Digest challenge, and one with them with 200), with a schedule naming
every one of --seconds consecutive seconds; then the same with one horn.
Prints, for each run, p50, p99 and max of the time from the start of each
configured second to the arrival of the last horn's authenticated request
in it, and the seconds in which some horn heard none, and the most
descriptors the program held open at a time (Linux; sampled every 20 ms). The
devices are Python threads in this process: their own wake-up adds a little to
the figures. --single-only leaves out the run with one horn, --list-only the
run with one horn.

Linux (or any system with Python and the program); not part of make test.
"""
import argparse
import os
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import KolvoRun, upcoming_seconds, yaml_quote  # noqa: E402
from scripted_device import ScriptedDevice, answer  # noqa: E402
from schedule_timing import percentile  # noqa: E402

CHALLENGE = ('Digest realm="horn", qop="auth", algorithm=SHA-256, '
             'nonce="0123456789abcdef0123456789abcdef", opaque="5ccc069c403ebaf9"')


class DigestHorn:
    """A device that asks for Digest credentials and keeps the arrival time of
    each request that brings them."""

    def __init__(self, tls=None):
        self.authenticated = []
        self.lock = threading.Lock()
        self.device = ScriptedDevice([self.step], tls=tls)

    def step(self, _index, request):
        if b"\r\nauthorization: digest" in request.lower():
            with self.lock:
                self.authenticated.append(time.time())
            return answer("200 OK")
        return answer("401 Unauthorized", headers=[("WWW-Authenticate", CHALLENGE)])


def horns_config(urls, seconds):
    lines = ["horns:"]
    for i, url in enumerate(urls):
        lines += [f"  - name: horn{i + 1}", f"    url: {yaml_quote(url)}",
                  '    username: "admin"', '    password: "secret"']
    lines.append("times:")
    lines += [f'  - "{hms}"' for _, hms, _ in seconds]
    lines.append("days:")
    lines += [f"  - {day}" for day in dict.fromkeys(day for day, _, _ in seconds)]
    return "\n".join(lines) + "\n"


def descriptors(pid):
    try:
        return len(os.listdir(f"/proc/{pid}/fd"))
    except OSError:
        return 0


def run(count, seconds, lead):
    horns = [DigestHorn() for _ in range(count)]
    most = 0
    try:
        secs = upcoming_seconds(seconds, lead=lead)
        with KolvoRun(horns_config([h.device.url + "/horn" for h in horns], secs)) as program:
            end = secs[-1][2] + 2
            while time.time() < end:
                most = max(most, descriptors(program.proc.pid))
                time.sleep(0.02)
        lasts = []
        incomplete = 0
        for _, _, second in secs:
            per_horn = [[a for a in h.authenticated if second <= a < second + 1] for h in horns]
            if all(per_horn):
                lasts.append((max(hits[0] for hits in per_horn) - second) * 1000.0)
            else:
                incomplete += 1
        return lasts, incomplete, most
    finally:
        for h in horns:
            h.device.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", default=os.path.join(ROOT, "build", "kolvo"))
    parser.add_argument("--horns", type=int, default=8)
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--lead", type=float, default=3.0)
    parser.add_argument("--list-only", action="store_true")
    parser.add_argument("--single-only", action="store_true")
    opts = parser.parse_args()
    os.environ["KOLVO_EXE"] = os.path.abspath(opts.exe)

    print(f"{'horns':>5}  {'seconds':>7}  {'p50 ms':>7}  {'p99 ms':>7}  {'max ms':>7}"
          "  missed  descriptors")
    counts = [] if opts.single_only else [opts.horns]
    counts += [] if opts.list_only else [1]
    for count in counts:
        lasts, incomplete, most = run(count, opts.seconds, opts.lead)
        top = max(lasts) if lasts else float("nan")
        print(f"{count:>5}  {len(lasts):>7}  {percentile(lasts, 50):7.2f}  "
              f"{percentile(lasts, 99):7.2f}  {top:7.2f}  {incomplete:>6}  {most:>11}")


if __name__ == "__main__":
    main()
