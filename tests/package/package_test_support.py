"""Making a release file with its script into a folder of its own, and
starting a program taken out of it as the end-to-end tests do."""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))

from kolvo_e2e import KolvoRun, version_line  # noqa: E402


def build_release(out_dir: str) -> str:
    """Runs the packaging script on the built programs; returns the file it wrote.
    The folder is given relative to the working directory, as a user may."""
    command = [os.environ["KOLVO_PACKAGE_SCRIPT"], "--version", os.environ["KOLVO_VERSION"],
               "--out", os.path.relpath(out_dir), "--kolvo", os.environ["KOLVO_EXE"]]
    if os.environ.get("KOLVO_CHECK_EXE"):
        command += ["--check", os.environ["KOLVO_CHECK_EXE"]]
    if os.environ.get("KOLVO_SERVICE_EXE"):
        command += ["--service", os.environ["KOLVO_SERVICE_EXE"]]
    if os.environ.get("KOLVO_DEB_ARCH"):
        command += ["--arch", os.environ["KOLVO_DEB_ARCH"],
                    "--sysroot", os.environ["KOLVO_DEB_SYSROOT"]]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{command[0]} failed ({done.returncode}):\n{done.stderr}")
    return done.stdout.strip().splitlines()[-1]


def starts_and_shows_banner(exe: str, timeout: float) -> bytes:
    """Starts `exe` with no config.yaml and waits for its version line and
    "Kolvo system activated!"; returns the output."""
    os.environ["KOLVO_EXE"] = exe
    with KolvoRun(None) as run:
        return run.wait_for(b"Kolvo system activated!", timeout)


def expected_version_line() -> bytes:
    return version_line().encode()


# Sentences the shipped texts said of an older program: a changed config.yaml
# is loaded by itself, a fault restarts the service after every failure, the
# folder lock keeps a second Kolvo from sounding, a held log never loses a kept one.
STALE_SENTENCES = [
    "stop, then start",
    "`kolvo-service stop`, then `kolvo-service start`",
    "Read once when the service",
    "systemctl restart kolvo",
    "in the source: docs/messages.md",
    "three times",
    "up to three times a day",
    "or the horn sounds twice",
    "not Notepad or `Get-Content -Wait`",
    "tried again after each line",
    "writes no files and keeps no state",
    "Task Scheduler files",
]

LINK = re.compile(r"\[[^\]]*\]\(([^)#\s]*)(?:#[^)\s]*)?\)")


def stale_sentences(text: str) -> list:
    """The stale sentences `text` holds, its line breaks read as blanks."""
    flat = " ".join(text.split())
    return [s for s in STALE_SENTENCES if s in flat]


def local_links(text: str) -> list:
    """The targets of a Markdown text's links that are files, not web pages or anchors."""
    return [t for t in LINK.findall(text) if t and not re.match(r"^[a-z]+:", t)]


class ReleaseFolder:
    """A temporary folder the release file is written to and unpacked in."""

    def __enter__(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kolvo-package-")
        return self.dir.name

    def __exit__(self, *exc):
        self.dir.cleanup()
