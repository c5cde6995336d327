"""Running the built program as a user would: in a folder of its own, output to a file."""
import os
import re
import shlex
import signal
import subprocess
import tempfile
import time

ANSI = re.compile(rb"\x1b\[[0-9;?]*m")


def kolvo_command():
    """The program to run; KOLVO_RUNNER (e.g. "wine") is put in front when set."""
    exe = os.environ["KOLVO_EXE"]
    runner = shlex.split(os.environ.get("KOLVO_RUNNER", ""))
    return runner + [exe]


def strip_ansi(data: bytes) -> bytes:
    return ANSI.sub(b"", data)


class KolvoRun:
    """Starts the program in a fresh folder with an optional config.yaml and
    stops it (only the process this started) when done."""

    def __init__(self, config_text=None, env=None, config_bytes=None):
        self.dir = tempfile.TemporaryDirectory(prefix="kolvo-e2e-")
        if config_bytes is None and config_text is not None:
            config_bytes = config_text.encode("utf-8")
        if config_bytes is not None:
            with open(os.path.join(self.dir.name, "config.yaml"), "wb") as f:
                f.write(config_bytes)
        self.out_path = os.path.join(self.dir.name, "stdout.txt")
        full_env = dict(os.environ)
        for k in ("NO_COLOR", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
                  "NO_PROXY", "no_proxy", "COLORTERM", "FORCE_COLOR"):
            full_env.pop(k, None)
        full_env.update(env or {})
        self.out = open(self.out_path, "wb")
        self.proc = subprocess.Popen(kolvo_command(), cwd=self.dir.name, stdout=self.out,
                                     stderr=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                     env=full_env, start_new_session=True)

    def output(self) -> bytes:
        with open(self.out_path, "rb") as f:
            return f.read()

    def wait_for(self, needle: bytes, timeout: float, plain=True) -> bytes:
        """Waits until the output (colour stripped when plain) holds needle."""
        deadline = time.monotonic() + timeout
        while True:
            data = self.output()
            if needle in (strip_ansi(data) if plain else data):
                return data
            if time.monotonic() > deadline:
                raise AssertionError(f"{needle!r} not seen within {timeout}s; output:\n"
                                     + strip_ansi(data).decode("utf-8", "replace"))
            if self.proc.poll() is not None:
                raise AssertionError(f"program exited with {self.proc.returncode}; output:\n"
                                     + strip_ansi(data).decode("utf-8", "replace"))
            time.sleep(0.05)

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.out.close()
        if self.proc.stderr:
            self.proc.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        self.dir.cleanup()
