"""No password shows on the console, however the horn's address or the proxy
variable is written: in the "Config loaded" line, in every error line."""
import contextlib
import unittest

from kolvo_e2e import KolvoRun, horn_entries, is_start_up_check, schedule_config, strip_ansi, upcoming_seconds, \
    wait_entries

WAIT = 40.0


def msg(entry):
    return entry.message.rstrip(" ")


class PasswordNeverShown(unittest.TestCase):
    def check(self, cases, secret):
        """cases: (config text, environment, check of the first horn line)."""
        with contextlib.ExitStack() as stack:
            runs = [stack.enter_context(KolvoRun(config, env=env)) for config, env, _ in cases]
            for (_, env, check), run in zip(cases, runs):
                with self.subTest(env=env):
                    wait_entries(run, lambda e: e.level == "ERROR" and not e.arguments and not is_start_up_check(e),
                                 timeout=WAIT)
                    first = horn_entries(run.output())[0]
                    self.assertEqual(first.level, "ERROR")
                    check(msg(first))
                    self.assertNotIn(secret, strip_ansi(run.output()))

    def test_password_that_cuts_the_address_short_or_lacks_its_slashes(self):
        secs = upcoming_seconds(1)
        horn = "127.0.0.1:9/horn"
        cases = [
            ("http://admin:se#cret3@" + horn,
             'parse "http://admin:***@127.0.0.1:9/horn": invalid password in URL '
             '(write "#", "/" and "?" in it as %23, %2F and %3F)'),
            ("http://admin:se/cret3@" + horn,
             'parse "http://admin:***@127.0.0.1:9/horn": invalid password in URL '
             '(write "#", "/" and "?" in it as %23, %2F and %3F)'),
            ("http:admin:secret3@" + horn,
             'Get "http:admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http:/admin:secret3@" + horn,
             'Get "http:/admin:***@127.0.0.1:9/horn": no host in request URL'),
            # An empty host: the address does not parse, for masking.
            ("http:///admin:secret3@" + horn,
             'Get "http:///admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("https:///admin:secret3@" + horn,
             'Get "https:///admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http:////admin:secret3@" + horn,
             'Get "http:////admin:***@127.0.0.1:9/horn": no host in request URL'),
            ("http://@/admin:secret3@" + horn,
             'Get "http://@/admin:***@127.0.0.1:9/horn": no host in request URL'),
            # A host no host can be: the address does not parse, for masking.
            ("http://a^b/admin:secret3@" + horn,
             'parse "http://a^b/admin:***@127.0.0.1:9/horn": invalid character "^" in host name'),
            ("http://%zz/admin:secret3@" + horn,
             'parse "http://%zz/admin:***@127.0.0.1:9/horn": invalid URL escape "%zz"'),
            ("http://{x}/admin:secret3@" + horn,
             'parse "http://{x}/admin:***@127.0.0.1:9/horn": invalid character "{" in host name'),
        ]
        self.check([(schedule_config(url, secs), {}, lambda got, line=line:
                     self.assertEqual(got, line)) for url, line in cases], b"cret3")

    def test_advice_for_an_address_cut_at_a_comment_never_quotes_what_may_be_a_password(self):
        secs = upcoming_seconds(1)
        config = schedule_config("http://127.0.0.1:9/horn", secs).replace(
            'url: "http://127.0.0.1:9/horn"', "url: http://admin:1234 #5678@127.0.0.1/horn")
        with KolvoRun(config) as run:
            found = wait_entries(run, lambda e: e.message.startswith("Horn address is cut"),
                                 timeout=WAIT)
            output = run.output()
        self.assertIn('Write: url: "http://admin:***@127.0.0.1/horn" with the whole password '
                      'in place of ***', found[0].arguments)
        self.assertNotIn(b"5678", strip_ansi(output))

    def test_proxy_variable_of_any_form(self):
        secs = upcoming_seconds(1)
        url = "http://horn.test/horn"
        config = schedule_config(url, secs)
        # The HTTP library's own words about the proxy, with the password hidden.
        proxies = [
            ("ftp://puser:ppass1@127.0.0.1:18020", "'ftp://puser:***@127.0.0.1:18020'"),
            ("unknown://puser:ppass1@127.0.0.1:18020", "'unknown://puser:***@127.0.0.1:18020'"),
            ("http://puser:pp ass1@127.0.0.1:18020", "'http://puser:***@127.0.0.1:18020'"),
            ("http://puser:ppass1@127.0.0.1:99999", "'http://puser:***@127.0.0.1:99999'"),
        ]

        def check(shown):
            def checked(got):
                self.assertTrue(got.startswith(f'Get "{url}": '), got)
                self.assertIn(shown, got)
            return checked

        self.check([(config, {"HTTP_PROXY": proxy}, check(shown)) for proxy, shown in proxies],
                   b"ass1")


if __name__ == "__main__":
    unittest.main()
