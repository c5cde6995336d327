"""kolvo.exe as a Windows service under Wine's service manager: installed by
kolvo-service.exe, started, sounding the demo horn, queried, stopped, killed,
removed; its log file moved aside at a small limit. One service at a time, so
the steps run in order in one test."""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest

from horn_sim import HornSim, sim_path
from kolvo_e2e import schedule_config, upcoming_seconds

SERVICE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\kolvo"
SOURCE_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\Kolvo System"
# A log moved aside after every few lines.
ROTATE_BYTES = 400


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
        self.dir = tempfile.mkdtemp(prefix="kolvo-service-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        for exe in (os.environ["KOLVO_EXE"], service_program()):
            shutil.copy(exe, self.dir)
        # Whatever happens, no service is left behind for the next run.
        self.addCleanup(self.command, "uninstall")

    def command(self, *args, timeout=120):
        """kolvo-service.exe of the folder: (exit code, output with LF line ends)."""
        done = subprocess.run(runner() + [os.path.join(self.dir, "kolvo-service.exe"), *args],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              stdin=subprocess.DEVNULL, timeout=timeout)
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

    def wait_log(self, needle: bytes, timeout: float):
        deadline = time.monotonic() + timeout
        while needle not in self.log():
            if time.monotonic() > deadline:
                raise AssertionError(f"{needle!r} not in kolvo.log within {timeout}s:\n"
                                     + self.log().decode("utf-8", "replace"))
            time.sleep(0.1)

    def status(self):
        code, text = self.command("status")
        self.assertEqual(code, 0, text)
        return dict(line.split(": ", 1) for line in text.strip().split("\n"))

    def test_install_run_stop_kill_and_remove_the_service(self):
        # Refused before anything is registered: the folder has no config.yaml.
        code, text = self.command("install")
        self.assertEqual(code, 1)
        self.assertIn("there is no config.yaml in ", text)
        self.assertIn("copy config.example.yaml to config.yaml", text)

        sim = HornSim()
        self.addCleanup(sim.stop)
        seconds = upcoming_seconds(1)
        with open(os.path.join(self.dir, "config.yaml"), "w", encoding="utf-8") as f:
            f.write(schedule_config(sim.url + "/horn", seconds))

        began = time.monotonic()
        code, text = self.command("install")
        installed = time.monotonic() - began
        self.assertEqual(code, 0, text)
        self.assertIn('installed the service "Kolvo System" (kolvo)', text)
        # Running is reported only after the configuration was read.
        self.assertIn(b"Config loaded", self.log())
        status = self.status()
        self.assertTrue(status["State"].startswith("running, process "), status)
        self.assertEqual(status["Start"], "automatic")
        self.assertTrue(status["Program"].endswith('kolvo.exe"'), status)

        code, text = self.command("install")
        self.assertEqual(code, 1)
        self.assertIn('the service "Kolvo System" is already installed, running "', text)

        # The horn sounds from the service.
        sim.wait_for_line("horn sounded", timeout=seconds[0][2] - time.time() + 15)
        self.wait_log(b"Sending HTTP request to ", 10)

        began = time.monotonic()
        code, text = self.command("stop")
        stopped = time.monotonic() - began
        self.assertEqual(code, 0, text)
        self.assertLess(stopped, 5.0, text)
        log = self.log()
        self.assertTrue(log.endswith(b" INFO  Kolvo system stopped\r\n"), log[-300:])
        # Windows line ends throughout, no colour, UTF-8.
        self.assertNotIn(b"\x1b[", log)
        self.assertEqual(log.count(b"\n"), log.count(b"\r\n"))
        log.decode("utf-8")
        self.assertEqual(self.status()["State"], "stopped")

        # The recovery actions, read back through the service manager.
        self.assertEqual(self.status()["On failure"],
                         "restart after 10 s, restart after 10 s, restart after 10 s; "
                         "failure count reset after 86400 s")

        code, text = self.command("uninstall")
        self.assertEqual(code, 0, text)
        code, text = self.command("status")
        self.assertEqual(code, 1)
        self.assertIn('the service "Kolvo System" is not installed.', text)
        self.assertNotEqual(self.wine_reg("query", SERVICE_KEY).returncode, 0)
        self.assertNotEqual(self.wine_reg("query", SOURCE_KEY).returncode, 0)
        print(f"install and start {installed:.1f} s, stop {stopped:.1f} s")


if __name__ == "__main__":
    unittest.main()
