"""The demo horn checks Digest credentials itself, and `make run`'s demo path works."""
import http.client
import os
import re
import socket
import time
import unittest

from horn_sim import HornSim, digest_authorization, parse_challenge, sim_path

USER, PASSWORD = "horn-admin", "s3cret pass"


def windows_build():
    return bool(os.environ.get("KOLVO_RUNNER")) or os.environ.get("KOLVO_EXE", "").endswith(".exe")


@unittest.skipIf(windows_build(), "the demo horn is built for Linux only")
class HornSimTest(unittest.TestCase):
    def start(self, *args):
        sim = HornSim("--user", USER, "--password", PASSWORD, *args)
        self.addCleanup(sim.stop)
        conn = http.client.HTTPConnection("127.0.0.1", sim.port, timeout=10)
        self.addCleanup(conn.close)
        return sim, conn

    def get(self, conn, path="/horn", authorization=None):
        headers = {"Authorization": authorization} if authorization else {}
        conn.request("GET", path, headers=headers)
        resp = conn.getresponse()
        resp.read()
        return resp

    def challenge(self, conn, path="/horn"):
        resp = self.get(conn, path)
        self.assertEqual(resp.status, 401)
        return parse_challenge(resp.getheader("WWW-Authenticate"))

    def test_challenge_is_fresh_and_complete(self):
        sim, conn = self.start("--algorithm", "SHA-256", "--realm", "yard")
        first = self.challenge(conn)
        second = self.challenge(conn)
        self.assertEqual(first["realm"], "yard")
        self.assertEqual(first["algorithm"], "SHA-256")
        self.assertEqual(first["qop"], "auth")
        self.assertRegex(first["nonce"], r"^[0-9a-f]{32}$")
        self.assertTrue(first["opaque"])
        self.assertNotEqual(first["nonce"], second["nonce"])
        self.assertIn("GET /horn  no credentials -> 401 Unauthorized", sim.wait_for_line("GET /horn"))

    def test_valid_answers_sound_the_horn_for_every_setting(self):
        cases = [(alg, qop, False) for alg in ("MD5", "SHA-256", "SHA-512", "SHA-512-256")
                 for qop in ("auth", "auth-int", "none")]
        cases += [("MD5", "auth", True), ("SHA-256", "none", True)]
        for alg, qop, userhash in cases:
            with self.subTest(algorithm=alg, qop=qop, userhash=userhash):
                args = ["--algorithm", alg, "--qop", qop] + (["--userhash"] if userhash else [])
                sim, conn = self.start(*args)
                ch = self.challenge(conn, "/api/horn?x=1")
                self.assertEqual(ch.get("qop"), None if qop == "none" else qop)
                self.assertEqual(ch.get("userhash"), "true" if userhash else None)
                auth = digest_authorization(ch, USER, PASSWORD, "GET", "/api/horn?x=1")
                resp = self.get(conn, "/api/horn?x=1", auth)
                self.assertEqual((resp.status, resp.reason), (200, "OK"))
                line = sim.wait_for_line("horn sounded")
                self.assertRegex(line, r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  GET /api/horn\?x=1  "
                                       r"credentials valid, horn sounded -> 200 OK$")

    def test_rejects_wrong_password_wrong_response_and_foreign_answers(self):
        sim, conn = self.start()

        def tamper_response(auth):
            return re.sub(r'response="([0-9a-f]*)([0-9a-f])"',
                          lambda m: f'response="{m[1]}{"0" if m[2] != "0" else "1"}"', auth)

        cases = [
            ("wrong password", lambda ch: digest_authorization(ch, USER, "guess", "GET", "/horn"),
             "response does not match"),
            ("wrong response", lambda ch: tamper_response(
                digest_authorization(ch, USER, PASSWORD, "GET", "/horn")), "response does not match"),
            ("other user", lambda ch: digest_authorization(ch, "root", PASSWORD, "GET", "/horn"),
             "unknown user"),
            ("other uri", lambda ch: digest_authorization(ch, USER, PASSWORD, "GET", "/other"),
             "uri does not match"),
            ("made-up nonce", lambda ch: digest_authorization(dict(ch, nonce="0" * 32), USER,
                                                              PASSWORD, "GET", "/horn"),
             "nonce not issued here"),
            ("basic", lambda ch: "Basic aG9ybi1hZG1pbjpzM2NyZXQ=", "not a Digest answer"),
            ("unreadable", lambda ch: 'Digest username="x', "unreadable"),
        ]
        for name, make, reason in cases:
            with self.subTest(name):
                resp = self.get(conn, "/horn", make(self.challenge(conn)))
                self.assertEqual(resp.status, 401)
                # Every refusal comes with a fresh challenge to try again.
                self.assertTrue(resp.getheader("WWW-Authenticate").startswith("Digest "))
                self.assertIn("credentials INVALID: " + reason, sim.wait_for_line(reason))
        sim.stop()
        self.assertFalse([l for l in sim.lines() if "horn sounded ->" in l])

    def test_nonce_count_must_rise(self):
        sim, conn = self.start()
        ch = self.challenge(conn)
        results = []
        for nc in (1, 1, 2, 2, 1, 5):
            auth = digest_authorization(ch, USER, PASSWORD, "GET", "/horn", nc=nc,
                                        cnonce=f"{nc:016x}")
            results.append(self.get(conn, "/horn", auth).status)
        self.assertEqual(results, [200, 401, 200, 401, 401, 200])
        sim.wait_for_line("nonce count replayed", count=3)
        sim.wait_for_line("horn sounded", count=3)
        self.assertEqual(sum("nonce count replayed" in l for l in sim.lines()), 3)

    def test_without_qop_a_nonce_serves_once(self):
        sim, conn = self.start("--qop", "none")
        auth = digest_authorization(self.challenge(conn), USER, PASSWORD, "GET", "/horn")
        self.assertEqual(self.get(conn, "/horn", auth).status, 200)
        self.assertEqual(self.get(conn, "/horn", auth).status, 401)
        sim.wait_for_line("nonce replayed")

    def test_keep_alive_serves_several_requests_on_one_connection(self):
        sim, conn = self.start()
        ch = self.challenge(conn)
        sock = conn.sock
        for nc in range(1, 4):
            auth = digest_authorization(ch, USER, PASSWORD, "GET", "/horn", nc=nc)
            self.assertEqual(self.get(conn, "/horn", auth).status, 200)
        self.assertIs(conn.sock, sock, "the connection was not kept open")
        sim.wait_for_line("horn sounded", count=3)

    def test_failure_modes(self):
        for mode, status in (("500", 500), ("wrong-password", 401), ("slow", 200)):
            with self.subTest(mode):
                sim, conn = self.start("--fail", mode, "--slow-ms", "400")
                auth = digest_authorization(self.challenge(conn), USER, PASSWORD, "GET", "/horn")
                started = time.monotonic()
                self.assertEqual(self.get(conn, "/horn", auth).status, status)
                if mode == "slow":
                    self.assertGreaterEqual(time.monotonic() - started, 0.4)
                    sim.wait_for_line("horn sounded")
                else:
                    sim.wait_for_line(f"--fail {mode}")

    def test_a_silent_or_broken_client_does_not_hold_the_horn(self):
        sim, conn = self.start("--read-timeout-ms", "300")
        with socket.create_connection(("127.0.0.1", sim.port), timeout=10) as silent:
            silent.sendall(b"GET /horn HTTP/1.1\r\nHost: x\r\n")  # never finished
            # Another client is served meanwhile.
            self.assertEqual(self.get(conn).status, 401)
            self.assertEqual(silent.recv(100), b"", "the stalled connection was not closed")
        sim.wait_for_line("request incomplete after 300 ms")
        with socket.create_connection(("127.0.0.1", sim.port), timeout=10) as broken:
            broken.sendall(b"NONSENSE\r\n\r\n")
            self.assertTrue(broken.recv(100).startswith(b"HTTP/1.1 400 "))
        with socket.create_connection(("127.0.0.1", sim.port), timeout=10) as huge:
            try:
                huge.sendall(b"GET /" + b"a" * 40000 + b" HTTP/1.1\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.assertTrue(huge.recv(100).startswith(b"HTTP/1.1 431 "))

    def test_stops_promptly_on_sigterm_with_a_connection_open(self):
        sim = HornSim("--read-timeout-ms", "60000", "--fail", "slow", "--slow-ms", "60000")
        with socket.create_connection(("127.0.0.1", sim.port), timeout=10):
            started = time.monotonic()
            self.assertEqual(sim.stop(), 0)
            self.assertLess(time.monotonic() - started, 5)
        self.assertIn("stopped; requests: 0", sim.lines()[-1])

    def test_bad_options_are_refused(self):
        import subprocess
        for args in (["--algorithm", "MD5-sess"], ["--qop", "auth-conf"], ["--port", "70000"],
                     ["--fail", "sometimes"], ["--bogus"]):
            with self.subTest(args=args):
                done = subprocess.run([sim_path(), *args], capture_output=True, timeout=10)
                self.assertEqual(done.returncode, 2)
                self.assertIn(b"usage:", done.stderr)


if __name__ == "__main__":
    unittest.main()
