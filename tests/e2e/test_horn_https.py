"""One HTTPS exchange over HTTP/2 with a device whose certificate comes from a
certificate authority made for the test."""
import os
import shutil
import socket
import ssl
import subprocess
import tempfile
import time
import unittest

from kolvo_e2e import (free_port, KolvoRun, horn_entries, is_clock_line, schedule_config,
                       upcoming_seconds, wait_entries)


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)


def make_certificates(folder):
    """ca.pem, and server.pem/server.key for localhost and 127.0.0.1 signed by it."""
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Kolvo Test CA", cwd=folder)
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost", cwd=folder)
    with open(os.path.join(folder, "ext.cnf"), "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "ext.cnf",
            cwd=folder)


def needs_test_authority(test):
    """Skips `test` (a method or a class) where the test authority cannot be
    made or handed over to the program."""
    test = unittest.skipIf(os.environ.get("KOLVO_RUNNER"),
                           "the test authority is handed over through SSL_CERT_FILE, which only "
                           "the native build reads")(test)
    return unittest.skipIf(shutil.which("openssl") is None, "needs openssl")(test)


def test_authority_server(folder):
    """make_certificates in `folder`, and a server-side TLS context holding its
    server certificate (for ScriptedDevice's `tls`)."""
    make_certificates(folder)
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    return tls


@unittest.skipIf(shutil.which("nghttpd") is None, "needs nghttpd")
@needs_test_authority
class Https(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="kolvo-tls-")
        folder = cls.tmp.name
        make_certificates(folder)
        docs = os.path.join(folder, "docs")
        os.mkdir(docs)
        with open(os.path.join(docs, "horn"), "w") as f:
            f.write("sounded\n")
        cls.port = free_port()
        cls.log = open(os.path.join(folder, "nghttpd.log"), "wb")
        cls.server = subprocess.Popen(
            ["nghttpd", "-v", "-a", "127.0.0.1", "-d", docs, str(cls.port),
             os.path.join(folder, "server.key"), os.path.join(folder, "server.pem")],
            stdout=cls.log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
            start_new_session=True)
        deadline = time.monotonic() + 15
        while True:
            try:
                socket.create_connection(("127.0.0.1", cls.port), timeout=1).close()
                break
            except OSError:
                if time.monotonic() > deadline or cls.server.poll() is not None:
                    cls.tearDownClass()
                    raise AssertionError("nghttpd did not start")
                time.sleep(0.05)

    @classmethod
    def tearDownClass(cls):
        if cls.server.poll() is None:
            cls.server.terminate()
            try:
                cls.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                cls.server.kill()
                cls.server.wait()
        cls.log.close()
        cls.tmp.cleanup()

    def server_log(self):
        with open(os.path.join(self.tmp.name, "nghttpd.log"), "rb") as f:
            return f.read().decode("utf-8", "replace")

    def test_http2_exchange_with_the_test_authority(self):
        secs = upcoming_seconds(1)
        url = f"https://localhost:{self.port}/horn"
        env = {"SSL_CERT_FILE": os.path.join(self.tmp.name, "ca.pem")}
        with KolvoRun(schedule_config(url, secs), env=env) as run:
            entry = wait_entries(run, lambda e: e.level in ("INFO", "ERROR")
                                 and e.message != "Config loaded"
                                 and not e.message.startswith("Kolvo system activated")
                                 and not is_clock_line(e),
                                 timeout=30)[0]
            self.assertEqual(entry.level, "INFO", entry)
            self.assertEqual(entry.message, "Sending HTTP request to " + url)
            self.assertEqual(entry.arguments[2], "Status Code: 200 OK")
        log = self.server_log()
        self.assertIn(":path: /horn", log)
        self.assertIn("accept-encoding: gzip", log)
        self.assertIn(":authority: localhost:" + str(self.port), log)

    def test_unknown_authority_is_refused_before_any_request(self):
        before = self.server_log().count(":path: /refused")
        secs = upcoming_seconds(1)
        url = f"https://localhost:{self.port}/refused"
        folder = tempfile.mkdtemp(prefix="kolvo-noca-")
        try:
            # An authority file that holds some other authority only.
            openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", "other.key", "-out", "other.pem", "-days", "2",
                    "-subj", "/CN=Someone Else", cwd=folder)
            env = {"SSL_CERT_FILE": os.path.join(folder, "other.pem"), "SSL_CERT_DIR": folder}
            with KolvoRun(schedule_config(url, secs), env=env) as run:
                wait_entries(run, lambda e: e.level == "ERROR", timeout=30)
                entries = horn_entries(run.output())
                self.assertEqual(len(entries), 1)
                self.assertTrue(entries[0].message.startswith(f'Get "{url}": '))
        finally:
            shutil.rmtree(folder)
        self.assertEqual(self.server_log().count(":path: /refused"), before)


if __name__ == "__main__":
    unittest.main()
