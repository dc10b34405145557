#!/usr/bin/env python3
# scripts/install-deps.sh. Against a package manager that another run holds: it waits while any
# of apt's and dpkg's locks is held, goes on once it is free (installing nothing when the other
# run installed it all), tries again when another run took it first, and at its deadline names
# the holder and fails. What it installs: each command's set and no more, after a line naming
# the command; the i386 architecture only for a set with Wine, saying why; apt's output in the
# log (INSTALL_DEPS_LOG), not on the terminal, unless a step fails. The locks live in a temporary
# root (INSTALL_DEPS_ROOT); dpkg-query, dpkg, apt-get and sudo are stand-ins on the PATH that
# record what the script asks of them.
import fcntl
import os
import subprocess
import sys
import tempfile
import threading
import time

Script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "install-deps.sh")
# Far beyond the waits of each case: reached only when the script waits for the wrong thing.
DeadlineSeconds = 60
Locks = ["var/lib/apt/lists/lock", "var/lib/dpkg/lock-frontend", "var/lib/dpkg/lock"]
Refusal = "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)"

# What the stand-in apt-get says on each call, which belongs in the log only.
AptSays = "apt-get of the test says: working"

# Packages are missing until the stand-in apt-get installs them; i386 is enabled unless the
# state holds no-i386, until dpkg --add-architecture i386 (recorded in architectures). apt-get
# records its command in calls and the packages it was asked to install in packages, and fails
# an install when the state holds fail-install.
StandIns = {
    "dpkg-query": '[ -e "$STATE/installed" ] && { printf "install ok installed"; exit 0; }\n'
                  'echo "dpkg-query: no packages found matching $3" >&2; exit 1\n',
    "dpkg": 'if [ "$1" = --print-foreign-architectures ]; then\n'
            '  [ -e "$STATE/no-i386" ] || echo i386; exit 0\n'
            'fi\n'
            '[ "$1" = --add-architecture ] && { echo "$2" >>"$STATE/architectures"; rm -f "$STATE/no-i386"; }\n'
            'exit 0\n',
    "apt-get": 'echo "$1" >>"$STATE/calls"\n'
               'echo "%s"\n'
               'if [ -e "$STATE/refuse-once" ]; then rm "$STATE/refuse-once"; echo "%s" >&2; exit 100; fi\n'
               'if [ "$1" = install ]; then\n'
               '  for Word in "$@"; do case $Word in -*|install) ;; *) echo "$Word" >>"$STATE/packages" ;; esac; done\n'
               '  [ -e "$STATE/fail-install" ] && { echo "E: Unable to locate package of the test" >&2; exit 100; }\n'
               '  touch "$STATE/installed"\n'
               'fi\n'
               'exit 0\n' % (AptSays, Refusal),
    "sudo": '[ "$1" = -n ] && shift; exec "$@"\n',
}

# The sets, written out from what each command needs: the program's build, Wine, a display's
# check or a display of its own, and the tests' tools.
Program = ["make", "cmake", "python3", "g++-mingw-w64-i686-posix", "binutils-mingw-w64-i686"]
Wine = ["wine", "wine32:i386", "fonts-wine"]
Headless = ["xvfb", "procps", "imagemagick"]
Tests = ["g++", "googletest", "xauth", "xdotool", "x11-utils", "python3-pefile", "clang-format", "cppcheck", "unzip"]
# The script's argument, DISPLAY (None: unset), the command that the first line names, the
# packages it installs, whether it adds the i386 architecture when it is missing.
Sets = [
    ("program", None, "make", Program, False),
    ("program", ":5", "make", Program, False),
    ("run", None, "make run", Program + Wine + Headless, True),
    ("run", ":5", "make run", Program + Wine + ["x11-utils"], True),
    ("headless", ":5", "make screenshot", Program + Wine + Headless, True),
    ("", None, "make test", Program + Wine + Headless + Tests, True),
]

# The holder: takes the lock on its file (fcntl as apt and dpkg do, or flock), says so, and
# holds it until its standard input closes.
Holder = ("import fcntl, sys\n"
          "lock = open(sys.argv[1], 'r+')\n"
          "(fcntl.lockf if sys.argv[2] == 'fcntl' else fcntl.flock)(lock, fcntl.LOCK_EX)\n"
          "print('held', flush=True)\n"
          "sys.stdin.read()\n")


def Prepare(folder):
    root = os.path.join(folder, "root")
    for lock in Locks:
        os.makedirs(os.path.dirname(os.path.join(root, lock)), exist_ok=True)
        open(os.path.join(root, lock), "w").close()
    bin = os.path.join(folder, "bin")
    os.makedirs(bin)
    for name, body in StandIns.items():
        path = os.path.join(bin, name)
        with open(path, "w") as file:
            file.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
    state = os.path.join(folder, "state")
    os.makedirs(state)
    return root, bin, state


def Calls(state):
    path = os.path.join(state, "calls")
    return open(path).read().split() if os.path.exists(path) else []


class Run:
    # The script running, its output gathered as it comes.
    def __init__(self, root, bin, state, waitSeconds, arguments=(), display=None):
        environment = dict(os.environ, INSTALL_DEPS_ROOT=root, INSTALL_DEPS_WAIT=str(waitSeconds), STATE=state,
                           INSTALL_DEPS_LOG=os.path.join(state, "install.log"), PATH=bin + os.pathsep + os.environ["PATH"])
        environment.pop("DISPLAY", None)
        if display is not None:
            environment["DISPLAY"] = display
        self.process = subprocess.Popen(["bash", Script] + list(arguments), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, env=environment)
        self.output = ""
        self.reader = threading.Thread(target=self.Read)
        self.reader.start()

    def Read(self):
        for line in self.process.stdout:
            self.output += line.decode("utf-8", "replace")

    # Waits until the output holds text or the script ends; True when it holds it.
    def WaitFor(self, text):
        deadline = time.monotonic() + DeadlineSeconds
        while text not in self.output and self.process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        self.reader.join(0.5 if self.process.poll() is not None else 0)
        return text in self.output

    # The exit code, or None when it did not end in time (then it is ended).
    def End(self):
        try:
            code = self.process.wait(DeadlineSeconds)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            code = None
        self.reader.join()
        return code


def Lines(state, name):
    path = os.path.join(state, name)
    return open(path).read().split() if os.path.exists(path) else []


def HoldLock(path, kind):
    holder = subprocess.Popen([sys.executable, "-c", Holder, path, kind], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    if holder.stdout.readline().strip() != b"held":
        raise RuntimeError("the holder could not lock %s" % path)
    return holder


def Release(holder):
    holder.stdin.close()
    holder.wait()


def Check(failures, condition, text):
    if not condition:
        failures.append(text)


def Finish(failures, run, code, status):
    if code is None:
        failures.append("the script did not end within %d s" % DeadlineSeconds)
    elif code != status:
        failures.append("exit code %d, not %d" % (code, status))


# A lock held, then freed while the script waits: it must wait without touching apt-get, name
# the holder, and then install. With othersInstalled the holder's run installed everything in
# the meantime, and the script must install nothing.
def HeldThenFreed(folder, lock, kind, othersInstalled=False):
    failures = []
    root, bin, state = Prepare(folder)
    path = os.path.join(root, lock)
    holder = HoldLock(path, kind)
    run = Run(root, bin, state, DeadlineSeconds)
    try:
        waiting = run.WaitFor("install: waiting up to")
        Check(failures, waiting, "the script did not say that it waits")
        # The holder is named after the first line, which may come on its own.
        named = run.WaitFor("holds " + path)
        Check(failures, run.process.poll() is None, "the script ended while the lock was held")
        Check(failures, Calls(state) == [], "apt-get ran while the lock was held: %s" % Calls(state))
        Check(failures, named and "pid %d (" % holder.pid in run.output,
              "the wait does not name the holder, pid %d, and %s" % (holder.pid, path))
        if othersInstalled:
            open(os.path.join(state, "installed"), "w").close()
    finally:
        Release(holder)
    Finish(failures, run, run.End(), 0)
    expected = [] if othersInstalled else ["update", "install"]
    Check(failures, Calls(state) == expected, "apt-get was asked for %s, not %s" % (Calls(state), expected))
    return failures, run.output


# A lock held past a deadline of one second: the script must fail, naming the holder's pid,
# command and lock, without running apt-get.
def HeldPastTheDeadline(folder, lock, kind):
    failures = []
    root, bin, state = Prepare(folder)
    path = os.path.join(root, lock)
    holder = HoldLock(path, kind)
    try:
        run = Run(root, bin, state, 1)
        Finish(failures, run, run.End(), 1)
    finally:
        Release(holder)
    Check(failures, "still busy after 1 s" in run.output, "the script did not say that the deadline passed")
    Check(failures, "pid %d (%s -c" % (holder.pid, sys.executable) in run.output,
          "the script did not name the holder, pid %d, with its command" % holder.pid)
    Check(failures, "holds %s" % path in run.output, "the script did not name the lock %s" % path)
    Check(failures, Calls(state) == [], "apt-get ran: %s" % Calls(state))
    return failures, run.output


# Nothing held, but apt-get finds its lock taken by a run that started at the same moment: the
# script must try again.
def TakenFirst(folder):
    failures = []
    root, bin, state = Prepare(folder)
    open(os.path.join(state, "refuse-once"), "w").close()
    run = Run(root, bin, state, DeadlineSeconds)
    Finish(failures, run, run.End(), 0)
    Check(failures, "another run took the package manager first" in run.output, "the script did not say it tries again")
    expected = ["update", "update", "install"]
    Check(failures, Calls(state) == expected, "apt-get was asked for %s, not %s" % (Calls(state), expected))
    return failures, run.output


# Nothing held: the script installs at once, without waiting.
def Free(folder):
    failures = []
    root, bin, state = Prepare(folder)
    run = Run(root, bin, state, DeadlineSeconds)
    Finish(failures, run, run.End(), 0)
    Check(failures, "waiting" not in run.output, "the script waited for a free package manager")
    Check(failures, Calls(state) == ["update", "install"], "apt-get was asked for %s" % Calls(state))
    return failures, run.output


# One command's set, on a machine that lacks all of it, i386 among it: the first line names the
# command; the script installs that set and no more, adds the i386 architecture only for a set
# with Wine and says why; apt's output is in the log and not on the terminal.
def SetInstalled(folder, argument, display, command, packages, i386):
    failures = []
    root, bin, state = Prepare(folder)
    open(os.path.join(state, "no-i386"), "w").close()
    run = Run(root, bin, state, DeadlineSeconds, [argument] if argument else [], display)
    Finish(failures, run, run.End(), 0)
    lines = run.output.splitlines()
    Check(failures, lines and lines[0].startswith("install: %s needs " % command),
          "the first line does not begin 'install: %s needs '" % command)
    Check(failures, sorted(Lines(state, "packages")) == sorted(packages),
          "apt-get install was asked for %s, not %s" % (Lines(state, "packages"), packages))
    Check(failures, Lines(state, "architectures") == (["i386"] if i386 else []),
          "the architectures added are %s" % Lines(state, "architectures"))
    if i386:
        Check(failures, any("i386" in line and "32-bit Wine" in line for line in lines),
              "no line says that the i386 architecture is for 32-bit Wine")
    Check(failures, AptSays not in run.output, "apt-get's output reached the terminal")
    log = os.path.join(state, "install.log")
    Check(failures, os.path.exists(log) and AptSays in open(log).read(), "apt-get's output is not in the log")
    return failures, run.output


# An install that fails: the script fails too and shows what apt-get said.
def FailedInstall(folder):
    failures = []
    root, bin, state = Prepare(folder)
    open(os.path.join(state, "fail-install"), "w").close()
    run = Run(root, bin, state, DeadlineSeconds, ["program"])
    code = run.End()
    Check(failures, code not in (None, 0), "the script ended with %s after apt-get install failed" % code)
    Check(failures, "E: Unable to locate package of the test" in run.output and AptSays in run.output,
          "the script did not show what the failing apt-get said")
    return failures, run.output


# Everything present: the script says nothing and asks apt-get for nothing.
def AllPresent(folder):
    failures = []
    root, bin, state = Prepare(folder)
    open(os.path.join(state, "installed"), "w").close()
    run = Run(root, bin, state, DeadlineSeconds)
    Finish(failures, run, run.End(), 0)
    Check(failures, run.output == "", "the script printed %r" % run.output)
    Check(failures, Calls(state) == [], "apt-get was asked for %s" % Calls(state))
    return failures, run.output


Cases = [("free", Free, [])]
for lock in Locks:
    Cases.append(("%s held by fcntl, then freed" % lock, HeldThenFreed, [lock, "fcntl"]))
Cases += [
    ("var/lib/dpkg/lock held by flock, then freed", HeldThenFreed, ["var/lib/dpkg/lock", "flock"]),
    ("var/lib/dpkg/lock-frontend held while its holder installs everything", HeldThenFreed,
     ["var/lib/dpkg/lock-frontend", "fcntl", True]),
    ("var/lib/apt/lists/lock held past the deadline", HeldPastTheDeadline, ["var/lib/apt/lists/lock", "fcntl"]),
    ("var/lib/dpkg/lock held by flock past the deadline", HeldPastTheDeadline, ["var/lib/dpkg/lock", "flock"]),
    ("taken by another run first", TakenFirst, []),
    ("a failing install", FailedInstall, []),
    ("everything present", AllPresent, []),
]
for argument, display, command, packages, i386 in Sets:
    Cases.append(("the set of %s (%s, DISPLAY %s)" % (command, argument or "no argument", display or "unset"),
                  SetInstalled, [argument, display, command, packages, i386]))


def Main():
    passed = True
    for name, case, arguments in Cases:
        started = time.monotonic()
        with tempfile.TemporaryDirectory() as folder:
            failures, output = case(folder, *arguments)
        print("%s: %s (%.1f s)" % ("FAIL" if failures else "ok", name, time.monotonic() - started))
        for failure in failures:
            print("  " + failure)
        if failures:
            print("  the script printed:\n    " + output.replace("\n", "\n    "))
            passed = False
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(Main())
