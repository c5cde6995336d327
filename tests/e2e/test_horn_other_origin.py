"""The horn's credentials stay with the horn: a redirect to another address (host,
port or scheme) goes out without credentials, its Digest challenge is not
answered, and the Referer it gets names the horn's origin alone."""
import os
import socket
import tempfile
import unittest

from digest_reference import cnonce_of, expected_authorization
from kolvo_e2e import KolvoRun, horn_entries, schedule_config, upcoming_seconds, wait_entries
from scripted_device import ScriptedDevice, answer, header_names, header_value
from test_horn_https import needs_test_authority, test_authority_server

CHALLENGE = 'Digest realm="horn", nonce="abc123", qop="auth", opaque="op"'
# The old form without cnonce over a nonce the other host chose: what an
# attacker needs to recover the password offline.
ATTACKER_CHALLENGE = 'Digest realm="r", nonce="attacker-fixed"'


def msg(entry):
    return entry.message.rstrip(" ")


def target(request: bytes) -> str:
    return request.split(b" ", 2)[1].decode("latin-1")


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6) as s:
            s.bind(("::1", 0))
        return True
    except OSError:
        return False


def horn_redirecting_to(location):
    """A horn that asks for Digest credentials and answers the authenticated
    request with a redirect to `location`."""
    def step(_index, request):
        if header_value(request, "Authorization") is None:
            return answer("401 Unauthorized", [("WWW-Authenticate", CHALLENGE)], b"denied")
        return answer("302 Found", [("Location", location)], b"moved")
    return step


def attacker(host):
    return ScriptedDevice([answer("401 Unauthorized", [("WWW-Authenticate", ATTACKER_CHALLENGE)],
                                  b"who are you")], host=host)


class OtherOrigin(unittest.TestCase):
    def check_hop_goes_out_bare(self, other_host):
        with attacker(other_host) as other, \
                ScriptedDevice([horn_redirecting_to(other.url + "/steal")]) as horn:
            secs = upcoming_seconds(1)
            url = horn.url + "/horn?key=s3cret"
            with KolvoRun(schedule_config(url, secs, password="hunter2")) as run:
                entry = wait_entries(run, lambda e: msg(e).startswith("HTTP request failed"))[0]
                # The horn: bare, then authenticated with the password.
                self.assertEqual([target(r) for r in horn.requests],
                                 ["/horn?key=s3cret", "/horn?key=s3cret"])
                self.assertEqual(header_value(horn.requests[1], "Authorization"),
                                 expected_authorization(
                                     {"realm": "horn", "nonce": "abc123", "qop": "auth",
                                      "opaque": "op"}, "admin", "hunter2", "/horn?key=s3cret",
                                     1, cnonce_of(horn.requests[1])))
                # The other address: one request, without credentials; its 401 is
                # the final answer.
                self.assertEqual(len(other.requests), 1, other.requests)
                hop = other.requests[0]
                self.assertEqual(target(hop), "/steal")
                self.assertEqual(header_names(hop),
                                 ["Host", "User-Agent", "Referer", "Accept-Encoding"])
                self.assertEqual(header_value(hop, "Referer"), horn.url + "/")
                self.assertNotIn(b"s3cret", hop)
                self.assertEqual(msg(entry), "HTTP request failed: 401 Unauthorized")
                got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                self.assertEqual(got, [("ERROR", "HTTP request failed: 401 Unauthorized")])
                self.assertNotIn(b"hunter2", run.output())

    def test_hop_to_another_loopback_address(self):
        self.check_hop_goes_out_bare("127.0.0.2")

    @unittest.skipUnless(ipv6_loopback(), "no IPv6 loopback")
    def test_hop_to_the_ipv6_loopback(self):
        self.check_hop_goes_out_bare("::1")

    def test_hop_to_another_port_of_the_same_host(self):
        self.check_hop_goes_out_bare("127.0.0.1")

    def test_hop_within_the_horns_origin_is_authorized_at_once(self):
        # The same origin written another way (the scheme in capitals): the hop
        # carries credentials at once, with nc=00000002.
        def step(_index, request):
            if header_value(request, "Authorization") is None:
                return answer("401 Unauthorized", [("WWW-Authenticate", CHALLENGE)])
            if target(request) == "/start?key=s3cret":
                return answer("302 Found",
                              [("Location", f"HTTP://127.0.0.1:{horn.port}/next")])
            return answer("200 OK")

        with ScriptedDevice([step]) as horn:
            secs = upcoming_seconds(1)
            url = horn.url + "/start?key=s3cret"
            with KolvoRun(schedule_config(url, secs)) as run:
                wait_entries(run, lambda e: msg(e).startswith("Sending HTTP request to"))
                self.assertEqual([target(r) for r in horn.requests],
                                 ["/start?key=s3cret", "/start?key=s3cret", "/next"])
                hop = horn.requests[2]
                self.assertIn("nc=00000002", header_value(hop, "Authorization"))
                self.assertEqual(header_value(hop, "Referer"), url)

    @needs_test_authority
    def test_hop_from_https_down_to_http_on_the_same_host_and_port(self):
        # One port serving both: the horn over TLS, and in plain text what
        # asks for the horn's credentials once the connection is no longer private.
        with tempfile.TemporaryDirectory(prefix="kolvo-tls-") as folder:
            tls = test_authority_server(folder)
            tls.set_alpn_protocols(["http/1.1"])

            def step(_index, request):
                if header_value(request, "Authorization") is None:
                    return answer("401 Unauthorized", [("WWW-Authenticate", CHALLENGE)])
                if target(request) == "/horn":
                    return answer("302 Found", [("Location", device.url + "/steal")])
                return answer("200 OK")

            with ScriptedDevice([step], tls=tls) as device:
                secs = upcoming_seconds(1)
                env = {"SSL_CERT_FILE": os.path.join(folder, "ca.pem")}
                with KolvoRun(schedule_config(device.https_url + "/horn", secs),
                              env=env) as run:
                    wait_entries(run, lambda e: msg(e).startswith("HTTP request failed"))
                    self.assertEqual([target(r) for r in device.requests],
                                     ["/horn", "/horn", "/steal"])
                    hop = device.requests[2]
                    self.assertEqual(header_names(hop), ["Host", "User-Agent", "Accept-Encoding"])
                    got = [(e.level, msg(e)) for e in horn_entries(run.output())]
                    self.assertEqual(got, [("ERROR", "HTTP request failed: 401 Unauthorized")])


if __name__ == "__main__":
    unittest.main()
