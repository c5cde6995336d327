"""Nothing a device sends can act on the console: control characters in its
status line are written visibly, and the only escape sequences on the console
are the program's own colour sequences."""
import re
import unittest

from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice

WAIT = 30.0
SGR = re.compile(rb"\x1b\[[0-9;]*m")


def raw_answer(status_line: bytes) -> bytes:
    return status_line + b"\r\nContent-Length: 0\r\n\r\n"


class DeviceText(unittest.TestCase):
    def test_control_characters_in_the_status_line_are_shown_not_obeyed(self):
        script = [
            raw_answer(b"HTTP/1.1 500 Oops\x1b[2J\x1b]0;owned\x07 done"),
            raw_answer(b"HTTP/1.1 200 OK\x1b[8m\xc2\x9b2J\x9b\x7f"),
        ]
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(3)[::2]
            with KolvoRun(schedule_config(dev.url + "/horn", secs)) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             timeout=WAIT)
                out = run.output()
                # Colour is on: the only escape sequences are our own SGR ones.
                self.assertIn(b"\x1b[", out)
                self.assertNotIn(b"\x1b", SGR.sub(b"", out))
                self.assertNotIn(b"\x07", out)
                self.assertNotIn(b"\x9b", out)
                self.assertNotIn(b"\x7f", out)
                failed, sounded = horn_entries(out)
                self.assertEqual(failed.message.rstrip(" "),
                                 r"HTTP request failed: 500 Oops\x1b[2J\x1b]0;owned\a done")
                self.assertEqual(sounded.arguments[-1], r"Status Code: 200 OK\x1b[8m\u009b2J\x9b\x7f")

    def test_invisible_characters_of_the_device_and_the_file_are_shown_escaped(self):
        # U+202E shows what follows it backwards; U+200B shows nothing at all.
        script = [raw_answer("HTTP/1.1 200 O\u202eK\u200b".encode("utf-8"))]
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(1)
            horn = schedule_config(dev.url + "/horn\u202e", secs)
            config = horn.replace("horn:\n  url:", 'horns:\n- name: "hall\\u202e"\n  url:')
            with KolvoRun(config) as run:
                wait_entries(run, lambda e: e.message.startswith("Sending HTTP request to"),
                             timeout=WAIT)
                out = run.output()
                self.assertNotIn("\u202e".encode("utf-8"), out)
                self.assertNotIn("\u200b".encode("utf-8"), out)
                sounded = horn_entries(out)[0]
                self.assertEqual(sounded.message.rstrip(" "),
                                 rf"Sending HTTP request to {dev.url}/horn\u202e")
                self.assertEqual(sounded.arguments[-2:],
                                 [r"Status Code: 200 O\u202eK\u200b", r"Horn: hall\u202e"])


if __name__ == "__main__":
    unittest.main()
