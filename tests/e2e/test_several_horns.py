"""Several horns on one timetable: every horn's request leaves in its second,
none waits for another; a horn still busy with its request misses its next
time alone, and a stop during that request starts nothing new."""
import os
import signal
import socket
import sys
import tempfile
import time
import unittest

from kolvo_e2e import (KolvoRun, horn_entries, log_entries, smoke, upcoming_seconds, wait_entries,
                       yaml_quote)
from scripted_device import HOLD, ScriptedDevice, answer

# How late after its second a horn may hear its request.
LATENESS = 0.050

# A stop (SIGTERM) is the service manager's: a stand-in notify socket makes
# the program take it as systemd's (on a console SIGTERM ends it at once).
UNDER_SYSTEMD = sys.platform.startswith("linux") and not os.environ.get("KOLVO_RUNNER")


def quiet_machine():
    """Native, and the load under one task per processor."""
    return not os.environ.get("KOLVO_RUNNER") and os.getloadavg()[0] < (os.cpu_count() or 1)


def horns_config(horns, seconds):
    """config.yaml with `horns` ((name, url) each) sounding at each of `seconds`."""
    lines = ["horns:"]
    for name, url in horns:
        lines += [f"  - name: {yaml_quote(name)}", f"    url: {yaml_quote(url)}",
                  '    username: "admin"', '    password: "secret"']
    lines.append("times:")
    lines += [f'  - "{hms}"' for _, hms, _ in seconds]
    lines.append("days:")
    for day in dict.fromkeys(day for day, _, _ in seconds):
        lines.append(f"  - {day}")
    return "\n".join(lines) + "\n"


class SeveralHorns(unittest.TestCase):
    @smoke
    def test_a_hanging_horn_holds_up_no_other_and_misses_its_next_time_alone(self):
        folder = tempfile.TemporaryDirectory(prefix="kolvo-horns-")
        self.addCleanup(folder.cleanup)
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.addCleanup(notify.close)
        notify.bind(os.path.join(folder.name, "notify"))
        env = {"NOTIFY_SOCKET": notify.getsockname()} if UNDER_SYSTEMD else {}
        with ScriptedDevice([answer("200 OK")]) as hall, ScriptedDevice([HOLD]) as yard, \
                ScriptedDevice([answer("200 OK")]) as shop:
            secs = upcoming_seconds(3)
            configured = [secs[0], secs[2]]
            conf = horns_config([("hall", hall.url + "/horn"), ("yard", yard.url + "/horn"),
                                 ("shop", shop.url + "/horn")], configured)
            with KolvoRun(conf, env=env) as run:
                wait_entries(run, lambda e: e.message == "Missed horn time", timeout=30)
                hall.wait_requests(2, timeout=10)
                shop.wait_requests(2, timeout=10)
                # In its own second, whatever the machine does meanwhile; within
                # LATENESS on the machine itself unless it is busy with other
                # work (emulators and a loaded machine answer late; the
                # benchmark bench/several_horns.py gives the figures).
                bound = LATENESS if quiet_machine() else 1.0
                for device in (hall, shop):
                    for (_, hms, second), arrival in zip(configured, device.arrivals):
                        self.assertGreaterEqual(arrival, second)
                        self.assertLess(arrival - second, bound,
                                        f"{hms}: heard {arrival - second:.3f} s late")
                self.assertEqual(len(yard.requests), 1, yard.requests)

                day, hms, epoch = secs[2]
                date = time.strftime("%Y-%m-%d", time.localtime(epoch))
                missed = [e for e in horn_entries(run.output()) if "issed" in e.message]
                self.assertEqual(len(missed), 1, missed)
                self.assertEqual(missed[0].level, "ERROR")
                self.assertEqual(missed[0].arguments, [
                    f"Day: {day}", f"Date: {date}", f"Time: {hms}",
                    "Cause: a horn request was still running", "Horn: yard"])
                # The lines follow the answers a moment later.
                sounded = wait_entries(run, lambda e: e.message.startswith("Sending HTTP request"),
                                       count=4, timeout=10)
                self.assertEqual(sorted(a for e in sounded for a in e.arguments
                                        if a.startswith("Horn: ")),
                                 ["Horn: hall", "Horn: hall", "Horn: shop", "Horn: shop"])

                if not UNDER_SYSTEMD:
                    return
                # A stop during the hang: the program waits for that request
                # (its own deadline bounds it) and starts no other.
                heard = [len(d.requests) for d in (hall, yard, shop)]
                os.kill(run.proc.pid, signal.SIGTERM)
                time.sleep(1.5)
                self.assertIsNone(run.proc.poll(), "the stop did not wait for the request")
                yard.close()  # the device drops the request
                self.assertEqual(run.proc.wait(timeout=20), 0)
                time.sleep(0.5)
                self.assertEqual([len(d.requests) for d in (hall, yard, shop)], heard)
                self.assertEqual(log_entries(run.output())[-1].message, "Kolvo system stopped ")
                dropped = [e for e in horn_entries(run.output())
                           if e.level == "ERROR" and e.message.startswith("Get ")]
                self.assertEqual([e.arguments for e in dropped], [["Horn: yard"]])


if __name__ == "__main__":
    unittest.main()
