"""The package's own units (deploy/kolvo.service, deploy/kolvo@.service) under
a real systemd, booted in namespaces of its own (systemd_boot.py): readiness
and the next horn in `systemctl status`, a horn sounded on the demo horn,
`systemctl reload`, the journal's priorities, the watchdog, `systemctl stop`,
two instances of the template side by side, and the clock's status read
inside the unit's sandbox as a console kolvo reads it.

The units run as they ship, with drop-ins that point ExecStart and
WorkingDirectory at this build (the template's at a folder per instance),
give them a dynamic user in place of the kolvo account (the machine's /etc is
shared: no account is made there) and keep them out of sysinit.target, whose
units would change the machine. Each test ends by checking that the
namespace started nothing but what it tests and that the machine came out as
it went in."""
import os
import sys
import time
import unittest

from horn_sim import HornSim
from kolvo_e2e import KolvoRun, is_clock_line, log_entries, schedule_config, upcoming_seconds, \
    wait_entries
from systemd_boot import SystemdBoot, host_changes, host_state, tmp_witness, why_not_bootable

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
USER, PASSWORD = "admin", "horn-pass"


def horn_text(epoch):
    """How the status names a horn at `epoch` (local time)."""
    return time.strftime("%A %Y-%m-%d %H:%M:%S", time.localtime(epoch))


def entries_of(journal, unit="kolvo.service"):
    return [e for e in journal if e.get("_SYSTEMD_UNIT") == unit]


def summaries(entries):
    return [e.get("KOLVO_SUMMARY") for e in entries if "KOLVO_SUMMARY" in e]


def named_horn_config(name, url, seconds, username, password):
    """schedule_config's file with its horn as the one entry, named `name`, of a horns list."""
    text = schedule_config(url, seconds, username, password)
    head, rest = text.split("times:", 1)
    head = head.replace("horn:\n  url:", f"horns:\n  - name: {name}\n    url:")
    head = head.replace("\n  username:", "\n    username:").replace("\n  password:",
                                                                     "\n    password:")
    return head + "times:" + rest


# The drop-in that makes a unit run this build, in `folder` (under /run/kolvo-test).
def build_drop_in(program, folder):
    return ("[Unit]\n"
            # Started alone: sysinit.target would set the machine's kernel
            # settings and files in /etc and /var.
            "DefaultDependencies=no\n"
            "[Service]\nExecStart=\nExecStart=" + program + "\n"
            "WorkingDirectory=/run/kolvo-test/" + folder + "\nDynamicUser=yes\n")


# What starting the units may start besides them: what the shipped units want,
# and the slice the template's instances run in.
ALSO_STARTED = {"network-online.target", "system-kolvo.slice"}


def clock_entry(entries):
    """The clock line as (level, message, its argument lines)."""
    clock = [e for e in entries if is_clock_line(e)]
    return (clock[0].level, clock[0].message, clock[0].arguments) if clock else None


def why_skipped():
    if not sys.platform.startswith("linux") or os.environ.get("KOLVO_RUNNER"):
        return "systemd runs the native Linux program"
    return why_not_bootable()


SKIP = why_skipped()


@unittest.skipIf(SKIP, SKIP)
class PackagedUnit(unittest.TestCase):
    def setUp(self):
        # A file of the machine's /tmp, as old as any cleaning rule would remove.
        witness = tmp_witness()
        self.addCleanup(lambda: os.path.exists(witness) and os.unlink(witness))
        # Checked last, once the namespace is gone.
        self.addCleanup(self.check_the_machine_is_as_before, witness, host_state(witness))
        self.sim = HornSim("--user", USER, "--password", PASSWORD)
        self.addCleanup(self.sim.stop)
        self.boot = SystemdBoot()
        # Powered off even when a check fails, before the horn stops.
        self.addCleanup(self.boot.close)
        self.addCleanup(self.check_nothing_else_started)
        program = self.boot.copy_in(os.environ["KOLVO_EXE"], "kolvo")
        with open(os.path.join(ROOT, "deploy", "kolvo.service"), encoding="utf-8") as f:
            self.boot.unit("kolvo.service", f.read())
        self.boot.unit("kolvo.service.d/build.conf", build_drop_in(program, "folder"))
        with open(os.path.join(ROOT, "deploy", "kolvo@.service"), encoding="utf-8") as f:
            self.boot.unit("kolvo@.service", f.read())
        # kolvo@NAME works in the folder NAME, as /etc/kolvo/NAME in the package.
        self.boot.unit("kolvo@.service.d/build.conf", build_drop_in(program, "%i"))
        self.boot.boot()

    def check_nothing_else_started(self):
        if self.boot.pid is None:
            return
        others = {unit for unit in self.boot.started_units()
                  if not unit.startswith("kolvo") and unit not in ALSO_STARTED}
        self.assertEqual(others, set(), "units started beside the tested ones")

    def check_the_machine_is_as_before(self, witness, before):
        self.assertEqual(host_changes(before, host_state(witness)), [])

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

    def test_the_clock_line_is_a_console_kolvos(self):
        # Whatever this machine's clock says, the service reads it as a console
        # kolvo does: the sandbox lets the status be read (never set).
        (slot,) = upcoming_seconds(1, lead=3600)
        config = schedule_config(self.sim.url + "/horn", [slot], USER, PASSWORD)
        with KolvoRun(config) as console:
            wait_entries(console, is_clock_line)
            expected = clock_entry(log_entries(console.output()))
        self.start(config)

        def journal_clock():
            return clock_entry(log_entries("\n".join(e["MESSAGE"] for e in self.journal()
                                                     if "KOLVO_SUMMARY" in e).encode()))

        got = self.boot.wait_until(journal_clock, 10, "the clock line in the journal")
        self.assertEqual(got, expected)
        self.assertNotEqual(got[1], "Clock synchronization unknown", got)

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

    def unit_journal_once_sounded(self, unit):
        """The unit's journal entries once they hold the horn's line, else None."""
        entries = entries_of(self.boot.journal("-u", unit), unit + ".service")
        return entries if "Sending HTTP request to" in " ".join(summaries(entries)) else None

    def test_two_instances_of_the_template_run_side_by_side_each_from_its_own_folder(self):
        # Each folder names its own horn, password and second: an instance that
        # read the other's file would be refused by its horn, and its status
        # would name the other second. The second names its horn in a list, and
        # its journal entries carry that name in a field of their own.
        other = HornSim("--user", USER, "--password", "other-pass")
        self.addCleanup(other.stop)
        first, second = upcoming_seconds(2, lead=6)
        horns = {"a": (self.sim, first), "b": (other, second)}
        self.boot.put("a/config.yaml",
                      schedule_config(self.sim.url + "/horn", [first], USER, PASSWORD))
        self.boot.put("b/config.yaml",
                      named_horn_config("yard", other.url + "/horn", [second], USER,
                                        "other-pass"))
        self.boot.systemctl("start", "kolvo@a", "kolvo@b")

        for name, (horn, slot) in horns.items():
            unit = "kolvo@" + name
            shown = self.boot.show(unit, "ActiveState", "StatusText", "WorkingDirectory")
            self.assertEqual(shown, {"ActiveState": "active",
                                     "StatusText": "Next horn: " + horn_text(slot[2]),
                                     "WorkingDirectory": "/run/kolvo-test/" + name}, unit)
        for name, (horn, _) in horns.items():
            horn.wait_for_line("credentials valid, horn sounded", timeout=20)
        for name, (horn, _) in horns.items():
            unit = "kolvo@" + name
            entries = self.boot.wait_until(lambda: self.unit_journal_once_sounded(unit), 10,
                                           unit + ": the horn's line")
            loaded = [e["MESSAGE"] for e in entries if e.get("KOLVO_SUMMARY") == "Config loaded"]
            self.assertEqual(len(loaded), 1, entries)
            self.assertIn(horn.url, loaded[0])
            # Not a bare "401": the horn's port, in the "Config loaded" line, may hold it.
            self.assertNotIn("401 Unauthorized", " ".join(e["MESSAGE"] for e in entries))
            sounded = [e for e in entries
                       if e.get("KOLVO_SUMMARY", "").startswith("Sending HTTP request to")]
            self.assertEqual([e.get("KOLVO_HORN") for e in sounded],
                             ["yard" if name == "b" else None], sounded)
        for horn in (self.sim, other):
            self.assertEqual([line for line in horn.lines() if "credentials INVALID" in line], [])
            self.assertEqual(len([line for line in horn.lines() if "horn sounded" in line]), 1)

        self.boot.systemctl("stop", "kolvo@a", "kolvo@b")
        for name in horns:
            unit = "kolvo@" + name
            shown = self.boot.show(unit, "ActiveState", "Result", "ExecMainStatus")
            self.assertEqual(shown, {"ActiveState": "inactive", "Result": "success",
                                     "ExecMainStatus": "0"}, unit)
            journal = entries_of(self.boot.journal("-u", unit), unit + ".service")
            self.assertEqual(summaries(journal)[-1], "Kolvo system stopped", unit)


if __name__ == "__main__":
    unittest.main()
