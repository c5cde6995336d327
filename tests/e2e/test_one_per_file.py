"""One kolvo per config.yaml, however the file is reached, and never one
unguarded: as an unprivileged user in a folder it may enter but not read,
through a link from another folder, in a folder deleted and made again; a
lock held by another program, and a lock that cannot be taken."""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

from kolvo_e2e import (KolvoRun, kolvo_command, log_entries, schedule_config, upcoming_seconds,
                       wait_entries)
from scripted_device import ScriptedDevice, answer

ALREADY = "Kolvo is already running in this folder"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def activated(entry):
    return entry.message.startswith("Kolvo system activated!")


def sounded(entry):
    return entry.message.startswith("Sending HTTP request to")


def as_nobody_is_possible():
    """Whether this process may run the program as the user nobody."""
    if os.geteuid() != 0 or shutil.which("setpriv") is None:
        return False
    probe = subprocess.run(NOBODY + ["test", "-x", kolvo_command()[-1]], capture_output=True)
    return probe.returncode == 0


def refusal(run, timeout=60):
    """The exit status and the one log entry of a copy that may not run."""
    status = run.proc.wait(timeout=timeout)
    entries = log_entries(run.output())
    return status, entries


def argument(entry, key):
    found = [a[len(key) + 2:] for a in entry.arguments if a.startswith(key + ": ")]
    return found[0] if found else None


@unittest.skipUnless(sys.platform.startswith("linux") and not os.environ.get("KOLVO_RUNNER"),
                     "the Linux program's lock")
class OnePerFile(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.TemporaryDirectory(prefix="kolvo-e2e-file-")
        os.chmod(self.top.name, 0o711)
        self.first = os.path.join(self.top.name, "first")
        self.second = os.path.join(self.top.name, "second")
        for folder in (self.first, self.second):
            os.mkdir(folder)
            os.chmod(folder, 0o711)  # entered, never read, by the user nobody

    def tearDown(self):
        self.top.cleanup()

    def assert_refused(self, run, message, status=1):
        code, entries = refusal(run)
        self.assertEqual(code, status)
        self.assertEqual([(e.level, e.message.rstrip()) for e in entries], [("ERROR", message)])
        return entries[0]

    def test_as_an_unprivileged_user_a_second_copy_and_one_through_a_link_both_end(self):
        if not as_nobody_is_possible():
            self.skipTest("needs root to run the program as nobody (setpriv)")
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(14)
            config = schedule_config(dev.url + "/horn", [secs[0], secs[13]])
            os.symlink(os.path.join(self.first, "config.yaml"),
                       os.path.join(self.second, "config.yaml"))
            with KolvoRun(config, folder=self.first, prefix=NOBODY) as running:
                wait_entries(running, activated, timeout=60)
                with KolvoRun(folder=self.first, prefix=NOBODY) as again:
                    entry = self.assert_refused(again, ALREADY)
                    self.assertEqual(argument(entry, "Process ID"), str(running.proc.pid))
                with KolvoRun(folder=self.second, prefix=NOBODY) as linked:
                    entry = self.assert_refused(linked, ALREADY)
                    self.assertEqual(argument(entry, "Process ID"), str(running.proc.pid))
                    self.assertEqual(argument(entry, "File"),
                                     os.path.join(os.path.realpath(self.first), "config.yaml"))
                wait_entries(running, sounded, count=2, timeout=40)
                self.assertIsNone(running.proc.poll())
            # Each time once: the copies that ended sent nothing.
            self.assertEqual(len(dev.requests), 2)

    def test_a_folder_deleted_and_made_again_keeps_the_running_copys_lock(self):
        with KolvoRun(folder=self.first) as running:
            wait_entries(running, activated, timeout=60)
            shutil.rmtree(self.first)
            os.mkdir(self.first)
            with KolvoRun(folder=self.first) as again:
                entry = self.assert_refused(again, ALREADY)
                self.assertEqual(argument(entry, "Process ID"), str(running.proc.pid))

    def test_a_lock_held_by_another_program_is_named_as_such(self):
        real = os.path.join(os.path.realpath(self.first), "config.yaml")
        name = "kolvo/file/" + hashlib.sha256(real.encode()).hexdigest()
        squatter = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        squatter.bind("\0" + name)
        squatter.listen(1)
        try:
            with KolvoRun(folder=self.first) as run:
                entry = self.assert_refused(run, "Another program holds Kolvo's lock", status=2)
                self.assertEqual(argument(entry, "Process ID"), str(os.getpid()))
                with open("/proc/self/comm") as comm:
                    self.assertEqual(argument(entry, "Program"), comm.read().strip())
        finally:
            squatter.close()

    def test_a_flock_on_the_folder_by_another_program_is_no_lock_of_kolvo(self):
        holder = subprocess.Popen(["flock", self.first, "sleep", "60"], start_new_session=True)
        try:
            with KolvoRun(folder=self.first) as run:
                wait_entries(run, activated, timeout=60)
        finally:
            os.killpg(holder.pid, signal.SIGKILL)
            holder.wait()

    def test_a_working_folder_gone_before_the_start_is_no_lock_and_no_run(self):
        gone = os.path.join(self.first, "gone")
        os.mkdir(gone)
        script = 'cd "$1" && rmdir "$1" && shift && exec "$@"'
        with KolvoRun(folder=self.first, prefix=["sh", "-c", script, "sh", gone]) as run:
            entry = self.assert_refused(run, "Kolvo cannot take its lock and does not run",
                                        status=2)
            self.assertTrue(argument(entry, "Why").startswith("the working folder: "), entry)


if __name__ == "__main__":
    unittest.main()
