"""kolvo.exe as a Windows service under Wine's service manager: installed by
kolvo-service.exe, started, sounding the demo horn, queried, stopped, killed,
removed; its log file moved aside at a small limit. Then two named instances
beside it, each in a folder of its own. The steps of one service run in order
in one test."""
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from horn_sim import HornSim, sim_path
from kolvo_e2e import KolvoRun, schedule_config, upcoming_seconds

SERVICE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\kolvo"
SOURCE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Kolvo System"

# The named instances the tests install.
INSTANCES = ("yard", "hall")


def runner():
    return shlex.split(os.environ.get("KOLVO_RUNNER", ""))


def service_program():
    return os.environ.get("KOLVO_SERVICE_EXE", "")


@unittest.skipUnless(service_program() and os.environ.get("KOLVO_RUNNER"),
                     "the Windows service is tried under Wine only")
@unittest.skipUnless(os.access(sim_path(), os.X_OK),
                     "the demo horn is not built here (set KOLVO_HORN_SIM to a Linux build's)")
class WindowsServiceTest(unittest.TestCase):
    def setUp(self):
        # Wine ends its services, kolvo.exe among them, once no other program
        # of the prefix runs: a command prompt waiting for input keeps it up.
        self.session = subprocess.Popen(runner() + ["cmd"], stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.end_session)
        self.dir = tempfile.mkdtemp(prefix="kolvo-service-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for exe in (os.environ["KOLVO_EXE"], service_program()):
            shutil.copy(exe, self.dir)
        # Whatever happens, no service is left behind for the next run.
        self.addCleanup(self.command, "uninstall")
        for name in INSTANCES:
            self.addCleanup(self.command, "uninstall", name)

    def end_session(self):
        self.session.stdin.close()
        try:
            self.session.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.session.kill()
            self.session.wait()

    def command(self, *args, timeout=120, cwd=None):
        """kolvo-service.exe of the folder: (exit code, output with LF line ends)."""
        done = subprocess.run(runner() + [os.path.join(self.dir, "kolvo-service.exe"), *args],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=timeout, cwd=cwd)
        return done.returncode, done.stdout.decode("utf-8", "replace").replace("\r\n", "\n")

    def wine_reg(self, *args):
        return subprocess.run(runner() + ["reg", *args], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)

    def log(self, name="kolvo.log"):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()

    def whole_log(self, folder=""):
        """kolvo.log (of a subfolder) and the files it was moved to, oldest first."""
        return b"".join(self.log(os.path.join(folder, f"kolvo.{n}.log"))
                        for n in range(5, 0, -1)) + self.log(os.path.join(folder, "kolvo.log"))

    def wait_log(self, needle: bytes, timeout: float, folder=""):
        deadline = time.monotonic() + timeout
        while needle not in self.whole_log(folder):
            if time.monotonic() > deadline:
                raise AssertionError(f"{needle!r} not in the log within {timeout}s:\n"
                                     + self.whole_log(folder).decode("utf-8", "replace"))
            time.sleep(0.1)

    def status(self, *name):
        code, text = self.command("status", *name)
        self.assertEqual(code, 0, text)
        return dict(line.split(": ", 1) for line in text.strip().split("\n"))

    def wait_state(self, predicate, timeout: float):
        deadline = time.monotonic() + timeout
        while True:
            status = self.status()
            if predicate(status["State"]) or time.monotonic() > deadline:
                return status["State"]
            time.sleep(0.2)

    def check_log_files(self, limit):
        """Every kept file: Windows line ends, no colour, UTF-8; moved aside once
        past the limit, so none is longer than the limit and one entry."""
        names = ["kolvo.log"] + [f"kolvo.{n}.log" for n in range(1, 7)]
        present = [n for n in names if os.path.exists(os.path.join(self.dir, n))]
        for name in present:
            data = self.log(name)
            self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), name)
            self.assertNotIn(b"\x1b[", data, name)
            data.decode("utf-8")
            if limit:
                self.assertLess(len(data), limit + 400, name)
        self.assertNotIn("kolvo.6.log", present)
        return present

    def test_install_run_stop_kill_and_remove_the_service(self):
        # Refused before anything is registered: the folder has no config.yaml.
        code, text = self.command("install")
        self.assertEqual(code, 1)
        self.assertIn("there is no config.yaml in ", text)
        self.assertIn("copy config.example.yaml to config.yaml", text)

        sim = HornSim("--user", "admin", "--password", "secret")
        self.addCleanup(sim.stop)
        seconds = upcoming_seconds(1, lead=4)
        with open(os.path.join(self.dir, "config.yaml"), "w", encoding="utf-8") as f:
            f.write(schedule_config(sim.url + "/horn", seconds))

        began = time.monotonic()
        code, text = self.command("install")
        installed = time.monotonic() - began
        self.assertEqual(code, 0, text)
        self.assertIn('installed the service "Kolvo System" (kolvo)', text)
        # Running is reported only after the configuration was read.
        self.assertIn(b"Config loaded", self.whole_log())
        status = self.status()
        self.assertTrue(status["State"].startswith("running, process "), status)
        self.assertEqual(status["Start"], "automatic")
        self.assertTrue(status["Program"].endswith('kolvo.exe"'), status)
        self.assertTrue(status["Event source"].endswith("kolvo.exe"), status)

        code, text = self.command("install")
        self.assertEqual(code, 1)
        self.assertIn('the service "Kolvo System" is already installed, running "', text)

        # The horn sounds from the service.
        try:
            sim.wait_for_line("horn sounded", timeout=seconds[0][2] - time.time() + 15)
        except AssertionError as e:
            raise AssertionError(f"{e}\nconfig for {seconds}; log:\n"
                                 + self.whole_log().decode("utf-8", "replace")) from None
        self.wait_log(b"Status Code: 200 OK", 10)

        # The service's Environment value as docs/running.md writes it: one
        # multi-string of NAME=value entries. (Windows adds it to the service's
        # environment at each start; Wine's manager does not read it, so what
        # the service makes of it is not seen here.)
        done = self.wine_reg("add", SERVICE_KEY, "/v", "Environment", "/t", "REG_MULTI_SZ", "/d",
                             r"HTTP_PROXY=http://proxy.example.lan:3128\0NO_PROXY=.example.lan",
                             "/f")
        self.assertEqual(done.returncode, 0, done.stdout)
        query = self.wine_reg("query", SERVICE_KEY, "/v", "Environment").stdout.decode(
            "utf-8", "replace")
        self.assertRegex(query, r"Environment\s+REG_MULTI_SZ\s+HTTP_PROXY=http://proxy\.example"
                                r"\.lan:3128\\0NO_PROXY=\.example\.lan")
        self.wine_reg("delete", SERVICE_KEY, "/v", "Environment", "/f")

        running = self.status()["State"]
        began = time.monotonic()
        code, text = self.command("stop")
        stopped = time.monotonic() - began
        self.assertEqual(code, 0, text)
        # From the stop control to "stopped", as kolvo-service measured it; the
        # whole command adds Wine's start of kolvo-service.exe.
        took = float(re.search(r"stopped \(in ([0-9.]+) s\)", text).group(1))
        self.assertLess(took, 5.0, text)
        self.assertLess(stopped, 15.0, text)
        self.assertEqual(self.status()["State"], "stopped", f"{text}; before: {running}")
        last = self.whole_log().rstrip(b"\r\n").split(b"\r\n")[-1]
        self.assertRegex(last, rb"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d INFO  Kolvo system stopped *$")

        limit = int(os.environ.get("KOLVO_LOG_ROTATE_BYTES", "0"))
        present = self.check_log_files(limit)
        if limit:
            # Config loaded, activated, the horn and stopped pass the small limit.
            self.assertIn("kolvo.1.log", present)

        # The recovery actions, read back through the service manager. Wine's
        # accepts them but keeps none (QueryServiceConfig2 rejects the level),
        # so under Wine a killed service is not restarted.
        recovery = self.status()["On failure"]
        code, text = self.command("start")
        self.assertEqual(code, 0, text)
        pid = self.status()["State"].split("process ")[1]
        subprocess.run(runner() + ["taskkill", "/F", "/PID", pid], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        if recovery.startswith("cannot be read (QueryServiceConfig2"):
            print(f"recovery actions: {recovery}: not carried out under this service manager")
            # Wine's manager may still call it running: status says its process is gone.
            state = self.wait_state(lambda s: s == "stopped"
                                    or s == f"running, process {pid} (that process has ended)", 20)
            self.assertIn(state, ("stopped", f"running, process {pid} (that process has ended)"))
            print(f"after the kill: {state}")
        else:
            self.assertEqual(recovery, "restart after 10 s, restart after 10 s, restart after "
                                       "10 s; failure count reset after 86400 s")
            state = self.wait_state(lambda s: s.startswith("running, process ")
                                    and not s.endswith(" " + pid), 20)
            self.assertTrue(state.startswith("running, process "), state)

        # Removed even after the kill: no service, no event source.
        code, text = self.command("uninstall")
        self.assertEqual(code, 0, text)
        code, text = self.command("status")
        self.assertEqual(code, 1)
        self.assertIn('the service "Kolvo System" is not installed.', text)
        self.assertNotEqual(self.wine_reg("query", SERVICE_KEY).returncode, 0)
        self.assertNotEqual(self.wine_reg("query", SOURCE_KEY).returncode, 0)
        print(f"install and start {installed:.1f} s, stop {took:.1f} s ({stopped:.1f} s with "
              f"Wine's start of kolvo-service.exe), "
              f"log files {present}")

    def test_install_beside_a_running_console_kolvo_says_why_the_service_stopped(self):
        sim = HornSim("--user", "admin", "--password", "secret")
        self.addCleanup(sim.stop)
        config = schedule_config(sim.url + "/horn", upcoming_seconds(1, lead=600))
        console = KolvoRun(config, folder=self.dir)
        self.addCleanup(console.stop)
        console.wait_for(b"Kolvo system activated!", 60)

        code, text = self.command("install")
        self.assertEqual(code, 1, text)
        self.assertRegex(text, r"the service did not start: it is installed, but it ended with "
                               r"exit code 1: Kolvo is already running in this folder "
                               r"\(process \d+\): close it first\.")
        # start says the same while the console program runs.
        code, text = self.command("start")
        self.assertEqual(code, 1, text)
        self.assertIn("): close it first.", text)
        console.stop()
        code, text = self.command("start")
        self.assertEqual(code, 0, text)
        print(f"with a console kolvo running: {text.strip()}")

    def test_named_instances_run_side_by_side_each_from_its_folder_beside_the_folders_own(self):
        # The service of the folder runs throughout, with no horn due.
        own = HornSim("--user", "admin", "--password", "secret")
        self.addCleanup(own.stop)
        with open(os.path.join(self.dir, "config.yaml"), "w", encoding="utf-8") as f:
            f.write(schedule_config(own.url + "/horn", upcoming_seconds(1, lead=3600)))
        code, text = self.command("install")
        self.assertEqual(code, 0, text)

        code, text = self.command("install", "the yard", os.path.join(self.dir, "yard"))
        self.assertEqual(code, 2, text)
        self.assertIn('kolvo-service: "the yard" cannot name an instance: use 1 to 32 letters',
                      text)

        # Each instance: its folder, its horn (with a password of its own) and its second.
        horns = {}
        for name in INSTANCES:
            folder = os.path.join(self.dir, name)
            os.mkdir(folder)
            horn = HornSim("--user", "admin", "--password", name + "-secret")
            self.addCleanup(horn.stop)
            horns[name] = horn
            code, text = self.command("install", name, folder)
            self.assertEqual(code, 1, text)
            self.assertIn("there is no config.yaml in ", text)
            with open(os.path.join(folder, "config.yaml"), "w", encoding="utf-8") as f:
                f.write(schedule_config(horn.url + "/horn", upcoming_seconds(1, lead=4),
                                        password=name + "-secret"))
            # A folder given relative to the current one is kept as a whole path.
            code, text = self.command("install", name, name, cwd=self.dir)
            self.assertEqual(code, 0, text)
            self.assertRegex(text, rf'installed the service "Kolvo System \({name}\)" '
                                   rf'\(kolvo-{name}\) for .*kolvo\.exe, working in .*\\{name}\. '
                                   rf'It runs now and at every start of Windows; its log is '
                                   rf'.*\\{name}\\kolvo\.log\.')
            status = self.status(name)
            self.assertEqual(status["Service"], f"kolvo-{name} (Kolvo System ({name}))")
            self.assertTrue(status["State"].startswith("running, process "), status)
            self.assertRegex(status["Program"], rf'kolvo\.exe" --instance {name} --folder ".*'
                                                rf'\\{name}"$')
            self.assertTrue(status["Event source"].startswith(f'"Kolvo System ({name})"'), status)

        for name, horn in horns.items():
            horn.wait_for_line("horn sounded", timeout=30)
            self.wait_log(b"Status Code: 200 OK", 10, name)
            self.assertIn(b"Config loaded", self.whole_log(name))
        for name, horn in horns.items():
            self.assertEqual([line for line in horn.lines() if "INVALID" in line], [], name)
        # The folder's own service went on, and wrote nothing of theirs.
        self.assertTrue(self.status()["State"].startswith("running, process "))
        self.assertNotIn(b"Sending HTTP request", self.whole_log())
        self.assertEqual([line for line in own.lines() if "GET " in line], [])

        # One stopped and started again; the other runs on meanwhile.
        code, text = self.command("stop", "yard")
        self.assertEqual(code, 0, text)
        self.assertRegex(text, r'the service "Kolvo System \(yard\)" stopped \(in [0-9.]+ s\)')
        self.assertEqual(self.status("yard")["State"], "stopped")
        self.assertTrue(self.status("hall")["State"].startswith("running, process "))
        code, text = self.command("start", "yard")
        self.assertEqual(code, 0, text)
        self.assertIn('the service "Kolvo System (yard)" is running.', text)
        for name in INSTANCES:
            code, text = self.command("stop", name)
            self.assertEqual(code, 0, text)
            last = self.whole_log(name).rstrip(b"\r\n").split(b"\r\n")[-1]
            self.assertRegex(last, rb"INFO  Kolvo system stopped *$", name)

        for name in INSTANCES:
            code, text = self.command("uninstall", name)
            self.assertEqual(code, 0, text)
            self.assertIn(f'removed the service "Kolvo System ({name})" and its event log source.',
                          text)
            code, text = self.command("status", name)
            self.assertEqual(code, 1, text)
            self.assertIn(f'the service "Kolvo System ({name})" is not installed.', text)
            self.assertNotEqual(self.wine_reg("query", SERVICE_KEY + "-" + name).returncode, 0)
            self.assertNotEqual(self.wine_reg("query", f"{SOURCE_KEY} ({name})").returncode, 0)
        # The folder's own service is as it was.
        status = self.status()
        self.assertTrue(status["State"].startswith("running, process "), status)
        self.assertTrue(status["Event source"].startswith('"Kolvo System", messages from'))
        self.assertEqual(self.wine_reg("query", SOURCE_KEY).returncode, 0)

    def test_a_service_that_cannot_run_says_why_and_one_refused_its_folder_is_not_kept(self):
        config = schedule_config("http://127.0.0.1:9/horn", upcoming_seconds(1, lead=3600))
        odd, folder = (os.path.join(self.dir, name) for name in ("100%PATH%", "yard"))
        for each in (odd, folder):
            os.mkdir(each)
            with open(os.path.join(each, "config.yaml"), "w", encoding="utf-8") as f:
                f.write(config)

        # A folder whose name the service manager would expand: refused at once.
        code, text = self.command("install", "yard", odd)
        self.assertEqual(code, 1, text)
        self.assertRegex(text, r'^kolvo-service: the service cannot run from .*\\100%PATH%: '
                               r'Windows would read the "%" in its name as the start of a '
                               r'variable\. Use a folder without "%" in its name\.$')
        self.assertNotEqual(self.wine_reg("query", SERVICE_KEY + "-yard").returncode, 0)

        code, text = self.command("install", "yard", folder)
        self.assertEqual(code, 0, text)
        pid = self.status("yard")["State"].split("process ")[1]

        # A second instance in that folder: refused, removed again, and the
        # service that holds the folder named.
        code, text = self.command("install", "hall", folder)
        self.assertEqual(code, 1, text)
        self.assertEqual(text.strip(), 'kolvo-service: the service "Kolvo System (hall)" was not '
                                       'installed: its folder is taken by the service "Kolvo '
                                       f'System (yard)" (kolvo-yard, process {pid}), and a folder '
                                       'runs one Kolvo only. Give it a folder of its own.')
        code, text = self.command("status", "hall")
        self.assertEqual(code, 1, text)
        self.assertIn('the service "Kolvo System (hall)" is not installed.', text)
        self.assertNotEqual(self.wine_reg("query", f"{SOURCE_KEY} (hall)").returncode, 0)
        self.assertTrue(self.status("yard")["State"].startswith(f"running, process {pid}"))

        # Its folder gone, the service ends before it has a log to write:
        # start tells the cause from its exit code and points at its events.
        code, text = self.command("stop", "yard")
        self.assertEqual(code, 0, text)
        shutil.rmtree(folder)
        code, text = self.command("start", "yard")
        self.assertEqual(code, 1, text)
        self.assertRegex(text, r'^kolvo-service: the service did not start: it ended with exit '
                               r'code 4: its folder cannot be entered: .*\\yard: [^.]+\. Its '
                               r'events: Event Viewer, Application log, source "Kolvo System '
                               r'\(yard\)"\.$')
        print(f"a start with the folder gone: {text.strip()}")

        # The folder back without config.yaml: the service runs, and says why
        # nothing will sound.
        os.mkdir(folder)
        code, text = self.command("start", "yard")
        self.assertEqual(code, 0, text)
        self.wait_log(b"ERROR yamlFile.Get", 10, "yard")
        self.assertTrue(self.status("yard")["State"].startswith("running, process "))


if __name__ == "__main__":
    unittest.main()
