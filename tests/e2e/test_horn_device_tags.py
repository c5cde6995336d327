"""With colour on, text a device sends that reads as colour markup is shown as
written: its "<" opens no tag, in kolvo's lines and in kolvo-check's. Each run
is compared with a twin whose device sends the same text without tags: the
output holds no escape sequence the twin's does not."""
import contextlib
import re
import unittest

from kolvo_e2e import KolvoRun, log_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer
from test_check import CheckRun, horn_config

WAIT = 40.0
SGR = re.compile(rb"\x1b\[[0-9;?]*m")

STATUS = "500 <red>pwned</> <conceal>hidden</>"
CHALLENGE = '<blink>Basic</> realm="x"'
LOCATION = "http:/<reverse>x</>"


def untagged(text: str) -> str:
    """The same text with every "<" a bracket no tag can open."""
    return text.replace("<", "(")


def script(tags=True):
    """A 500 with tags in its status text, a 401 with tags in its challenge and
    a 302 with tags in its Location; without tags for the twin."""
    shown = (lambda t: t) if tags else untagged
    return [
        answer(shown(STATUS)),
        answer("401 Unauthorized", [("WWW-Authenticate", shown(CHALLENGE))]),
        answer("302 Found", [("Location", shown(LOCATION))]),
    ]


def sequences(data: bytes):
    return set(SGR.findall(data))


def shown_texts(data: bytes) -> str:
    """Every message and detail as a reader sees it, wrapped lines joined."""
    return "\n".join(e.message + " " + " ".join(e.arguments) for e in log_entries(data))


class DeviceTextWithTags(unittest.TestCase):
    def assert_only_own_sequences(self, tagged: bytes, twin: bytes):
        # Colour is on, and every escape byte belongs to a sequence of the twin's.
        self.assertIn(b"\x1b[", twin)
        self.assertNotIn(b"\x1b", SGR.sub(b"", tagged))
        self.assertLessEqual(sequences(tagged), sequences(twin))
        for own in (b"\x1b[0;31m", b"\x1b[8m", b"\x1b[5m", b"\x1b[7m"):
            self.assertNotIn(own, tagged)

    def test_kolvo_shows_the_tags_as_written(self):
        with contextlib.ExitStack() as stack:
            runs = {}
            for tags in (True, False):
                dev = stack.enter_context(ScriptedDevice(script(tags)))
                secs = upcoming_seconds(5)[::2]
                runs[tags] = stack.enter_context(
                    KolvoRun(schedule_config(dev.url + "/horn", secs)))
            for run in runs.values():
                wait_entries(run, lambda e: "no host in request URL" in e.message, timeout=WAIT)
            tagged, twin = runs[True].output(), runs[False].output()
        self.assert_only_own_sequences(tagged, twin)
        self.assertIn("HTTP request failed: " + STATUS, shown_texts(tagged))

    def test_kolvo_check_try_shows_the_tags_as_written(self):
        causes = [
            (0, "HTTP request failed: " + STATUS),
            (1, "the horn asks for <blink>Basic</> authentication"),
            (2, "the horn sends Kolvo on to " + LOCATION),
        ]
        for index, shown in causes:
            with self.subTest(answer=index):
                runs = {}
                for tags in (True, False):
                    with ScriptedDevice([script(tags)[index]]) as dev:
                        runs[tags] = CheckRun(horn_config(dev.url + "/horn"), args=["--try"])
                self.assertEqual(runs[True].status, 1, runs[True])
                self.assert_only_own_sequences(runs[True].raw, runs[False].raw)
                self.assertIn(shown, shown_texts(runs[True].raw))


if __name__ == "__main__":
    unittest.main()
