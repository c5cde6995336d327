"""One kolvo per config.yaml, however the file is reached, and never one
unguarded: as an unprivileged user in a folder it may enter but not read,
through a link from another folder, in a folder deleted and made again; two
files in one folder both run; a lock held by another program, by a process of
another account (never taken for Kolvo, and no bar to a copy that locks its
file), and a lock that cannot be taken."""
import hashlib
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

from kolvo_e2e import (KolvoRun, check_command, clean_environment, kolvo_command, log_entries,
                       schedule_config, upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer

ALREADY = "Kolvo is already running in this folder"
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
# Another unprivileged account, for a squatter: not nobody, not root.
OTHER = ["setpriv", "--reuid=65533", "--regid=65533", "--clear-groups"]
OTHER_PROGRAM = "Another program holds Kolvo's lock"

# Binds the names given on its command line, calls itself kolvo, says "ready"
# and holds them until its standard input closes.
SQUAT = """
import ctypes, socket, sys
ctypes.CDLL(None).prctl(15, b"kolvo", 0, 0, 0)
held = []
for name in sys.argv[1:]:
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.bind("\\0" + name)
    s.listen(4)
    held.append(s)
print("ready", flush=True)
sys.stdin.read()
"""


def lock_names(config_path):
    """The names of the path's lock of the file config_path leads to."""
    real = os.path.realpath(config_path)
    folder = os.stat(os.path.dirname(real))
    node = "%x:%x:%d/%s" % (os.major(folder.st_dev), os.minor(folder.st_dev), folder.st_ino,
                            os.path.basename(real))
    return ["kolvo/file/" + hashlib.sha256(real.encode()).hexdigest(),
            "kolvo/node/" + hashlib.sha256(node.encode()).hexdigest()]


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

    def test_two_files_in_one_folder_both_run_as_an_unprivileged_user(self):
        if not as_nobody_is_possible():
            self.skipTest("needs root to run the program as nobody (setpriv)")
        shared = os.path.join(self.top.name, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o711)
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(12)
            for name, second in (("a", secs[0]), ("b", secs[11])):
                with open(os.path.join(shared, name + ".yaml"), "w") as f:
                    f.write(schedule_config(dev.url + "/" + name, [second]))
            os.symlink("../shared/a.yaml", os.path.join(self.first, "config.yaml"))
            os.symlink("../shared/b.yaml", os.path.join(self.second, "config.yaml"))
            with KolvoRun(folder=self.first, prefix=NOBODY) as a, \
                    KolvoRun(folder=self.second, prefix=NOBODY) as b:
                wait_entries(a, sounded, timeout=60)
                wait_entries(b, sounded, timeout=60)
                self.assertIsNone(a.proc.poll())
                self.assertIsNone(b.proc.poll())
            self.assertEqual(sorted(r.split(b" ")[1] for r in dev.requests), [b"/a", b"/b"])

    def squatter(self, names):
        """A process of another account, called kolvo, holding `names`."""
        holder = subprocess.Popen(OTHER + [sys.executable, "-c", SQUAT] + names,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  start_new_session=True)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline().strip(), b"ready")
        return holder

    def test_a_squatter_of_another_account_never_stops_a_copy_that_locks_its_file(self):
        if not as_nobody_is_possible():
            self.skipTest("needs root to run the program as nobody (setpriv)")
        config = os.path.join(self.first, "config.yaml")
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(10)
            with open(config, "w") as f:
                f.write(schedule_config(dev.url + "/horn", [secs[9]]))
            os.chown(config, 65534, 65534)
            os.chmod(config, 0o600)  # kolvo's account alone may read it
            holder = self.squatter(lock_names(config))
            with KolvoRun(folder=self.first, prefix=NOBODY) as running:
                wait_entries(running, activated, timeout=60)
                # The file's own lock still keeps a second copy out, named by it.
                with KolvoRun(folder=self.first, prefix=NOBODY) as again:
                    entry = self.assert_refused(again, ALREADY)
                    self.assertEqual(argument(entry, "Process ID"), str(running.proc.pid))
                wait_entries(running, sounded, timeout=40)
                self.assertIsNone(running.proc.poll())
            self.assertEqual(len(dev.requests), 1)
            self.assertIsNone(holder.poll())

    def test_without_a_file_a_squatter_called_kolvo_is_another_program(self):
        if not as_nobody_is_possible():
            self.skipTest("needs root to run the program as nobody (setpriv)")
        # The documented case: no config.yaml to lock, the names are the whole lock.
        holder = self.squatter(lock_names(os.path.join(self.first, "config.yaml")))
        with KolvoRun(folder=self.first, prefix=NOBODY) as run:
            entry = self.assert_refused(run, OTHER_PROGRAM, status=2)
            self.assertEqual(argument(entry, "Process ID"), str(holder.pid))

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

    def test_a_folder_path_too_long_for_the_lock_is_a_finding_of_kolvo_check_too(self):
        deep = self.first
        fd = os.open(deep, os.O_RDONLY)
        try:
            # Made step by step, each step from the one before: no whole path is used.
            for _ in range(45):
                os.mkdir("d" * 99, dir_fd=fd)
                inner = os.open("d" * 99, os.O_RDONLY, dir_fd=fd)
                os.close(fd)
                fd = inner
            with open(os.open("config.yaml", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd),
                      "w") as f:
                f.write(schedule_config("http://127.0.0.1:9/horn", upcoming_seconds(1, 600)))
            os.fchdir(fd)
            here = os.path.join(os.path.dirname(os.path.realpath(__file__)))
            try:
                lines = []
                for command in (kolvo_command(), check_command()):
                    done = subprocess.run(command, capture_output=True, timeout=60,
                                          env=clean_environment())
                    lines.append((done.returncode, [
                        (e.level, argument(e, "Why")) for e in log_entries(done.stdout)
                        if e.message.startswith("Kolvo cannot take its lock")]))
            finally:
                os.chdir(here)
        finally:
            os.close(fd)
            shutil.rmtree(self.first, ignore_errors=True)
        # The same line from the same rule: kolvo ends with 2, kolvo-check reports it with 1.
        for status, found in lines:
            self.assertEqual(len(found), 1, lines)
            self.assertEqual(found[0][0], "ERROR")
            self.assertTrue(found[0][1].endswith(": File name too long"), found)
        self.assertEqual([status for status, _ in lines], [2, 1])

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
