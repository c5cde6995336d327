"""The horn request as the device and the console see it, against a scripted device."""
import hashlib
import re
import unittest

from kolvo_e2e import (free_port, KolvoRun, horn_entries, is_start_up_check, schedule_config,
                       upcoming_seconds, wait_entries)
from scripted_device import ScriptedDevice, answer, header_names, header_value

WAIT = 30.0


def msg(entry):
    return entry.message.rstrip(" ")


class RequestOnTheWire(unittest.TestCase):
    def test_exact_request_bytes_and_success_line(self):
        with ScriptedDevice([answer("200 OK", body=b"sounded")]) as dev:
            secs = upcoming_seconds(1)
            url = dev.url + "/cgi-bin/horn?sound=1&len=3#frag"
            with KolvoRun(schedule_config(url, secs)) as run:
                req = dev.wait_requests(1, WAIT)[0]
                entry = wait_entries(run, lambda e: e.level == "INFO"
                                     and msg(e).startswith("Sending HTTP request to"))[0]
                self.assertRegex(req, re.compile(
                    rb"\AGET /cgi-bin/horn\?sound=1&len=3 HTTP/1\.1\r\n"
                    rb"Host: 127\.0\.0\.1:" + str(dev.port).encode() + rb"\r\n"
                    rb"User-Agent: [^\r\n]+\r\n"
                    rb"Accept-Encoding: gzip\r\n\r\n\Z"))
                self.assertEqual(msg(entry), "Sending HTTP request to " + url)
                self.assertEqual(entry.arguments, ["Reason: Config File", "Time: " + secs[0][1],
                                                   "Status Code: 200 OK"])
                self.assertEqual(len(dev.requests), 1)

    def test_password_in_the_address_is_never_shown(self):
        with ScriptedDevice([answer("200 OK")]) as dev:
            secs = upcoming_seconds(1)
            url = dev.url.replace("http://", "http://horn-admin:hunter2@") + "/horn"
            with KolvoRun(schedule_config(url, secs)) as run:
                entry = wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request"))[0]
                shown = url.replace(":hunter2@", ":***@")
                self.assertEqual(msg(entry), "Sending HTTP request to " + shown)
                self.assertNotIn(b"hunter2", run.output())
                # Nor sent: the horn's credentials are username and password alone.
                self.assertIsNone(header_value(dev.requests[0], "Authorization"))

    def test_status_outcomes_one_line_each(self):
        script = [answer("204 No Content"), answer("500 Horn Jammed", body=b"x" * 100),
                  b"HTTP/1.1 202\r\nContent-Length: 0\r\n\r\n", answer("200 Fine Thanks")]
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(4)
            with KolvoRun(schedule_config(dev.url + "/", secs)) as run:
                dev.wait_requests(4, WAIT)
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"))
                got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                self.assertEqual(got, [
                    ("ERROR", "HTTP request failed: 204 No Content"),
                    ("ERROR", "HTTP request failed: 500 Horn Jammed"),
                    ("ERROR", "HTTP request failed: 202"),
                    ("INFO", "Sending HTTP request to " + dev.url + "/"),
                ])
                self.assertEqual(horn_entries(run.output())[3].arguments[2],
                                 "Status Code: 200 Fine Thanks")

    def test_digest_challenge_answered_once(self):
        challenge = 'Digest realm="horn", nonce="abc123", qop="auth", opaque="op"'
        script = [answer("401 Unauthorized", [("WWW-Authenticate", challenge)], b"denied"),
                  answer("200 OK")]
        with ScriptedDevice(script) as dev:
            secs = upcoming_seconds(1)
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, secs, "admin", "pa\"ss")) as run:
                first, second = dev.wait_requests(2, WAIT)
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"))
                self.assertEqual(header_names(first), ["Host", "User-Agent", "Accept-Encoding"])
                self.assertEqual(header_names(second),
                                 ["Host", "User-Agent", "Authorization", "Accept-Encoding"])
                auth = header_value(second, "Authorization")
                params = dict(re.findall(r'(\w+)=("(?:[^"\\]|\\.)*"|[^, ]+)', auth))
                cnonce = params["cnonce"].strip('"')
                self.assertRegex(cnonce, r"\A[0-9a-f]{16}\Z")
                ha1 = hashlib.md5(b'admin:horn:pa"ss').hexdigest()
                ha2 = hashlib.md5(b"GET:/horn").hexdigest()
                expected = hashlib.md5(
                    f"{ha1}:abc123:00000001:{cnonce}:auth:{ha2}".encode()).hexdigest()
                self.assertEqual(
                    auth, f'Digest username="admin", realm="horn", nonce="abc123", uri="/horn", '
                          f'cnonce="{cnonce}", opaque="op", qop=auth, nc=00000001, '
                          f'response="{expected}"')
                self.assertEqual(len(dev.requests), 2)

    def test_redirect_chain_of_ten(self):
        def hop(index, _request):
            return answer("302 Found", [("Location", f"/hop{index + 1}")])

        with ScriptedDevice([hop]) as dev:
            secs = upcoming_seconds(1)
            with KolvoRun(schedule_config(dev.url + "/start", secs)) as run:
                wait_entries(run, lambda e: msg(e).startswith("HTTP request failed"))
                got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                self.assertEqual(got, [
                    ("ERROR", 'Get "/hop10": stopped after 10 redirects'),
                    ("ERROR", "HTTP request failed: 302 Found"),
                ])
                targets = [r.split(b" ")[1] for r in dev.requests]
                self.assertEqual(targets, [b"/start"] + [f"/hop{i}".encode() for i in range(1, 10)])
                self.assertEqual(header_value(dev.requests[1], "Referer"), dev.url + "/start")


class RequestFailures(unittest.TestCase):
    def test_connection_refused_is_logged_and_the_schedule_goes_on(self):
        port = free_port()
        secs = upcoming_seconds(4)[::3]
        url = f"http://127.0.0.1:{port}/horn"
        with KolvoRun(schedule_config(url, secs)) as run:
            found = wait_entries(run, lambda e: e.level == "ERROR", count=2)
            for e in found:
                self.assertTrue(msg(e).startswith(f'Get "{url}": '), msg(e))
                self.assertGreater(len(msg(e)), len(f'Get "{url}": '))
            self.assertIsNone(run.proc.poll())

    def test_urls_that_cannot_be_sent(self):
        # Each case in a program of its own, all at the same time.
        cases = [
            ("ftp://127.0.0.1/horn", 'Get "ftp://127.0.0.1/horn": unsupported protocol scheme "ftp"'),
            ("", 'Get "": unsupported protocol scheme ""'),
            ("Localhost:8080/horn",
             'Get "localhost:8080/horn": unsupported protocol scheme "localhost"'),
            ("127.0.0.1:8080/horn",
             'parse "127.0.0.1:8080/horn": first path segment in URL cannot contain colon'),
            (":8080/horn", 'parse ":8080/horn": missing protocol scheme'),
        ]
        secs = upcoming_seconds(1)
        runs = [KolvoRun(schedule_config(url, secs)) for url, _ in cases]
        try:
            for (url, text), run in zip(cases, runs):
                with self.subTest(url=url):
                    wait_entries(run, lambda e: e.level == "ERROR" and not e.arguments and not is_start_up_check(e))
                    got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                    self.assertEqual(got, [("ERROR", text)])
        finally:
            for run in runs:
                run.__exit__(None, None, None)


if __name__ == "__main__":
    unittest.main()
