"""Running the built program as a user would: in a folder of its own, output to a file."""
import os
import re
import shlex
import signal
import socket
import subprocess
import tempfile
import threading
import time

ANSI = re.compile(rb"\x1b\[[0-9;?]*m")


def smoke(test_method):
    """Marks the test a smoke run of its file keeps (run_e2e.py)."""
    test_method.kolvo_smoke = True
    return test_method


def kolvo_command():
    """The program to run; KOLVO_RUNNER (e.g. "wine") is put in front when set."""
    exe = os.environ["KOLVO_EXE"]
    runner = shlex.split(os.environ.get("KOLVO_RUNNER", ""))
    return runner + [exe]


def version_line():
    """The start-up screen's version line, "v" and the build's version."""
    return "v" + os.environ["KOLVO_VERSION"]


def check_command():
    """The check program (kolvo-check), with KOLVO_RUNNER in front like the program."""
    runner = shlex.split(os.environ.get("KOLVO_RUNNER", ""))
    return runner + [os.environ["KOLVO_CHECK_EXE"]]


def clean_environment(extra=None):
    """The test process's environment without the variables that change what the
    program shows or where it connects."""
    env = dict(os.environ)
    for k in ("NO_COLOR", "HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy",
              "NO_PROXY", "no_proxy", "COLORTERM", "FORCE_COLOR"):
        env.pop(k, None)
    env.update(extra or {})
    return env


def free_port():
    """A loopback port nothing listens on (closed right after it was bound)."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def strip_ansi(data: bytes) -> bytes:
    return ANSI.sub(b"", data)


class KolvoRun:
    """Starts the program in a fresh folder with an optional config.yaml and
    stops it (only the process this started) when done. With `stdout` (a file
    descriptor: a terminal, a pipe) the output goes there instead of to the
    file that output() reads. `prefix` goes in front of the command (a wrapper
    that prepares the process's surroundings and then runs it)."""

    def __init__(self, config_text=None, env=None, config_bytes=None, args=(), stdout=None,
                 prefix=(), folder=None):
        """With `folder` the program runs there (config.yaml as that folder holds it)
        and leaves the folder in place; its output file gets a name of its own."""
        self.dir = None if folder else tempfile.TemporaryDirectory(prefix="kolvo-e2e-")
        self.folder = folder or self.dir.name
        if config_bytes is None and config_text is not None:
            config_bytes = config_text.encode("utf-8")
        if config_bytes is not None:
            with open(os.path.join(self.folder, "config.yaml"), "wb") as f:
                f.write(config_bytes)
        fd, self.out_path = tempfile.mkstemp(prefix="stdout-", suffix=".txt",
                                             dir=os.path.realpath(self.folder))
        os.close(fd)
        full_env = clean_environment(env)
        self.out = open(self.out_path, "wb")
        self.proc = subprocess.Popen(list(prefix) + kolvo_command() + list(args),
                                     cwd=self.folder,
                                     stdout=self.out if stdout is None else stdout,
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
                raise AssertionError(self.exit_report())
            time.sleep(0.05)

    def exit_report(self) -> str:
        """What an ended program left: its exit status, output and standard
        error (where an emulator says why the program never started)."""
        errors = b""
        if self.proc.stderr and not self.proc.stderr.closed:
            # What is there now: a process the program left behind (Wine's
            # services) may hold the pipe open, so no waiting for its end.
            fd = self.proc.stderr.fileno()
            os.set_blocking(fd, False)
            try:
                while chunk := os.read(fd, 65536):
                    errors += chunk
            except BlockingIOError:
                pass
        return (f"program exited with {self.proc.returncode}; output:\n"
                + strip_ansi(self.output()).decode("utf-8", "replace")
                + "\nstandard error:\n" + errors.decode("utf-8", "replace"))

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
        if self.dir:
            self.dir.cleanup()


class FdReader:
    """Reads a file descriptor (a terminal's master side, a pipe's reading end)
    on a thread of its own from start() on, keeping every byte."""

    def __init__(self, fd):
        self.fd = fd
        self._data = bytearray()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def _read(self):
        while True:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # a terminal whose other side closed
                return
            if not chunk:
                return
            with self._lock:
                self._data += chunk

    def data(self) -> bytes:
        with self._lock:
            return bytes(self._data)

    def wait_for(self, predicate, timeout: float) -> bytes:
        """Waits until predicate(bytes read so far) holds; returns the bytes."""
        deadline = time.monotonic() + timeout
        while True:
            data = self.data()
            if predicate(data):
                return data
            if time.monotonic() > deadline:
                raise AssertionError(f"not seen within {timeout}s; read so far:\n"
                                     + strip_ansi(data).decode("utf-8", "replace"))
            time.sleep(0.05)


# --- Schedules and log lines -------------------------------------------------

WEEKDAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]


def start_lead() -> float:
    """Seconds between writing a schedule and its first configured second: room
    for the program to start (more under an emulator)."""
    if "KOLVO_E2E_LEAD" in os.environ:
        return float(os.environ["KOLVO_E2E_LEAD"])
    return 10.0 if os.environ.get("KOLVO_RUNNER") else 2.0


def upcoming_seconds(count=1, lead=None):
    """The next `count` whole local seconds starting `lead` seconds from now, as
    (weekday name, "HH:MM:SS", epoch seconds)."""
    first = int(time.time() + (start_lead() if lead is None else lead)) + 1
    out = []
    for t in range(first, first + count):
        tm = time.localtime(t)
        out.append((WEEKDAYS[tm.tm_wday], time.strftime("%H:%M:%S", tm), t))
    return out


def yaml_quote(text: str) -> str:
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def schedule_config(url, seconds, username="admin", password="secret"):
    """config.yaml text sounding `url` at each of `seconds` (from upcoming_seconds)."""
    days = []
    for day, _, _ in seconds:
        if day not in days:
            days.append(day)
    lines = ["horn:", f"  url: {yaml_quote(url)}", f"  username: {yaml_quote(username)}",
             f"  password: {yaml_quote(password)}", "times:"]
    lines += [f'  - "{hms}"' for _, hms, _ in seconds]
    lines.append("days:")
    lines += [f"  - {d}" for d in days]
    return "\n".join(lines) + "\n"


LINE_START = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) (INFO |ERROR) (.*)$")
CONTINUATION = " " * 22 + "\u2502   "
BRANCHES = (" " * 22 + "\u251c ", " " * 22 + "\u2514 ")


class LogEntry:
    """One log line as a reader sees it: level, message (wrapped lines joined by a
    space) and the argument lines of the tree form ("Key: value")."""

    def __init__(self, stamp, level, message):
        self.stamp = stamp
        self.level = level.strip()
        self.message = message
        self.arguments = []

    def __repr__(self):
        return f"LogEntry({self.level} {self.message!r} {self.arguments!r})"


def log_entries(data: bytes):
    """The log entries in the program's output (colour removed, banner skipped)."""
    entries = []
    for line in strip_ansi(data).decode("utf-8", "replace").split("\n"):
        m = LINE_START.match(line)
        if m:
            entries.append(LogEntry(m.group(1), m.group(2), m.group(3)))
        elif entries and line.startswith(CONTINUATION):
            entries[-1].message += " " + line[len(CONTINUATION):]
        elif entries and line.startswith(BRANCHES):
            entries[-1].arguments.append(line[len(BRANCHES[0]):])
    return entries


def wait_entries(run: "KolvoRun", predicate, count=1, timeout=20.0):
    """Waits until at least `count` log entries satisfy predicate; returns them."""
    deadline = time.monotonic() + timeout
    while True:
        found = [e for e in log_entries(run.output()) if predicate(e)]
        if len(found) >= count:
            return found
        if run.proc.poll() is not None:
            raise AssertionError(f"{count} matching entries expected; " + run.exit_report())
        if time.monotonic() > deadline:
            raise AssertionError(f"{count} matching entries expected within {timeout}s; got:\n"
                                 + strip_ansi(run.output()).decode("utf-8", "replace"))
        time.sleep(0.05)


# Messages of the start-up check that follows the activation line: kolvo-check's
# error findings and the program's own "No horn can sound"; then the line on
# the machine's clock, whatever this machine says about it.
START_UP_CHECK = ("No horn can sound", "Horn ", "Time ", "Day ", "Top-level key", "Holiday entry",
                  "Holiday is", "Holiday falls", "The horn does not sound", "File ",
                  "Tab used for indentation")


def is_clock_line(entry) -> bool:
    return entry.level == "INFO" and entry.message.startswith(CLOCK_LINES)


CLOCK_LINES = ("Clock kept by a time server", "Clock not kept by a time server",
               "Clock synchronization unknown")


def is_start_up_check(entry) -> bool:
    return (entry.level == "ERROR" and entry.message.startswith(START_UP_CHECK)) \
        or is_clock_line(entry)


def horn_entries(data: bytes):
    """The entries written after the activation line and the start-up check
    that follows it: what the schedule logged."""
    entries = log_entries(data)
    for i, e in enumerate(entries):
        if e.message.rstrip() == "Kolvo system activated!":
            rest = entries[i + 1:]
            while rest and is_start_up_check(rest[0]):
                rest = rest[1:]
            return rest
    return []
