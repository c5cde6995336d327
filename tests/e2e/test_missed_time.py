"""A configured second that passes while a horn request is still running is
reported missed, with its cause, and never sounded late."""
import os
import signal
import time
import unittest

from kolvo_e2e import (KolvoRun, WEEKDAYS, horn_entries, log_entries, schedule_config,
                       upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer


def stop_between_requests(run, timeout=30):
    """Stops the program (SIGSTOP) once its request of this second has ended,
    before the next second: its line is written when the answer came, so a
    request line stamped with this second, seen early in it, is the moment.
    Stopped while a request was under way, the program would rightly put the
    missed times down to that request (slow emulators answer late)."""
    def requests():
        return [e for e in log_entries(run.output())
                if e.message.startswith("Sending HTTP request to")]

    seen = len(requests())
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        now = time.time()
        lines = requests()
        if len(lines) > seen:
            seen = len(lines)
            stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime(now))
            if lines[-1].stamp == stamp and now % 1.0 < 0.7:
                os.kill(run.proc.pid, signal.SIGSTOP)
                return now
        time.sleep(0.02)
    raise AssertionError("no request line early enough in its second to stop after")


class MissedTime(unittest.TestCase):
    def test_a_second_passing_during_a_held_request_is_reported(self):
        def held(_index, _request):
            time.sleep(3.2)
            return answer("200 OK")

        with ScriptedDevice([held, answer("200 OK")]) as dev:
            secs = upcoming_seconds(8)
            configured = [secs[0], secs[2], secs[6]]
            with KolvoRun(schedule_config(dev.url + "/horn", configured)) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=30)
                entries = horn_entries(run.output())
                # The time is reported missed in its second, while the request still runs.
                self.assertEqual([(e.level, e.message.split(" to ")[0]) for e in entries], [
                    ("ERROR", "Missed horn time"),
                    ("INFO", "Sending HTTP request"),
                    ("INFO", "Sending HTTP request"),
                ])
                day, hms, epoch = secs[2]
                date = time.strftime("%Y-%m-%d", time.localtime(epoch))
                self.assertEqual(entries[0].arguments, [
                    f"Day: {day}", f"Date: {date}", f"Time: {hms}",
                    "Cause: a horn request was still running"])
                self.assertIn(f"Time: {secs[0][1]}", entries[1].arguments)
                self.assertIn(f"Time: {secs[6][1]}", entries[2].arguments)
                self.assertEqual(len(dev.requests), 2)

    def test_a_stop_with_thirty_million_pairs_costs_no_later_second(self):
        # Every second of the day, and 350 day entries: 30 million (day, time)
        # pairs. Today is named once (one request a second), the other
        # weekdays fill the rest.
        def seconds_to_midnight():
            tm = time.localtime()
            return 86_400 - (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec)

        if seconds_to_midnight() < 60:
            time.sleep(seconds_to_midnight() + 1)
        today = time.strftime("%A")
        others = [d for d in WEEKDAYS if d != today]
        days = [today] + [others[i % 6] for i in range(349)]
        times = [f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}" for s in range(86_400)]

        with ScriptedDevice([answer("200 OK")]) as dev:
            conf = schedule_config(dev.url + "/horn", [])
            conf = conf.replace("times:\n", "times:\n" + "".join(f"  - {t}\n" for t in times))
            conf = conf.replace("days:\n", "days:\n" + "".join(f"  - {d}\n" for d in days))
            with KolvoRun(conf) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             count=2, timeout=30)
                stopped = stop_between_requests(run)
                time.sleep(3)
                os.kill(run.proc.pid, signal.SIGCONT)
                resumed = time.time()
                wait_entries(run, lambda e: e.message == "Missed horn time", count=2, timeout=20)
                time.sleep(4)
                # Each second from the one after the resumption on got its request
                # in that second: the report made none of them late.
                first = int(resumed) + 1
                for second in range(first, first + 3):
                    self.assertTrue([a for a in dev.arrivals if second <= a < second + 1],
                                    f"no request in the second {second - first + 1} after resuming")
                # The seconds the stop took are put down to it. (On a busy
                # machine a request of its own may run past its second at
                # another time: those seconds rightly name the request.)
                held = {"Time: " + time.strftime("%H:%M:%S", time.localtime(t))
                        for t in range(int(stopped) + 1, int(resumed) + 1)}
                missed = [e for e in horn_entries(run.output()) if e.message == "Missed horn time"
                          and held & set(e.arguments)]
                self.assertTrue(missed, horn_entries(run.output()))
                causes = {a for e in missed for a in e.arguments if a.startswith("Cause: ")}
                self.assertEqual(causes, {"Cause: the program was held up"})


if __name__ == "__main__":
    unittest.main()
