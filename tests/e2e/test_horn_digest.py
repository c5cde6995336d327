"""The Digest exchange as a device sees it: a scripted loopback device records the
raw bytes of every request, and the expected "Authorization" values are computed
here from each request's own cnonce."""
import time
import unittest

from digest_reference import cnonce_of, expected_authorization
from kolvo_e2e import KolvoRun, horn_entries, schedule_config, start_lead, strip_ansi, \
    upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer, header_names, header_value

WAIT = 30.0
CHALLENGE = 'Digest realm="horn", nonce="abc123", qop="auth", opaque="op"'
BARE_HEADERS = ["Host", "User-Agent", "Accept-Encoding"]
AUTH_HEADERS = ["Host", "User-Agent", "Authorization", "Accept-Encoding"]


def msg(entry):
    return entry.message.rstrip(" ")


def target(request: bytes) -> str:
    return request.split(b" ", 2)[1].decode("latin-1")


def unauthorized(*challenges, body=b"denied"):
    return answer("401 Unauthorized", [("WWW-Authenticate", c) for c in challenges], body)


def challenge_until_authorized(*challenges):
    """A device step: 401 with `challenges` to a bare request, 200 to one with credentials."""
    def step(_index, request):
        if header_value(request, "Authorization") is None:
            return unauthorized(*challenges)
        return answer("200 OK", body=b"sounded")
    return step


def wait_horn_entries(run, count=1, timeout=WAIT):
    """Waits until the schedule has logged `count` lines; returns them."""
    deadline = time.monotonic() + timeout
    while True:
        entries = horn_entries(run.output())
        if len(entries) >= count:
            return entries
        if time.monotonic() > deadline or run.proc.poll() is not None:
            raise AssertionError(f"{count} horn lines expected within {timeout}s; got:\n"
                                 + strip_ansi(run.output()).decode("utf-8", "replace"))
        time.sleep(0.05)


def wider_lead():
    """Room for several programs started at once (more under sanitizers)."""
    return start_lead() + 1.0


class RunAll:
    """Several programs at once, each with its own config; all stopped on exit."""

    def __init__(self, configs):
        self.runs = []
        for c in configs:
            self.runs.append(KolvoRun(c))

    def __enter__(self):
        return self.runs

    def __exit__(self, *exc):
        for run in self.runs:
            run.__exit__(None, None, None)


class ExchangePerHornRequest(unittest.TestCase):
    def test_every_horn_request_starts_bare_and_answers_with_a_fresh_cnonce(self):
        # The same second twice (two horn requests in one pass) and one two seconds
        # later, so slow exchanges (under Wine, on a busy machine) cannot swallow it.
        with ScriptedDevice([challenge_until_authorized(CHALLENGE)]) as dev:
            secs = upcoming_seconds(3)
            times = [secs[0], secs[0], secs[2]]
            url = dev.url + "/horn"
            with KolvoRun(schedule_config(url, times, "admin", "secret")) as run:
                requests = dev.wait_requests(6, WAIT)
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"), 3)
                self.assertEqual(len(dev.requests), 6)
                cnonces = []
                for i in range(0, 6, 2):
                    bare, authed = requests[i], requests[i + 1]
                    with self.subTest(horn_request=i // 2):
                        self.assertEqual(header_names(bare), BARE_HEADERS)
                        self.assertEqual(header_names(authed), AUTH_HEADERS)
                        self.assertEqual(target(authed), "/horn")
                        cnonce = cnonce_of(authed)
                        self.assertEqual(
                            header_value(authed, "Authorization"),
                            expected_authorization(
                                {"realm": "horn", "nonce": "abc123", "qop": "auth",
                                 "opaque": "op"},
                                "admin", "secret", "/horn", 1, cnonce))
                        cnonces.append(cnonce)
                self.assertEqual(len(set(cnonces)), 3, cnonces)
                got = [(e.level, msg(e), e.arguments) for e in horn_entries(run.output())]
                self.assertEqual(got, [
                    ("INFO", "Sending HTTP request to " + url,
                     ["Reason: Config File", f"Time: {hms}", "Status Code: 200 OK"])
                    for _, hms, _ in times])

    def test_wrong_password_is_not_answered_twice(self):
        # The device refuses every answer, as one does for a wrong password.
        with ScriptedDevice([unauthorized(CHALLENGE)]) as dev:
            secs = upcoming_seconds(1)
            with KolvoRun(schedule_config(dev.url + "/horn", secs, "admin", "wrong")) as run:
                wait_entries(run, lambda e: e.level == "ERROR")
                got = [(e.level, msg(e), e.arguments) for e in horn_entries(run.output())]
                self.assertEqual(got, [("ERROR", "HTTP request failed: 401 Unauthorized", [])])
                self.assertEqual(len(dev.requests), 2)
                bare, authed = dev.requests
                self.assertIsNone(header_value(bare, "Authorization"))
                self.assertEqual(
                    header_value(authed, "Authorization"),
                    expected_authorization(
                        {"realm": "horn", "nonce": "abc123", "qop": "auth", "opaque": "op"},
                        "admin", "wrong", "/horn", 1, cnonce_of(authed)))


    def test_connection_of_the_401_carries_the_answer(self):
        # A short 401 body is read to its end, so the authenticated request goes
        # on the same connection; a body longer than the transport reads (2048
        # bytes) costs its connection, as does one closed by the device.
        head = ("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + CHALLENGE + "\r\n")
        chunked = (head + "Transfer-Encoding: chunked\r\n\r\n").encode() + \
            b"".join(b"%x\r\n%s\r\n" % (4096, b"c" * 4096) for _ in range(40)) + b"0\r\n\r\n"
        cases = [
            ("short body", unauthorized(CHALLENGE), 1),
            ("body at the bound", unauthorized(CHALLENGE, body=b"x" * 2048), 1),
            ("large body", unauthorized(CHALLENGE, body=b"x" * 300_000), 2),
            ("chunked body", chunked, 2),
            ("closed by the device", answer("401 Unauthorized",
                                            [("WWW-Authenticate", CHALLENGE)], b"no", close=True),
             2),
        ]
        devices = [ScriptedDevice([first, answer("200 OK")]) for _, first, _ in cases]
        try:
            secs = upcoming_seconds(1, lead=wider_lead())
            with RunAll([schedule_config(d.url + "/horn", secs) for d in devices]) as runs:
                for dev, run, (name, _, connections) in zip(devices, runs, cases):
                    with self.subTest(name):
                        got = [(e.level, msg(e)) for e in wait_horn_entries(run)]
                        self.assertEqual(got, [("INFO", f"Sending HTTP request to {dev.url}/horn")])
                        self.assertEqual(len(dev.requests), 2)
                        self.assertEqual(dev.connections, connections)
        finally:
            for d in devices:
                d.close()


class AnswerComputation(unittest.TestCase):
    # (name, challenge, what the answer is computed from, username, password)
    CASES = [
        ("MD5 without qop: the compatibility form",
         'Digest realm="horn", nonce="n-1"',
         {"realm": "horn", "nonce": "n-1"}, "admin", "secret"),
        ("SHA-256 with auth-int",
         'Digest realm="horn", nonce="n-2", qop="auth-int", algorithm=SHA-256, opaque="op"',
         {"realm": "horn", "nonce": "n-2", "qop": "auth-int", "algorithm": "SHA-256",
          "opaque": "op"}, "admin", "secret"),
        ("SHA-512, auth chosen over auth-int, userhash",
         'Digest realm="Kolvo Horn", nonce="n-3", algorithm=SHA-512, qop="auth,auth-int", '
         'userhash=true',
         {"realm": "Kolvo Horn", "nonce": "n-3", "qop": "auth", "algorithm": "SHA-512",
          "userhash": True}, "admin", "secret"),
        ("SHA-512-256, untrimmed qop entries, userhash in capitals, escaped nonce",
         'Digest realm="horn",nonce="n\\"4",  qop="auth-int, auth", algorithm=SHA-512-256, '
         'userhash=TRUE',
         {"realm": "horn", "nonce": 'n"4', "qop": "auth-int", "algorithm": "SHA-512-256",
          "userhash": True}, "admin", "secret"),
        ("MD5 named, token qop, empty opaque, quote in the user name, UTF-8 password",
         'Digest realm="", nonce="n5", algorithm=MD5, qop=auth, opaque=""',
         {"realm": "", "nonce": "n5", "qop": "auth", "algorithm": "MD5"},
         'ad"min', "p\u00e4\\ss"),
    ]

    def test_authorization_values(self):
        devices = [ScriptedDevice([challenge_until_authorized(ch)])
                   for _, ch, _, _, _ in self.CASES]
        try:
            secs = upcoming_seconds(1, lead=wider_lead())
            configs = [schedule_config(d.url + "/cgi-bin/horn?sound=1", secs, user, password)
                       for d, (_, _, _, user, password) in zip(devices, self.CASES)]
            with RunAll(configs) as runs:
                for dev, run, (name, _, params, user, password) in zip(devices, runs, self.CASES):
                    with self.subTest(name):
                        wait_horn_entries(run)
                        self.assertEqual(len(dev.requests), 2)
                        authed = dev.requests[1]
                        value = header_value(authed, "Authorization")
                        cnonce = cnonce_of(authed) if "qop" in params else None
                        if "qop" not in params:
                            self.assertNotIn("cnonce", value)
                        self.assertEqual(value, expected_authorization(
                            params, user, password, "/cgi-bin/horn?sound=1", 1, cnonce))
                        got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                        self.assertEqual(got[0][0], "INFO", got)
                        self.assertEqual(len(dev.requests), 2)
        finally:
            for d in devices:
                d.close()


class ChallengeChoice(unittest.TestCase):
    """Which of the offered challenges is answered, each case a program of its own."""
    # (name, challenges, algorithm answered (None: no second request), error message)
    REFUSED = "HTTP request failed: 401 Unauthorized"
    CASES = [
        ("Basic only", ['Basic realm="horn"'], None, REFUSED),
        ("digest in lower case", ['digest realm="horn", nonce="n"'], None, REFUSED),
        ("a tab after the word", ['Digest\trealm="horn", nonce="n"'], None, REFUSED),
        ("MD5-sess only", ['Digest realm="horn", nonce="n", algorithm=MD5-sess, qop="auth"'],
         None, REFUSED),
        ("qop without auth", ['Digest realm="horn", nonce="n", qop="auth-conf"'], None, REFUSED),
        ("empty qop", ['Digest realm="horn", nonce="n", qop=""'], None, REFUSED),
        ("SHA-256 before MD5", ['Digest realm="horn", nonce="n", algorithm=SHA-256, qop="auth"',
                                'Digest realm="horn", nonce="n", algorithm=MD5, qop="auth"'],
         "SHA-256", None),
        ("MD5-sess before MD5", ['Digest realm="horn", nonce="n", algorithm=MD5-sess, qop="auth"',
                                 'Digest realm="horn", nonce="n", algorithm=MD5, qop="auth"'],
         "MD5", None),
        ("Basic before Digest", ['Basic realm="horn"',
                                 'Digest realm="horn", nonce="n", algorithm=SHA-512, qop="auth"'],
         "SHA-512", None),
        ("unreadable before usable", ['Digest realm="horn", nonce="n",',
                                      'Digest realm="horn", nonce="n", algorithm=SHA-256'],
         "SHA-256", None),
        ("usable before unreadable", ['Digest realm="horn", nonce="n", algorithm=SHA-256',
                                      'Digest realm;'],
         "SHA-256", None),
    ]

    def test_challenge_choice(self):
        devices = [ScriptedDevice([challenge_until_authorized(*chs)])
                   for _, chs, _, _ in self.CASES]
        try:
            secs = upcoming_seconds(1, lead=wider_lead())
            with RunAll([schedule_config(d.url + "/horn", secs) for d in devices]) as runs:
                for dev, run, (name, _, algorithm, error) in zip(devices, runs, self.CASES):
                    with self.subTest(name):
                        wait_horn_entries(run)
                        if error:
                            got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                            self.assertEqual(got, [("ERROR", error)])
                            self.assertEqual(len(dev.requests), 1)
                        else:
                            got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                            self.assertEqual(
                                got, [("INFO", f"Sending HTTP request to {dev.url}/horn")])
                            self.assertEqual(len(dev.requests), 2)
                            value = header_value(dev.requests[1], "Authorization")
                            self.assertIn(f'uri="/horn", algorithm={algorithm}, ', value)
        finally:
            for d in devices:
                d.close()

    # (name, challenges, how the reason ends)
    UNREADABLE = [
        ("a comma after the last parameter", ['Digest realm="horn", nonce="n",'], None),
        ("a missing closing quote", ['Digest realm="horn", nonce="n'], None),
        # The reason ends in the blank found, which the log line's trailing blanks hide.
        ("two blanks after the word", ['Digest  realm="horn", nonce="n"'], "expected '=', got"),
        ("no '=' after a name", ['Digest realm;nonce="n"'], "expected '=', got ;"),
        ("unreadable after unusable", ['Digest realm="horn", nonce="n", algorithm=MD5-sess',
                                       'Digest realm=horn nonce:x'], "expected '=', got :"),
        ("the last reason of two", ['Digest realm="horn", nonce="n",', 'Digest realm?x'],
         "expected '=', got ?"),
    ]

    def test_unreadable_challenge_fails_the_request(self):
        devices = [ScriptedDevice([challenge_until_authorized(*chs)])
                   for _, chs, _ in self.UNREADABLE]
        try:
            secs = upcoming_seconds(1, lead=wider_lead())
            with RunAll([schedule_config(d.url + "/horn", secs) for d in devices]) as runs:
                end_reasons = []
                for dev, run, (name, _, reason) in zip(devices, runs, self.UNREADABLE):
                    with self.subTest(name):
                        wait_horn_entries(run)
                        got = [(e.level, msg(e), e.arguments) for e in horn_entries(run.output())]
                        self.assertEqual(len(got), 1, got)
                        level, text, arguments = got[0]
                        self.assertEqual((level, arguments), ("ERROR", []))
                        prefix = f'Get "{dev.url}/horn": '
                        self.assertTrue(text.startswith(prefix), text)
                        self.assertGreater(len(text), len(prefix) + len(reason or ""), text)
                        if reason:
                            # The reader puts a label of its own before the reason.
                            self.assertTrue(text.endswith(reason), text)
                            self.assertNotEqual(text, prefix + reason)
                        else:
                            end_reasons.append(text[len(prefix):])
                        self.assertEqual(len(dev.requests), 1)
                # Every way of running out of input reads the same.
                self.assertEqual(len(set(end_reasons)), 1, end_reasons)
        finally:
            for d in devices:
                d.close()


class RedirectHops(unittest.TestCase):
    def test_hop_on_the_same_host_is_authorized_at_once(self):
        def step(_index, request):
            if header_value(request, "Authorization") is None:
                return unauthorized(CHALLENGE)
            if target(request) == "/start":
                return answer("302 Found", [("Location", "/next?x=1")], b"moved")
            return answer("200 OK")

        with ScriptedDevice([step]) as dev:
            secs = upcoming_seconds(1)
            url = dev.url + "/start"
            with KolvoRun(schedule_config(url, secs)) as run:
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"))
                self.assertEqual([target(r) for r in dev.requests],
                                 ["/start", "/start", "/next?x=1"])
                first, second, hop = dev.requests
                self.assertEqual(header_names(hop), ["Host", "User-Agent", "Authorization",
                                                     "Referer", "Accept-Encoding"])
                self.assertEqual(header_value(hop, "Referer"), url)
                params = {"realm": "horn", "nonce": "abc123", "qop": "auth", "opaque": "op"}
                self.assertEqual(header_value(second, "Authorization"), expected_authorization(
                    params, "admin", "secret", "/start", 1, cnonce_of(second)))
                self.assertEqual(header_value(hop, "Authorization"), expected_authorization(
                    params, "admin", "secret", "/next?x=1", 2, cnonce_of(hop)))
                self.assertNotEqual(cnonce_of(second), cnonce_of(hop))
                got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                self.assertEqual(got, [("INFO", "Sending HTTP request to " + url)])

    def test_new_challenge_on_a_hop_starts_the_count_afresh(self):
        # The hop's credentials are refused with a new nonce (a stale one): the
        # layer answers the new challenge with nc=00000001.
        stale = 'Digest realm="horn", nonce="fresh", qop="auth", stale=true'

        def step(_index, request):
            auth = header_value(request, "Authorization")
            if auth is None:
                return unauthorized(CHALLENGE)
            if target(request) == "/start":
                return answer("307 Temporary Redirect", [("Location", "/next")])
            if 'nonce="abc123"' in auth:
                return unauthorized(stale)
            return answer("200 OK")

        with ScriptedDevice([step]) as dev:
            secs = upcoming_seconds(1)
            with KolvoRun(schedule_config(dev.url + "/start", secs)) as run:
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"))
                self.assertEqual([target(r) for r in dev.requests],
                                 ["/start", "/start", "/next", "/next"])
                hop, retry = dev.requests[2], dev.requests[3]
                self.assertIn("nc=00000002", header_value(hop, "Authorization"))
                self.assertEqual(header_value(retry, "Authorization"), expected_authorization(
                    {"realm": "horn", "nonce": "fresh", "qop": "auth"},
                    "admin", "secret", "/next", 1, cnonce_of(retry)))

    def test_hop_to_another_host_name_goes_out_bare_and_is_not_answered(self):
        # 127.0.0.1 and localhost are different origins, though one server: the
        # credentials go to the configured origin alone.
        def step(_index, request):
            if header_value(request, "Authorization") is None:
                return unauthorized(CHALLENGE)
            if target(request) == "/start":
                return answer("302 Found", [("Location", f"http://localhost:{dev.port}/other")])
            return answer("200 OK")

        with ScriptedDevice([step]) as dev:
            secs = upcoming_seconds(1)
            with KolvoRun(schedule_config(dev.url + "/start", secs)) as run:
                wait_entries(run, lambda e: msg(e).startswith("HTTP request failed"))
                self.assertEqual([target(r) for r in dev.requests],
                                 ["/start", "/start", "/other"])
                hop = dev.requests[2]
                self.assertEqual(header_value(hop, "Host"), f"localhost:{dev.port}")
                self.assertEqual(header_names(hop),
                                 ["Host", "User-Agent", "Referer", "Accept-Encoding"])
                got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                self.assertEqual(got, [("ERROR", "HTTP request failed: 401 Unauthorized")])


if __name__ == "__main__":
    unittest.main()
