"""What a user finds in a file when the program's output is redirected: the
start-up screen at width 80, the system's own text for a missing config.yaml,
the loaded configuration and a Digest-protected horn sounding. Run against the
Linux program and, with KOLVO_RUNNER=wine, against the Windows one."""
import errno
import hashlib
import os
import re
import subprocess
import tempfile
import unittest

from kolvo_e2e import (KolvoRun, is_clock_line, is_start_up_check, kolvo_command, log_entries,
                       schedule_config, strip_ansi, upcoming_seconds, version_line,
                       wait_entries)
from scripted_device import ScriptedDevice, answer, header_value

WAIT = 60.0


def windows_build():
    return os.environ.get("KOLVO_EXE", "").endswith(".exe")


def missing_file_text():
    """The operating system's own message for a file that is not there."""
    if not windows_build():
        return os.strerror(errno.ENOENT)
    # Asked from the system by a helper: Wine's message table differs from Windows'.
    helper = os.path.join(os.environ["KOLVO_BUILD_DIR"], "kolvo-error-text.exe")
    runner = kolvo_command()[:-1]
    out = subprocess.run(runner + [helper, "2"], capture_output=True, timeout=120, check=True)
    return out.stdout.decode("utf-8")


def screen_lines(data: bytes):
    """The start-up screen: the lines before the first log entry."""
    text = strip_ansi(data).decode("utf-8")
    first = log_entries(data)[0].stamp
    return text[:text.index(first)].split("\n")[:-1]


class DigestDevice:
    """Answers 401 with an MD5 challenge until a request carries the right answer."""

    def __init__(self, user, password, realm="yard", nonce="5e1f0c"):
        self.user, self.password, self.realm, self.nonce = user, password, realm, nonce
        self.challenge = (f'Digest realm="{realm}", nonce="{nonce}", qop="auth", '
                          f'algorithm=MD5, opaque="00ff"')

    def valid(self, request):
        auth = header_value(request, "Authorization") or ""
        if not auth.startswith("Digest "):
            return False
        p = {k: v.strip('"') for k, v in re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|[^, ]+)', auth)}
        path = request.split(b" ", 2)[1].decode("latin-1")
        md5 = lambda s: hashlib.md5(s.encode("utf-8")).hexdigest()  # noqa: E731
        ha1 = md5(f"{self.user}:{self.realm}:{self.password}")
        ha2 = md5(f"GET:{path}")
        want = md5(f"{ha1}:{self.nonce}:{p.get('nc')}:{p.get('cnonce')}:auth:{ha2}")
        return p.get("username") == self.user and p.get("uri") == path \
            and p.get("response") == want

    def __call__(self, index, request):
        if self.valid(request):
            return answer("200 OK", body=b"sounded")
        return answer("401 Unauthorized", [("WWW-Authenticate", self.challenge)])


class StartUpToFile(unittest.TestCase):
    def test_screen_and_the_systems_text_for_a_missing_config(self):
        expected = missing_file_text()
        self.assertTrue(expected and expected.strip() == expected, repr(expected))
        with KolvoRun(None) as run:
            wait_entries(run, lambda e: e.message.startswith("No horn can sound"), timeout=WAIT)
            data = run.output()
        # Line feeds alone, and UTF-8 bytes unchanged in a file.
        self.assertNotIn(b"\r", data)
        self.assertIn("\u2588".encode("utf-8"), data)

        lines = screen_lines(data)
        self.assertEqual(lines[:2], ["", ""])
        title = lines[2:7]
        # Width 80 in a file: the 100-column title flush left, two empty lines after it.
        for row in title:
            self.assertEqual(len(row), 100, row)
            self.assertTrue(row.startswith("\u2588\u2588"), row)
        self.assertEqual(lines[7:9], ["", ""])
        attribution = lines[9].lstrip(" ")
        indent = (80 - len(attribution)) // 2
        self.assertEqual(lines[9], " " * indent + attribution)
        self.assertEqual(lines[10], " " * indent)
        self.assertEqual(lines[11:14], [" " * 38 + version_line(), " " * 38, ""])
        self.assertEqual(len(lines), 14)

        entries = log_entries(data)
        self.assertEqual([(e.level, e.message.split(" ")[0]) for e in entries[:3]],
                         [("ERROR", "yamlFile.Get"), ("INFO", "Config"), ("INFO", "Kolvo")])
        # Then only the start-up check: what is wrong, and that no horn can sound.
        self.assertTrue(all(is_start_up_check(e) for e in entries[3:]), entries)
        # The error text ends the line: no line break of the system's own left in it.
        self.assertRegex(strip_ansi(data).decode("utf-8"),
                         re.escape(":: open config.yaml: " + expected) + "\n")

    def test_no_color_gives_the_same_screen_without_an_escape_byte(self):
        outputs = {}
        # One folder for all three: the start-up check names it.
        folder = tempfile.TemporaryDirectory(prefix="kolvo-e2e-")
        for name, env in (("colour", {}), ("plain", {"NO_COLOR": "1"}), ("empty", {"NO_COLOR": ""})):
            with KolvoRun(None, env=env, folder=folder.name) as run:
                # The clock's line comes last, after the start-up check.
                wait_entries(run, is_clock_line, timeout=WAIT)
                outputs[name] = run.output()
        folder.cleanup()
        self.assertIn(b"\x1b[", outputs["colour"])
        self.assertIn(b"\x1b[", outputs["empty"])  # set but empty: colour stays on
        self.assertNotIn(b"\x1b", outputs["plain"])
        # Column for column the same; only the time stamps may differ.
        stamp = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d", re.M)
        same = lambda data: stamp.sub("T", strip_ansi(data).decode("utf-8"))  # noqa: E731
        self.assertEqual(same(outputs["plain"]), same(outputs["colour"]))

    def test_config_loaded_and_a_digest_protected_horn(self):
        device = DigestDevice("horn-admin", "s3cret pass")
        with ScriptedDevice([device]) as dev:
            secs = upcoming_seconds(1)
            url = dev.url + "/api/horn?len=2"
            config = schedule_config(url, secs, "horn-admin", "s3cret pass")
            with KolvoRun(config) as run:
                first, second = dev.wait_requests(2, WAIT)
                sent = wait_entries(run, lambda e: e.message.startswith("Sending HTTP request"),
                                    timeout=WAIT)[0]
                entries = log_entries(run.output())
        self.assertIsNone(header_value(first, "Authorization"))
        self.assertTrue(device.valid(second), second)
        self.assertEqual([e.message.split(" ")[0] for e in entries[:2]], ["Config", "Kolvo"])
        loaded = " ".join([entries[0].message] + entries[0].arguments)
        self.assertIn(f"Times: [{secs[0][1]}]", loaded)
        self.assertIn(f"Days: [{secs[0][0]}]", loaded)
        self.assertIn(f"API URL: {url}", loaded)
        self.assertEqual(sent.level, "INFO")
        self.assertEqual(sent.message.rstrip(), "Sending HTTP request to " + url)
        self.assertEqual(sent.arguments, ["Reason: Config File", "Time: " + secs[0][1],
                                          "Status Code: 200 OK"])


if __name__ == "__main__":
    unittest.main()
