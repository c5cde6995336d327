"""scripts/wine-start-failures: only tests whose Wine process never started,
and that printed nothing but Wine's words, are tried again; any other failure
fails the run."""
import os
import subprocess
import sys
import tempfile
import unittest
from xml.sax.saxutils import escape

SCRIPT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                      "scripts", "wine-start-failures")

NOT_STARTED = "wine client error:3c: write: Bad file descriptor\n"
WRONG_ANSWER = ("AssertionError: Lists differ: ['Cause: a horn request was still running'] != "
                "['Cause: the program was held up']\n")


def junit(*cases):
    """A ctest JUnit file of (name, status, output[, seconds]) cases."""
    body = "".join(
        f'<testcase name="{case[0]}" classname="{case[0]}" '
        f'time="{case[3] if len(case) > 3 else 1}" status="{case[1]}">'
        + ('<failure message=""/>' if case[1] == "fail" else "")
        + f"<system-out>{escape(case[2])}</system-out></testcase>"
        for case in cases)
    return f'<?xml version="1.0" encoding="UTF-8"?><testsuite name="x">{body}</testsuite>'


class WineStartFailures(unittest.TestCase):
    def run_script(self, text):
        with tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False) as f:
            f.write(text)
        self.addCleanup(os.unlink, f.name)
        done = subprocess.run([sys.executable, SCRIPT, f.name], capture_output=True, text=True)
        return done.returncode, done.stdout.strip(), done.stderr

    def test_which_failures_are_tried_again(self):
        cases = [
            ("all passed", [("e2e.test_reload", "run", "ok")], 0, ""),
            ("a process that never started",
             [("e2e.test_reload", "fail", NOT_STARTED), ("common_tests", "run", "")],
             0, r"^(e2e\.test_reload)$"),
            ("two, names with characters ctest -R reads",
             [("a+b", "fail", "wine: could not load kernel32.dll, status c0000135\n"),
              ("Horn.Digest/MD5", "fail", "\n" + NOT_STARTED + NOT_STARTED)],
             0, r"^(a\+b|Horn\.Digest/MD5)$"),
            ("a wrong answer", [("e2e.test_missed_time", "fail", WRONG_ANSWER)], 1, ""),
            ("a start failure beside a failed assertion",
             [("e2e.test_missed_time", "fail", NOT_STARTED + WRONG_ANSWER)], 1, ""),
            ("Wine's line inside a test's own message",
             [("e2e.test_check", "fail", "AssertionError: b'" + NOT_STARTED.strip() + "' != b''")],
             1, ""),
            ("a start failure after the test's own first line",
             [("common_tests", "fail", "[==========] Running 12 tests\n" + NOT_STARTED)], 1, ""),
            ("a wrong answer beside another test's start failure",
             [("e2e.test_missed_time", "fail", WRONG_ANSWER),
              ("e2e.test_reload", "fail", NOT_STARTED)], 1, r"^(e2e\.test_reload)$"),
            ("a program that failed at once without a byte of output",
             [("Rfc3986/Resolve.g", "fail", "", 0.4)], 1, ""),
            ("a time-out", [("e2e.test_demo", "fail", "", 300)], 1, ""),
            ("Wine's own words in a passing test's output",
             [("e2e.test_demo", "run", NOT_STARTED)], 0, ""),
        ]
        for what, tests, status, expression in cases:
            with self.subTest(what):
                got_status, got_expression, errors = self.run_script(junit(*tests))
                self.assertEqual((got_status, got_expression), (status, expression), errors)
                if status:
                    self.assertIn("ran and failed", errors)

    def test_an_unreadable_results_file_fails(self):
        for text in ("", "<testsuite><testcase"):
            with self.subTest(text=text):
                status, expression, _ = self.run_script(text)
                self.assertNotEqual(status, 0)
                self.assertEqual(expression, "")


if __name__ == "__main__":
    unittest.main()
