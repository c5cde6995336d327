"""Stand-ins for system commands: a folder of small scripts, put first on
PATH, that write each call to a log and exit with a chosen status. Lets a
maintainer script run without changing the machine it runs on."""
import os
import shlex
import subprocess
import tempfile


class RecordedCommands:
    def __init__(self, names, statuses=None, answers=None):
        """`names`: the commands to stand in for; `statuses`: exit status by
        "name" or by "name first-argument" (0 when not given); `answers`: what
        a call prints, by "name all arguments" (then it exits 0)."""
        self.dir = tempfile.TemporaryDirectory(prefix="kolvo-commands-")
        self.log = os.path.join(self.dir.name, "calls.log")
        statuses = statuses or {}
        answers = answers or {}
        for name in names:
            path = os.path.join(self.dir.name, name)
            by_argument = "".join(
                f"  {shlex.quote(key.split(' ', 1)[1])}) exit {status} ;;\n"
                for key, status in statuses.items() if key.startswith(name + " "))
            answered = "".join(
                f"  {shlex.quote(key.split(' ', 1)[1])}) printf '%s\\n' {shlex.quote(text)};"
                " exit 0 ;;\n"
                for key, text in answers.items() if key.startswith(name + " "))
            with open(path, "w") as f:
                f.write("#!/bin/sh\n"
                        f"printf '%s\\n' \"{name} $*\" >> {shlex.quote(self.log)}\n"
                        f"case \"$*\" in\n{answered}esac\n"
                        f"case \"$1\" in\n{by_argument}esac\n"
                        f"exit {statuses.get(name, 0)}\n")
            os.chmod(path, 0o755)

    def run(self, command, env=None, check=True):
        """Runs `command` with the stand-ins first on PATH and `env` added;
        returns its output (standard error included), and with check=False
        (exit status, output)."""
        env = dict(os.environ, **(env or {}),
                   PATH=self.dir.name + os.pathsep + os.environ["PATH"])
        done = subprocess.run(command, env=env, check=check, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        return done.stdout if check else (done.returncode, done.stdout)

    def calls(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.dir.cleanup()
