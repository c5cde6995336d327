"""The demo horn (kolvo-horn-sim) for end-to-end tests: start it on a free
loopback port, read its request lines, stop it (only the process started here)."""
import os
import signal
import subprocess
import threading
import time

from digest_reference import expected_authorization


def sim_path():
    """The demo horn: KOLVO_HORN_SIM when set (a Linux build serving the Windows
    tests), else the one built beside the program."""
    return os.environ.get("KOLVO_HORN_SIM") or os.path.join(os.environ["KOLVO_BUILD_DIR"],
                                                            "kolvo-horn-sim")


class HornSim:
    def __init__(self, *args):
        self.proc = subprocess.Popen([sim_path(), "--port", "0", *args],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        first = self.proc.stdout.readline()
        if not first.strip().isdigit():
            self.proc.kill()
            self.proc.wait()
            raise AssertionError(f"no port line from the horn: {first!r} "
                                 f"{self.proc.stderr.read()!r}")
        self.port = int(first)
        self.url = f"http://127.0.0.1:{self.port}"
        self._lines = []
        self._cond = threading.Condition()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self._cond:
                self._lines.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._cond.notify_all()

    def lines(self):
        with self._cond:
            return list(self._lines)

    def wait_for_line(self, needle, timeout=10.0, count=1):
        """The count-th line holding needle, waiting for the reader to get that far."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = [line for line in self._lines if needle in line]
                if len(found) >= count:
                    return found[count - 1]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"{needle!r} x{count} not in the horn's lines: "
                                         f"{self._lines}")
                self._cond.wait(left)

    def stop(self, timeout=10.0):
        """SIGTERM, then the exit status; fails when it hangs or ends badly."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError("the horn did not stop on SIGTERM")
        self._reader.join(timeout=5)
        if not self.proc.stdout.closed:
            self.proc.stdout.close()
            errors = self.proc.stderr.read()
            self.proc.stderr.close()
            # A sanitizer report or a crash shows here as a failing status.
            if self.proc.returncode != 0:
                raise AssertionError(f"the horn exited with {self.proc.returncode}: "
                                     + errors.decode("utf-8", "replace"))
        return self.proc.returncode

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def parse_challenge(value):
    """Parameters of a 'Digest ...' WWW-Authenticate value (the horn's own simple form)."""
    assert value.startswith("Digest "), value
    params = {}
    rest = value[len("Digest "):]
    while rest:
        rest = rest.lstrip(", ")
        if not rest:
            break
        name, _, rest = rest.partition("=")
        if rest.startswith('"'):
            end = rest.index('"', 1)
            params[name.strip()] = rest[1:end]
            rest = rest[end + 1:]
        else:
            token, _, rest = rest.partition(",")
            params[name.strip()] = token.strip()
    return params


def digest_authorization(challenge, user, password, method, uri, nc=1, cnonce="0a1b2c3d4e5f6789"):
    """An Authorization value computed from a parsed challenge, the way a client would."""
    params = {"realm": challenge["realm"], "nonce": challenge["nonce"],
              "algorithm": challenge.get("algorithm", "MD5"), "qop": challenge.get("qop"),
              "opaque": challenge.get("opaque"), "userhash": challenge.get("userhash") == "true"}
    return expected_authorization(params, user, password, uri, nc, cnonce, method)
