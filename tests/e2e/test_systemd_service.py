"""Under systemd (Linux), on stand-in sockets: what a real systemd does not
show (test_systemd_unit.py runs the packaged unit under one). The pings' pace,
one a pass, on while a horn request hangs; a watchdog that
WATCHDOG_PID gives to another process; each log entry as one journal entry
with its detail lines inside it; and a journal that refuses entries or a
JOURNAL_STREAM of another file."""
import datetime
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from kolvo_e2e import (KolvoRun, clean_environment, is_clock_line, kolvo_command, log_entries,
                       schedule_config, strip_ansi, upcoming_seconds, version_line, wait_entries)
from scripted_device import HOLD, ScriptedDevice, Stream, answer


class DatagramSocket:
    """A Unix datagram socket in a temporary folder that keeps every datagram
    with the time it arrived."""

    def __init__(self, path):
        self.path = path
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.sock.bind(path)
        self.sock.settimeout(0.1)
        self._got = []
        self._lock = threading.Lock()
        self._done = False
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        while not self._done:
            try:
                data = self.sock.recv(1 << 20)
            except socket.timeout:
                continue
            except OSError:
                return
            with self._lock:
                self._got.append((time.monotonic(), data))

    def received(self):
        with self._lock:
            return list(self._got)

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = [g for g in self.received() if predicate(g[1])]
            if found:
                return found[0]
            time.sleep(0.05)
        raise AssertionError(f"not received within {timeout}s: {self.received()!r}")

    def close(self):
        self._done = True
        self._thread.join()
        self.sock.close()


def horn_text(epoch):
    """What the status names for a horn at `epoch` (local time)."""
    tm = time.localtime(epoch)
    return time.strftime("%A %Y-%m-%d %H:%M:%S", tm)


def a_week_after(epoch):
    day = datetime.date.fromtimestamp(epoch) + datetime.timedelta(days=7)
    return day.strftime("%A %Y-%m-%d ") + time.strftime("%H:%M:%S", time.localtime(epoch))


@unittest.skipUnless(sys.platform.startswith("linux") and not os.environ.get("KOLVO_RUNNER"),
                     "systemd runs the native Linux program")
class NotifySocket(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kolvo-notify-")
        self.notify = DatagramSocket(os.path.join(self.dir.name, "notify"))

    def tearDown(self):
        self.notify.close()
        self.dir.cleanup()

    def env(self, **extra):
        return {"NOTIFY_SOCKET": self.notify.path, "WATCHDOG_USEC": "3000000", **extra}

    def states(self):
        return [data.decode() for _, data in self.notify.received()]

    def test_ready_with_the_next_horn_a_ping_each_pass_and_the_status_after_the_horn(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            (slot,) = upcoming_seconds(1, lead=4)
            with KolvoRun(schedule_config(dev.url + "/horn", [slot]), env=self.env()) as run:
                self.notify.wait_for(lambda d: d.startswith(b"READY=1"), 20)
                # The status is worked out from the loaded configuration.
                self.assertEqual(self.states()[0],
                                 "READY=1\nSTATUS=Next horn: " + horn_text(slot[2]))
                # Ready goes out from the loop; the line from the console's writer.
                run.wait_for(b"Config loaded", 10)
                dev.wait_requests(1, 20)
                self.notify.wait_for(lambda d: d.startswith(b"STATUS="), 10)
                time.sleep(2)
            states = self.states()
            self.assertIn("STATUS=Next horn: " + a_week_after(slot[2]), states)
            pings = [at for at, data in self.notify.received() if data == b"WATCHDOG=1"]
            self.assertGreaterEqual(len(pings), 5, states)
            # One a pass: never two in one pass (they would come together), never
            # a second without one. A busy machine may start a pass late in its second.
            gaps = [b - a for a, b in zip(pings, pings[1:])]
            self.assertGreater(min(gaps), 0.25, gaps)
            self.assertLess(max(gaps), 1.6, gaps)
            # The stop at the end of the run says STOPPING=1.
            self.assertEqual(set(states[1:]) - {"WATCHDOG=1", "STOPPING=1"},
                             {"STATUS=Next horn: " + a_week_after(slot[2])})

    def test_a_horn_request_that_hangs_holds_up_no_pass_and_no_ping(self):
        with ScriptedDevice([HOLD]) as dev:
            (slot,) = upcoming_seconds(1, lead=3)
            with KolvoRun(schedule_config(dev.url + "/horn", [slot]), env=self.env()) as run:
                self.notify.wait_for(lambda d: d.startswith(b"READY=1"), 20)
                dev.wait_requests(1, 20)
                held_from = time.monotonic()
                time.sleep(4)
                self.assertIsNone(run.proc.poll())
            pings = [at for at, data in self.notify.received() if data == b"WATCHDOG=1"]
            self.assertGreaterEqual(len([p for p in pings if p < held_from]), 2)
            # The request runs on its own: the passes, and their pings, go on.
            self.assertGreaterEqual(len([p for p in pings if held_from < p < held_from + 4]), 3)

    def test_sigterm_ends_the_loop_with_a_last_line_and_exit_status_0(self):
        # WATCHDOG_PID names another process: the watchdog is not this one's.
        with KolvoRun(None, env=self.env(WATCHDOG_PID="1")) as run:
            self.notify.wait_for(lambda d: d.startswith(b"READY=1"), 20)
            self.assertEqual(self.states()[0],
                             "READY=1\nSTATUS=No horn can sound: days and times name no "
                             "weekday and time of day that can match")
            time.sleep(1.5)
            os.kill(run.proc.pid, signal.SIGTERM)
            self.assertEqual(run.proc.wait(timeout=5), 0)
            entries = log_entries(run.output())
            self.assertEqual(entries[-1].message, "Kolvo system stopped ")
            self.assertEqual(self.states()[1:], ["STOPPING=1"])

    def test_sigterm_during_a_request_lets_it_end_and_sends_no_other(self):
        # The time is listed twice: two requests in its second, each held 4 s by the horn.
        with ScriptedDevice([Stream([4, answer("200 OK")])]) as dev:
            (slot,) = upcoming_seconds(1, lead=3)
            config = schedule_config(dev.url + "/horn", [slot, slot])
            with KolvoRun(config, env=self.env()) as run:
                self.notify.wait_for(lambda d: d.startswith(b"READY=1"), 20)
                dev.wait_requests(1, 20)
                time.sleep(1)
                os.kill(run.proc.pid, signal.SIGTERM)
                self.assertEqual(run.proc.wait(timeout=20), 0)
                time.sleep(1)  # a second request would have reached the horn by now
                entries = log_entries(run.output())
            self.assertEqual(len(dev.requests), 1)
            # The request under way ended and was logged; then the last line.
            self.assertEqual([e.message.split(" ")[0] for e in entries[-2:]],
                             ["Sending", "Kolvo"])
            self.assertEqual(entries[-1].message, "Kolvo system stopped ")
            self.assertEqual(self.states().count("STOPPING=1"), 1)


def journal_fields(datagram: bytes):
    """The fields of one datagram of the journal's native protocol."""
    fields = {}
    at = 0
    while at < len(datagram):
        line_end = datagram.index(b"\n", at)
        line = datagram[at:line_end]
        if b"=" in line:
            name, value = line.split(b"=", 1)
            at = line_end + 1
        else:
            name = line
            (size,) = struct.unpack_from("<Q", datagram, line_end + 1)
            start = line_end + 9
            value = datagram[start:start + size]
            at = start + size + 1
        fields[name.decode()] = value.decode()
    return fields


def can_mount_over_run():
    if shutil.which("unshare") is None:
        return False
    probe = subprocess.run(["unshare", "-rm", "true"], capture_output=True)
    return probe.returncode == 0


@unittest.skipUnless(sys.platform.startswith("linux") and not os.environ.get("KOLVO_RUNNER"),
                     "the journal takes the native Linux program")
class JournalSocket(unittest.TestCase):
    """The program runs in a mount namespace of its own in which /run/systemd
    is a temporary folder holding the stand-in journal socket."""

    def run_program(self, journal_stream=None, seconds=3, socket_there=True):
        with tempfile.TemporaryDirectory(prefix="kolvo-journal-") as folder:
            run_dir = os.path.join(folder, "run")
            os.makedirs(os.path.join(run_dir, "journal"))
            journal = DatagramSocket(os.path.join(run_dir, "journal",
                                                  "socket" if socket_there else "elsewhere"))
            if not socket_there:
                # A file where the socket should be: every entry is refused.
                open(os.path.join(run_dir, "journal", "socket"), "w").close()
            out_path = os.path.join(folder, "stdout.txt")
            with open(out_path, "wb") as out:
                stat = os.fstat(out.fileno())
                stream = journal_stream or f"{stat.st_dev}:{stat.st_ino}"
                script = 'mount --bind "$1" /run/systemd && shift && exec "$@"'
                proc = subprocess.Popen(
                    ["unshare", "-rm", "sh", "-c", script, "sh", run_dir] + kolvo_command(),
                    cwd=folder, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                    env=clean_environment({"JOURNAL_STREAM": stream}))
                try:
                    time.sleep(seconds)
                finally:
                    proc.send_signal(signal.SIGKILL)
                    proc.wait()
                    proc.stderr.close()
                    journal.close()
            with open(out_path, "rb") as f:
                output = f.read()
            return output, [journal_fields(d) for _, d in journal.received()]

    def setUp(self):
        if not can_mount_over_run():
            self.skipTest("no mount namespace (unshare -rm) here")

    def test_each_log_entry_is_one_journal_entry_with_its_priority(self):
        output, entries = self.run_program()
        # Without config.yaml: the read error, "Config loaded", the activation and
        # the start-up check.
        self.assertEqual([(e["PRIORITY"], e["KOLVO_SUMMARY"]) for e in entries
                          if not e["KOLVO_SUMMARY"].startswith("Clock ")],
                         [("3", "yamlFile.Get"), ("6", "Config loaded"),
                          ("6", "Kolvo system activated!"), ("3", "File not found"),
                          ("3", "No horn can sound")], entries)
        error = entries[0]["MESSAGE"].split("\n")
        self.assertRegex(error[0], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ERROR yamlFile\.Get")
        self.assertEqual(len(error), 2, error)  # the detail line inside the entry
        self.assertTrue(error[1].startswith(" " * 22 + "\u2514 :: "), error)
        self.assertNotIn("\x1b", entries[0]["MESSAGE"])
        self.assertTrue(all(e["SYSLOG_IDENTIFIER"] == "kolvo" for e in entries))
        # Standard output holds the banner and no log line.
        text = strip_ansi(output).decode()
        self.assertIn(version_line(), text)
        self.assertEqual(log_entries(output), [])

    def test_entries_the_journal_refuses_go_to_standard_output_without_colour(self):
        output, entries = self.run_program(socket_there=False)
        self.assertEqual(entries, [])
        self.assertEqual([e.level for e in log_entries(output) if not is_clock_line(e)],
                         ["ERROR", "INFO", "INFO", "ERROR", "ERROR"])
        log = output[output.index(b"ERROR") - 20:]
        self.assertNotIn(b"\x1b", log)

    def test_a_journal_stream_of_another_file_changes_nothing(self):
        output, entries = self.run_program(journal_stream="1:2")
        self.assertEqual(entries, [])
        self.assertEqual([e.level for e in log_entries(output) if not is_clock_line(e)],
                         ["ERROR", "INFO", "INFO", "ERROR", "ERROR"])


if __name__ == "__main__":
    unittest.main()
