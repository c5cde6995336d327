"""The package's own unit (deploy/kolvo.service) under a real systemd, booted
in namespaces of its own (systemd_boot.py): readiness and the next horn in
`systemctl status`, a horn sounded on the demo horn, `systemctl reload`, the
journal's priorities, the watchdog, and `systemctl stop`.

The unit runs as it ships, with a drop-in that points ExecStart and
WorkingDirectory at this build and gives it a dynamic user in place of the
kolvo account (the machine's /etc is shared: no account is made there)."""
import os
import sys
import time
import unittest

from horn_sim import HornSim
from kolvo_e2e import schedule_config, upcoming_seconds
from systemd_boot import SystemdBoot, why_not_bootable

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
USER, PASSWORD = "admin", "horn-pass"


def horn_text(epoch):
    """How the status names a horn at `epoch` (local time)."""
    return time.strftime("%A %Y-%m-%d %H:%M:%S", time.localtime(epoch))


def entries_of(journal, unit="kolvo.service"):
    return [e for e in journal if e.get("_SYSTEMD_UNIT") == unit]


def summaries(entries):
    return [e.get("KOLVO_SUMMARY") for e in entries if "KOLVO_SUMMARY" in e]


def why_skipped():
    if not sys.platform.startswith("linux") or os.environ.get("KOLVO_RUNNER"):
        return "systemd runs the native Linux program"
    return why_not_bootable()


SKIP = why_skipped()


@unittest.skipIf(SKIP, SKIP)
class PackagedUnit(unittest.TestCase):
    def setUp(self):
        self.sim = HornSim("--user", USER, "--password", PASSWORD)
        self.addCleanup(self.sim.stop)
        self.boot = SystemdBoot()
        # Powered off even when a check fails, before the horn stops.
        self.addCleanup(self.boot.close)
        program = self.boot.copy_in(os.environ["KOLVO_EXE"], "kolvo")
        with open(os.path.join(ROOT, "deploy", "kolvo.service"), encoding="utf-8") as f:
            self.boot.unit("kolvo.service", f.read())
        self.boot.unit("kolvo.service.d/build.conf",
                       "[Service]\nExecStart=\nExecStart=" + program + "\n"
                       "WorkingDirectory=/run/kolvo-test/folder\nDynamicUser=yes\n")
        self.boot.boot()

    def write_config(self, text):
        self.boot.put("folder/config.yaml", text)

    def start(self, config):
        self.write_config(config)
        # Type=notify: start returns once the program said READY=1.
        self.boot.systemctl("start", "kolvo")

    def status_text(self):
        return self.boot.show("kolvo", "StatusText")["StatusText"]

    def journal(self, *args):
        return entries_of(self.boot.journal("-u", "kolvo", *args))

    def test_ready_with_the_next_horn_sounds_it_reloads_and_journals_errors_alone(self):
        (first,) = upcoming_seconds(1, lead=5)
        self.start(schedule_config(self.sim.url + "/horn", [first], USER, PASSWORD))
        self.assertEqual(self.boot.show("kolvo", "ActiveState")["ActiveState"], "active")
        status = self.boot.systemctl("status", "kolvo", check=False).stdout
        self.assertIn("Status: \"Next horn: " + horn_text(first[2]) + "\"", status)

        self.sim.wait_for_line("credentials valid, horn sounded", timeout=20)
        self.boot.wait_until(lambda: "Sending HTTP request to" in
                             " ".join(summaries(self.journal())), 10, "the horn's line")

        # The wrong password a few seconds on, loaded by the reload at once (the
        # change alone would be loaded 2 s after it held still).
        (second,) = upcoming_seconds(1, lead=5)
        self.write_config(schedule_config(self.sim.url + "/horn", [second], USER, "wrong"))
        self.boot.systemctl("reload", "kolvo")
        reloads = self.boot.wait_until(
            lambda: [e for e in self.journal()
                     if e.get("KOLVO_SUMMARY") == "Loading config.yaml again"], 10, "the reload")
        self.assertIn("a reload was asked for", reloads[0]["MESSAGE"])
        self.sim.wait_for_line("-> 401", timeout=20)

        errors = self.boot.wait_until(
            lambda: [e for e in self.journal("-p", "err") if "KOLVO_SUMMARY" in e], 10,
            "the failed request in the journal")
        self.assertEqual(summaries(errors), ["HTTP request failed: 401 Unauthorized"], errors)
        self.assertRegex(errors[0]["MESSAGE"], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ERROR HTTP request failed")
        for entry in self.journal("-p", "err"):
            self.assertLessEqual(int(entry["PRIORITY"]), 3, entry)
            self.assertNotIn(" INFO ", entry["MESSAGE"], entry)
        # INFO lines are in the journal, at priority info.
        infos = [e for e in self.journal() if e.get("KOLVO_SUMMARY") == "Config loaded"]
        self.assertEqual([e["PRIORITY"] for e in infos], ["6", "6"])

    def test_a_loop_that_stops_pinging_is_killed_by_the_watchdog_and_started_again(self):
        (slot,) = upcoming_seconds(1, lead=3600)
        self.start(schedule_config(self.sim.url + "/horn", [slot], USER, PASSWORD))
        self.boot.add_unit("kolvo.service.d/watchdog.conf",
                           "[Service]\nWatchdogSec=3s\nRestartSec=1s\n")
        self.boot.systemctl("restart", "kolvo")
        stopped = self.boot.show("kolvo", "MainPID")["MainPID"]
        self.boot.systemctl("kill", "--kill-whom=main", "--signal=SIGSTOP", "kolvo")

        def restarted():
            shown = self.boot.show("kolvo", "NRestarts", "MainPID", "ActiveState")
            return (shown if shown["NRestarts"] == "1" and shown["ActiveState"] == "active"
                    else None)

        shown = self.boot.wait_until(restarted, 20, "a restart after the watchdog")
        self.assertNotEqual(shown["MainPID"], stopped)
        messages = [e.get("MESSAGE", "") for e in self.boot.journal("-u", "kolvo")]
        self.assertTrue(any("Watchdog timeout" in m for m in messages), messages)
        self.assertEqual(self.status_text(), "Next horn: " + horn_text(slot[2]))

    def test_stop_ends_with_the_last_line_and_exit_status_0(self):
        (slot,) = upcoming_seconds(1, lead=3600)
        self.start(schedule_config(self.sim.url + "/horn", [slot], USER, PASSWORD))
        self.boot.systemctl("stop", "kolvo")
        shown = self.boot.show("kolvo", "ActiveState", "Result", "ExecMainStatus")
        self.assertEqual(shown, {"ActiveState": "inactive", "Result": "success",
                                 "ExecMainStatus": "0"})
        self.assertEqual(summaries(self.journal())[-1], "Kolvo system stopped")

    def test_the_template_unit_runs_a_horn_per_instance(self):
        # The template unit (one kolvo per folder, several horns) gets its
        # checks here once deploy/ ships it.
        if not os.path.exists(os.path.join(ROOT, "deploy", "kolvo@.service")):
            self.skipTest("deploy/ has no template unit kolvo@.service yet")
        self.fail("deploy/kolvo@.service exists: check it here as kolvo.service is above")


if __name__ == "__main__":
    unittest.main()
