"""The horn request against a real Digest-protected web server: Apache httpd run
as a process of the test's own, on a loopback port, from a configuration made
in a temporary folder."""
import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from digest_reference import digest_hash
from kolvo_e2e import free_port, KolvoRun, horn_entries, schedule_config, start_lead, strip_ansi, \
    upcoming_seconds

MODULES = "/usr/lib/apache2/modules"
REALM = "horn"
WAIT = 30.0


def apache_binary():
    found = shutil.which("apache2")
    if found:
        return found
    return "/usr/sbin/apache2" if os.access("/usr/sbin/apache2", os.X_OK) else None


def worker_account():
    """Started as root, the server hands its requests to an unprivileged account."""
    if os.geteuid() != 0:
        return None
    for user, group in (("www-data", "www-data"), ("nobody", "nogroup")):
        try:
            pwd.getpwnam(user)
            return user, group
        except KeyError:
            continue
    return None


CONFIG = """\
ServerRoot "{root}"
ServerName 127.0.0.1
Listen 127.0.0.1:{port}
PidFile "{root}/httpd.pid"
ErrorLog "{root}/error.log"
LogLevel info
DefaultRuntimeDir "{root}"
{account}
LoadModule mpm_event_module {modules}/mod_mpm_event.so
LoadModule authn_core_module {modules}/mod_authn_core.so
LoadModule authn_file_module {modules}/mod_authn_file.so
LoadModule authz_core_module {modules}/mod_authz_core.so
LoadModule authz_user_module {modules}/mod_authz_user.so
LoadModule auth_digest_module {modules}/mod_auth_digest.so
LoadModule asis_module {modules}/mod_asis.so
StartServers 1
LogFormat "%m %U%q %>s \\"%{{Authorization}}i\\"" horn
CustomLog "{root}/access.log" horn
DocumentRoot "{root}/docs"
<Location "/">
  AuthType Digest
  AuthName "{realm}"
  AuthDigestProvider file
  AuthDigestAlgorithm MD5
  AuthUserFile "{root}/users"
  Require valid-user
</Location>
<Location "/old">
  SetHandler send-as-is
</Location>
"""


def kolvo_user_line(user, password):
    return f"{user}:{REALM}:{digest_hash('MD5', f'{user}:{REALM}:{password}')}\n"


@unittest.skipIf(apache_binary() is None,
                 "Apache httpd (Debian's apache2 package) is not installed")
@unittest.skipIf(not os.path.exists(os.path.join(MODULES, "mod_auth_digest.so")),
                 "Apache's mod_auth_digest is not installed")
class ApacheDigest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="kolvo-apache-")
        root = cls.root = cls.tmp.name
        # The server's workers run as another account: they must read the files.
        os.chmod(root, 0o755)
        docs = os.path.join(root, "docs")
        os.mkdir(docs)
        with open(os.path.join(docs, "horn"), "w") as f:
            f.write("sounded\n")
        with open(os.path.join(docs, "moved"), "w") as f:
            f.write("sounded after a move\n")
        with open(os.path.join(root, "users"), "w") as f:
            f.write(kolvo_user_line("admin", "secret"))
        cls.server = None
        for _ in range(3):
            cls.port = free_port()
            # A redirect answer served as is, after the credentials are checked.
            with open(os.path.join(docs, "old"), "w") as f:
                f.write(f"Status: 302 Found\nLocation: http://127.0.0.1:{cls.port}/moved\n"
                        "Content-Type: text/plain\n\nmoved\n")
            if cls._start():
                break
        if cls.server is None:
            cls.tmp.cleanup()
            raise AssertionError("Apache did not start; error log:\n" + cls._error_log())

    @classmethod
    def _start(cls):
        account = worker_account()
        conf = os.path.join(cls.root, "httpd.conf")
        with open(conf, "w") as f:
            f.write(CONFIG.format(root=cls.root, port=cls.port, modules=MODULES, realm=REALM,
                                  account=f"User {account[0]}\nGroup {account[1]}"
                                  if account else ""))
        for name in ("httpd.pid", "access.log"):
            try:
                os.remove(os.path.join(cls.root, name))
            except FileNotFoundError:
                pass
        env = dict(os.environ, APACHE_RUN_DIR=cls.root, APACHE_LOCK_DIR=cls.root,
                   APACHE_PID_FILE=os.path.join(cls.root, "httpd.pid"),
                   APACHE_LOG_DIR=cls.root)
        with open(os.path.join(cls.root, "stderr.log"), "wb") as stderr:
            proc = subprocess.Popen([apache_binary(), "-f", conf, "-DFOREGROUND"],
                                    cwd=cls.root, env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=stderr,
                                    start_new_session=True)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if proc.poll() is not None:
                return False
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=1).close()
                cls.server = proc
                return True
            except OSError:
                time.sleep(0.1)
        cls._stop_process(proc)
        return False

    @staticmethod
    def _stop_process(proc):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                # Its own group, made for it at start: the workers go with it.
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    @classmethod
    def _error_log(cls):
        text = ""
        for name in ("stderr.log", "error.log"):
            try:
                with open(os.path.join(cls.root, name), encoding="utf-8", errors="replace") as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    @classmethod
    def tearDownClass(cls):
        cls._stop_process(cls.server)
        cls.tmp.cleanup()

    def access_log(self, target, count):
        """The access log's entries (method, target, status, Authorization) for the
        request target `target`, once there are `count` of them (entries are written
        when an answer has gone out, so they may trail the program's log line)."""
        pattern = re.compile(r'^(\S+) (\S+) (\d{3}) "(.*)"$')
        deadline = time.monotonic() + 10
        while True:
            try:
                with open(os.path.join(self.root, "access.log"), encoding="utf-8") as f:
                    lines = f.read().splitlines()
            except FileNotFoundError:
                lines = []
            entries = [m.groups() for m in map(pattern.match, lines)
                       if m and m.group(2) == target]
            if len(entries) >= count or time.monotonic() > deadline:
                return entries
            time.sleep(0.05)

    def horn_lines(self, run, count):
        deadline = time.monotonic() + WAIT
        while True:
            entries = horn_entries(run.output())
            if len(entries) >= count:
                return [(e.level, e.message.rstrip(" "), e.arguments) for e in entries]
            if time.monotonic() > deadline or run.proc.poll() is not None:
                raise AssertionError(f"{count} horn lines expected; output:\n"
                                     + strip_ansi(run.output()).decode("utf-8", "replace")
                                     + "\nserver error log:\n" + self._error_log())
            time.sleep(0.05)

    def test_right_and_wrong_passwords_and_a_redirect(self):
        base = f"http://127.0.0.1:{self.port}"
        # Each case its own program, its own document, all at the same time.
        # Two seconds three apart: a first exchange slowed past its second (three
        # programs at once, under Wine) must not swallow the next configured one.
        secs = upcoming_seconds(4, lead=start_lead() + 1.0)[::3]
        runs = {
            "right": KolvoRun(schedule_config(base + "/horn", secs, "admin", "secret")),
            "wrong": KolvoRun(schedule_config(base + "/horn?wrong", secs[:1], "admin", "nope")),
            "moved": KolvoRun(schedule_config(base + "/old", secs[:1], "admin", "secret")),
        }
        try:
            with self.subTest("right password, two seconds"):
                got = self.horn_lines(runs["right"], 2)
                self.assertEqual(got, [
                    ("INFO", f"Sending HTTP request to {base}/horn",
                     ["Reason: Config File", f"Time: {hms}", "Status Code: 200 OK"])
                    for _, hms, _ in secs])
                mine = self.access_log("/horn", 4)
                self.assertEqual([(e[0], e[2]) for e in mine], [("GET", "401"), ("GET", "200")] * 2)
                self.assertEqual([e[3] for e in mine[0::2]], ["-", "-"])
                cnonces = set()
                for e in mine[1::2]:
                    self.assertRegex(e[3], r'^Digest username=\\"admin\\", realm=\\"horn\\", '
                                           r'nonce=\\"[^"\\]+\\", uri=\\"/horn\\", algorithm=MD5, '
                                           r'cnonce=\\"[0-9a-f]{16}\\", (opaque=\\"[^"\\]*\\", )?'
                                           r'qop=auth, nc=00000001, response=\\"[0-9a-f]{32}\\"$')
                    cnonces.add(re.search(r'cnonce=\\"([0-9a-f]+)', e[3]).group(1))
                self.assertEqual(len(cnonces), 2)

            with self.subTest("wrong password"):
                got = self.horn_lines(runs["wrong"], 1)
                self.assertEqual(got, [("ERROR", "HTTP request failed: 401 Unauthorized", [])])
                mine = self.access_log("/horn?wrong", 2)
                self.assertEqual([e[2] for e in mine], ["401", "401"])

            with self.subTest("redirect to another document on the same server"):
                got = self.horn_lines(runs["moved"], 1)
                self.assertEqual(got, [
                    ("INFO", f"Sending HTTP request to {base}/old",
                     ["Reason: Config File", f"Time: {secs[0][1]}", "Status Code: 200 OK"])])
                old = self.access_log("/old", 2)
                moved = self.access_log("/moved", 1)
                self.assertEqual([e[2] for e in old], ["401", "302"])
                # The hop carries credentials at once: no 401 round for it.
                self.assertEqual([e[2] for e in moved], ["200"])
                self.assertIn("nc=00000002", moved[0][3])
                self.assertIn('uri=\\"/moved\\"', moved[0][3])
        finally:
            for run in runs.values():
                run.__exit__(None, None, None)


if __name__ == "__main__":
    unittest.main()
