#!/usr/bin/env python3
"""How late a horn sounds after a long idle stretch, next to one a second
after the last, over http and https.

Runs each program given (--exe NAME=PATH, any number; build/kolvo by default)
against a Digest device on loopback for each scheme, all side by side, each
on seconds of its own: a horn time, one a second later, then after --idle
seconds the same again, --rounds times. After the idle stretch the program's
pool has closed the connection (it keeps one 90 s), so that request pays for
a new connection and, over https, a full TLS handshake, unless the program
opened the connection beforehand; the request a second later finds the
connection of the one before. Prints, per program, scheme and kind, the
lateness of each authenticated request (its arrival after the start of its
second) and their median.

The devices are Python threads in this process (TLS by Python's ssl module
with an EC P-256 certificate): their own wake-up and handshake add to the
figures, on both sides alike. Linux (or any system with Python, openssl and
the program); not part of make test.
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from kolvo_e2e import KolvoRun, schedule_config  # noqa: E402
from several_horns import DigestHorn  # noqa: E402
from test_horn_https import test_authority_server  # noqa: E402


def seconds_from(first, idle, rounds):
    """(weekday, "HH:MM:SS", epoch, kind) of each horn time of one run."""
    out = []
    for r in range(rounds + 1):
        base = first + r * idle
        for offset, kind in ((0, "after idle" if r else "first"), (1, "a second after")):
            t = base + offset
            tm = time.localtime(t)
            out.append((time.strftime("%A", tm), time.strftime("%H:%M:%S", tm), t, kind))
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--exe", action="append", default=[],
                        help="NAME=PATH of a program to measure (repeatable)")
    parser.add_argument("--idle", type=int, default=600)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--lead", type=float, default=4.0)
    opts = parser.parse_args()
    programs = [e.split("=", 1) for e in opts.exe] or [["kolvo", os.path.join(ROOT, "build",
                                                                              "kolvo")]]

    with tempfile.TemporaryDirectory(prefix="kolvo-warm-bench-") as certs:
        tls = test_authority_server(certs)
        env = {"SSL_CERT_FILE": os.path.join(certs, "ca.pem")}

        runs = []
        start = int(time.time() + opts.lead) + 1
        for name, path in programs:
            for scheme in ("http", "https"):
                horn = DigestHorn(tls if scheme == "https" else None)
                url = (horn.device.url if scheme == "http"
                       else f"https://localhost:{horn.device.port}") + "/horn"
                # Each run on seconds of its own, three apart.
                secs = seconds_from(start + 3 * len(runs), opts.idle, opts.rounds)
                os.environ["KOLVO_EXE"] = os.path.abspath(path)
                run = KolvoRun(schedule_config(url, [s[:3] for s in secs]), env=env)
                runs.append((name, scheme, horn, secs, run))
        try:
            end = max(s[-1][2] for _, _, _, s, _ in runs) + 2
            while time.time() < end:
                time.sleep(0.5)
        finally:
            for _, _, horn, _, run in runs:
                run.__exit__(None, None, None)
                horn.device.close()

    print(f"{'program':<12} {'scheme':<6} {'kind':<15} {'median ms':>9}  each (ms)")
    for name, scheme, horn, secs, _ in runs:
        by_kind = {}
        for _, _, second, kind in secs:
            hits = [a for a in horn.authenticated if second <= a < second + 1]
            by_kind.setdefault(kind, []).append((hits[0] - second) * 1000.0 if hits else None)
        for kind, values in by_kind.items():
            got = [v for v in values if v is not None]
            median = statistics.median(got) if got else float("nan")
            shown = " ".join("missed" if v is None else f"{v:.2f}" for v in values)
            print(f"{name:<12} {scheme:<6} {kind:<15} {median:9.2f}  {shown}")


if __name__ == "__main__":
    main()
