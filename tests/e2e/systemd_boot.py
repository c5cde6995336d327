"""A real systemd for end-to-end tests: booted as PID 1 of a PID and mount
namespace of its own, with its own /tmp, /var/tmp, /run and journal folder,
and a target that starts the journal and nothing else. systemctl and
journalctl reach it through nsenter. It shares the machine's network, so a
demo horn on 127.0.0.1 outside is reachable from its services, and the
machine's /etc, so nothing is written there: services run as a dynamic user.

The machine's /tmp is never touched: at boot systemd empties /tmp, so the
namespace has a tmpfs there before systemd starts. The files the services
need live in a folder that is bound to /run/kolvo-test inside (it may sit
anywhere outside, /tmp included).

Nor is the rest of the machine: the kernel's settings are not namespaced and
/etc and /var are shared, so the units that set them at boot (sysctl,
tmpfiles, sysusers, utmp, ...) are masked inside, and the tests' units keep
out of sysinit.target (DefaultDependencies=no). host_state() and
host_changes() tell whether the machine came out as it went in."""
import hashlib
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time

SYSTEMD = "/lib/systemd/systemd"
INSIDE = "/run/kolvo-test"

TARGET = """[Unit]
Description=Kolvo test boot
DefaultDependencies=no
Wants=systemd-journald.socket systemd-journald.service
"""

# What sysinit.target would start that changes the machine outside the
# namespace: kernel settings, files in /etc and /var, /var/log/wtmp, the
# clock. Masked in the namespace's own /run (gone with it), in case anything
# pulls it in; sysinit.target itself too, so a unit that keeps its default
# dependencies fails to start ("Unit sysinit.target is masked") rather than
# pull it in.
MASKED = ("systemd-sysctl.service", "systemd-tmpfiles-setup.service",
          "systemd-tmpfiles-setup-dev.service", "systemd-tmpfiles-clean.service",
          "systemd-tmpfiles-clean.timer", "systemd-sysusers.service",
          "systemd-modules-load.service", "systemd-update-utmp.service",
          "systemd-update-utmp-runlevel.service", "systemd-remount-fs.service",
          "systemd-binfmt.service", "systemd-random-seed.service", "systemd-timesyncd.service",
          "systemd-pstore.service", "systemd-journal-flush.service", "sysinit.target")

# Runs as PID 1 of the new namespaces: private mounts first, then systemd.
INNER = """set -eu
mount --make-rprivate /
mount -t tmpfs -o mode=0755 tmpfs /run
mkdir -p {inside} /run/systemd/system
mount --bind "$1" {inside}
mount -t tmpfs tmpfs /tmp
mount -t tmpfs tmpfs /var/tmp
if [ -d /var/log/journal ]; then mount -t tmpfs tmpfs /var/log/journal; fi
cp -r {inside}/units/. /run/systemd/system/
for unit in {masked}; do ln -s /dev/null /run/systemd/system/$unit; done
exec env container=kolvo-test {systemd} --system --unit=kolvo-test.target
""".format(inside=INSIDE, systemd=SYSTEMD, masked=" ".join(MASKED))

# The kernel settings systemd-sysctl changed on a machine whose own are off.
PROTECTED_SETTINGS = ("protected_fifos", "protected_hardlinks", "protected_regular",
                      "protected_symlinks")
# Left in the machine's /tmp, aged past any cleaning rule: gone when /tmp was emptied.
TMP_WITNESS_AGE = 400 * 24 * 3600


def _tree(top):
    """Every entry under `top` with its type, mode, owner, size and time of change."""
    entries = {}
    for folder, subfolders, files in os.walk(top):
        for name in subfolders + files:
            path = os.path.join(folder, name)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            entries[path] = (st.st_mode, st.st_uid, st.st_gid, st.st_size, st.st_mtime_ns)
    return entries


def _digest(path):
    try:
        with open(path, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()
    except FileNotFoundError:
        return None


def tmp_witness():
    """A file in the machine's /tmp, aged past any cleaning rule; its path.
    The caller removes it."""
    fd, witness = tempfile.mkstemp(prefix="kolvo-systemd-witness-", dir="/tmp")
    with os.fdopen(fd, "w") as f:
        f.write("kolvo: a boot in a namespace leaves this file\n")
    os.utime(witness, (time.time() - TMP_WITNESS_AGE,) * 2)
    return witness


def host_state(witness):
    """What a boot could change on the machine: the fs.protected_* settings,
    /etc, /var/log/wtmp and `witness`, a file in /tmp (tmp_witness)."""
    settings = {}
    for name in PROTECTED_SETTINGS:
        with open(f"/proc/sys/fs/{name}") as f:
            settings["fs." + name] = f.read().strip()
    tmp = os.lstat("/tmp")
    return {"settings": settings, "etc": _tree("/etc"), "wtmp": _digest("/var/log/wtmp"),
            "tmp": (tmp.st_mode, tmp.st_uid, tmp.st_gid), "witness": _digest(witness)}


def host_changes(before, after):
    """How the machine differs from `before`, one line per change; empty when it does not."""
    changes = [f"{name}: {before['settings'][name]} -> {value}"
               for name, value in after["settings"].items() if before["settings"][name] != value]
    for path in sorted(set(before["etc"]) | set(after["etc"])):
        was, now = before["etc"].get(path), after["etc"].get(path)
        if was != now:
            changes.append(f"/etc: {path} " + ("added" if was is None else
                                                 "removed" if now is None else "changed"))
    if before["wtmp"] != after["wtmp"]:
        changes.append("/var/log/wtmp changed")
    if before["tmp"] != after["tmp"]:
        changes.append(f"/tmp's mode or owner changed: {before['tmp']} -> {after['tmp']}")
    if before["witness"] != after["witness"]:
        changes.append("/tmp: a file of the machine's was removed or changed")
    return changes


def why_not_bootable():
    """Why a systemd cannot be booted here, or None when it can."""
    if not os.path.exists("/proc/self/ns/pid"):
        return "no PID namespaces here (Linux only)"
    if os.geteuid() != 0:
        return "booting systemd in a namespace needs root"
    if not os.access(SYSTEMD, os.X_OK):
        return f"no systemd at {SYSTEMD}"
    for tool in ("unshare", "nsenter", "mount"):
        if shutil.which(tool) is None:
            return f"no {tool} program"
    probe = subprocess.run(["unshare", "--pid", "--fork", "--mount", "--mount-proc", "true"],
                           capture_output=True)
    if probe.returncode != 0:
        return ("no PID and mount namespace can be made here: "
                + probe.stderr.decode("utf-8", "replace").strip())
    return None


class SystemdBoot:
    """One booted systemd. Files given to put() land in a folder that the
    services see at INSIDE; units given to unit() are in place at boot.
    Always leave through close() (or a with block): it powers systemd off and,
    should that hang, kills it by its id."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kolvo-systemd-")
        # The services run as a dynamic user: it must reach the folder.
        os.chmod(self.folder, 0o755)
        os.makedirs(os.path.join(self.folder, "units"))
        self.proc = None
        self.pid = None
        self.console_path = os.path.join(self.folder, "systemd-console.txt")

    def put(self, name, data, mode=0o644):
        """Writes a file into the shared folder; returns its path inside."""
        path = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data.encode("utf-8") if isinstance(data, str) else data)
        os.chmod(path, mode)
        return os.path.join(INSIDE, name)

    def copy_in(self, source, name):
        """Copies a file (a program) into the shared folder; returns its path inside."""
        path = os.path.join(self.folder, name)
        shutil.copyfile(source, path)
        os.chmod(path, 0o755)
        return os.path.join(INSIDE, name)

    def unit(self, name, text):
        """A unit file or drop-in ("kolvo.service.d/x.conf") in place at boot."""
        self.put(os.path.join("units", name), text)

    def boot(self, timeout=30):
        self.unit("kolvo-test.target", TARGET)
        self.put("inner.sh", INNER, 0o755)
        console = open(self.console_path, "wb")
        try:
            self.proc = subprocess.Popen(
                ["unshare", "--pid", "--fork", "--mount", "--uts", "--ipc", "--mount-proc",
                 "sh", os.path.join(self.folder, "inner.sh"), self.folder],
                stdin=subprocess.DEVNULL, stdout=console, stderr=subprocess.STDOUT,
                start_new_session=True)
        finally:
            console.close()
        deadline = time.monotonic() + timeout
        while self.pid is None:
            self.pid = self._child_of_unshare()
            self._give_up_after(deadline, "systemd did not start")
        while True:
            state = self.systemctl("is-system-running", check=False).stdout.strip()
            if state in ("running", "degraded"):
                return self
            self._give_up_after(deadline, f"systemd is {state or 'not answering'}")

    def _child_of_unshare(self):
        try:
            with open(f"/proc/{self.proc.pid}/task/{self.proc.pid}/children") as f:
                children = f.read().split()
        except FileNotFoundError:
            children = []
        if children:
            # The shell that becomes systemd: wait until it has.
            try:
                if os.readlink(f"/proc/{children[0]}/exe") == os.path.realpath(SYSTEMD):
                    return int(children[0])
            except OSError:
                pass
        return None

    def _give_up_after(self, deadline, what):
        if self.proc.poll() is not None:
            raise AssertionError(f"the namespace ended ({self.proc.returncode}): "
                                 + self.console())
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}; its console:\n" + self.console())
        time.sleep(0.1)

    def console(self):
        with open(self.console_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def run(self, *command, check=True, timeout=60, input_text=None):
        """A command inside the namespaces (systemctl, journalctl, cp)."""
        result = subprocess.run(["nsenter", "-t", str(self.pid), "-m", "-p", *command],
                                capture_output=True, text=True, timeout=timeout, input=input_text)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(command)} exited with {result.returncode}:\n"
                                 f"{result.stdout}{result.stderr}")
        return result

    def systemctl(self, *args, check=True, timeout=60):
        return self.run("systemctl", "--no-pager", *args, check=check, timeout=timeout)

    def show(self, unit, *properties):
        """Properties of a unit as a dict (systemctl show)."""
        out = self.systemctl("show", unit, *[f"--property={p}" for p in properties]).stdout
        return dict(line.split("=", 1) for line in out.splitlines() if "=" in line)

    def add_unit(self, name, text):
        """A unit or drop-in added after boot; daemon-reload follows."""
        inside = self.put(os.path.join("later", name), text)
        self.run("install", "-D", "-m", "0644", inside, f"/run/systemd/system/{name}")
        self.systemctl("daemon-reload")

    def journal(self, *args):
        """The journal's entries (journalctl -o json) as dicts."""
        out = self.run("journalctl", "--no-pager", "-o", "json", *args).stdout
        return [json.loads(line) for line in out.splitlines() if line.strip()]

    def started_units(self):
        """The units systemd started since its journal began (its own job lines)."""
        return {e["UNIT"] for e in self.journal("_PID=1")
                if e.get("JOB_TYPE") == "start" and "UNIT" in e}

    def wait_until(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        while True:
            found = predicate()
            if found:
                return found
            if time.monotonic() > deadline:
                raise AssertionError(f"{what}: not within {timeout}s")
            time.sleep(0.2)

    def close(self):
        """Powers systemd off (everything in the namespace goes with it), kills
        it by its id when it does not go, and removes the folder."""
        try:
            if self.proc is not None and self.proc.poll() is None:
                if self.pid is not None:
                    try:
                        os.kill(self.pid, signal.SIGRTMIN + 4)
                    except ProcessLookupError:
                        pass
                try:
                    self.proc.wait(timeout=20)
                except subprocess.TimeoutExpired:
                    # SIGKILL to PID 1 of a namespace ends all of it.
                    for pid in (self.pid, self.proc.pid):
                        if pid is not None:
                            try:
                                os.kill(pid, signal.SIGKILL)
                            except ProcessLookupError:
                                pass
                    self.proc.wait(timeout=20)
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
