#!/usr/bin/env python3
# scripts/install-deps.sh against a package manager that another run holds: it waits while any
# of apt's and dpkg's locks is held, goes on once it is free (installing nothing when the other
# run installed it all), tries again when another run took it first, and at its deadline names
# the holder and fails. The locks live in a temporary root (INSTALL_DEPS_ROOT); dpkg-query, dpkg,
# apt-get and sudo are stand-ins on the PATH that record what the script asks of them.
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

# Packages are missing until the stand-in apt-get installs them; i386 is enabled.
StandIns = {
    "dpkg-query": '[ -e "$STATE/installed" ] && { printf "install ok installed"; exit 0; }\n'
                  'echo "dpkg-query: no packages found matching $3" >&2; exit 1\n',
    "dpkg": '[ "$1" = --print-foreign-architectures ] && echo i386; exit 0\n',
    "apt-get": 'echo "$1" >>"$STATE/calls"\n'
               'if [ -e "$STATE/refuse-once" ]; then rm "$STATE/refuse-once"; echo "%s" >&2; exit 100; fi\n'
               '[ "$1" = install ] && touch "$STATE/installed"\nexit 0\n' % Refusal,
    "sudo": '[ "$1" = -n ] && shift; exec "$@"\n',
}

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
    def __init__(self, root, bin, state, waitSeconds):
        environment = dict(os.environ, INSTALL_DEPS_ROOT=root, INSTALL_DEPS_WAIT=str(waitSeconds), STATE=state,
                           PATH=bin + os.pathsep + os.environ["PATH"])
        self.process = subprocess.Popen(["bash", Script], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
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
]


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
