"""The newcomer's first run, non-interactively: scripts/run-demo with a time
limit must show the banner, the loaded configuration, the activation line and a
successful horn request within ten seconds, then leave nothing running."""
import os
import re
import subprocess
import tempfile
import time
import unittest

from kolvo_e2e import strip_ansi

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


@unittest.skipIf(os.environ.get("KOLVO_RUNNER"), "the demo runs the Linux build")
class RunDemo(unittest.TestCase):
    def test_demo_sounds_the_horn_within_ten_seconds(self):
        build = os.environ["KOLVO_BUILD_DIR"]
        with tempfile.TemporaryDirectory(prefix="kolvo-demo-") as demo:
            env = dict(os.environ, KOLVO_BUILD_DIR=build, KOLVO_DEMO_DIR=demo,
                       KOLVO_DEMO_SECONDS="12")
            env.pop("NO_COLOR", None)
            started = time.monotonic()
            proc = subprocess.Popen([os.path.join(ROOT, "scripts", "run-demo")], env=env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    start_new_session=True)
            seen = {}
            output = b""
            wanted = {"banner": b"\xe2\x96\x88", "loaded": b"Config loaded",
                      "active": b"Kolvo system activated!",
                      "sounded": b"Status Code: 200 OK"}
            try:
                for line in iter(proc.stdout.readline, b""):
                    output += line
                    plain = strip_ansi(line)
                    for name, needle in wanted.items():
                        if name not in seen and needle in plain:
                            seen[name] = time.monotonic() - started
                proc.wait(timeout=60)
            finally:
                if proc.poll() is None:
                    os.killpg(proc.pid, 9)
                    proc.wait()
            text = strip_ansi(output).decode("utf-8", "replace")
            self.assertEqual(proc.returncode, 0, text)
            self.assertEqual(set(seen), set(wanted), text)
            self.assertLess(seen["sounded"], 10.0, text)
            order = [seen[k] for k in ("banner", "loaded", "active", "sounded")]
            self.assertEqual(order, sorted(order), text)
            self.assertIn("Sending HTTP request to", text)
            self.assertNotRegex(text, r"ERROR")
            self.assertRegex(text, r"horn sounded: [1-9]")
            # It ends with what kolvo-check says about the demo's file.
            check = text.split("what kolvo-check says about")[-1]
            self.assertIn("Next horn times", check, text)
            self.assertRegex(check, r"The horn sounds \d+ times a week", text)
            self.assertTrue(text.rstrip().endswith("kolvo-check exit status: 0"), text)
            # The password the demo made up never reaches the console.
            with open(os.path.join(demo, "config.yaml"), encoding="utf-8") as f:
                password = re.search(r"password: (\S+)", f.read()).group(1)
            self.assertNotIn(password, text.split("What the demo horn saw")[0])
        # Both processes the demo started are gone: nothing left in its group.
        with self.assertRaises(ProcessLookupError):
            os.killpg(proc.pid, 0)


if __name__ == "__main__":
    unittest.main()
