#!/usr/bin/python3
# Runs the fault table, tests/faults/FaultTable.txt: the faults that the outside tests (the
# end-to-end and robustness tests, ctest -R 'endtoend|robustness', which watch the running
# dist/Quorvale.exe from other processes) must catch. Each run of a row is a scratch tree of the
# commit (HEAD), a clone under build/faults/trees/, with the row's change applied (git apply of
# its patch under tests/faults/patches/; a patch that no longer applies to the sources is said
# so, and is not taken for a missed fault), the programs that the outside tests start built,
# and the outside tests run there on desktops of its own (scripts/headless.sh --desktops). A run
# is caught when every test that the row names failed; others may fail beside them. One control
# run, the same tree without a change, runs first, beside the rows, and must pass every outside
# test: only then does a failure say something about the fault and not about the set-up; the
# runs not yet started when it fails are not started. Each run prints a line as it ends, and
# at the end a table: per row its runs caught and missed, the tests that failed, and per run the
# first line of the first named test's failure; then each run's tests. The scratch trees are
# removed afterwards, also on failure and on Ctrl+C, which ends the runs' process groups (and so
# their desktops, through headless.sh) first.
# The table, the patches and this script are read from this tree; the sources and the tests are
# those of the commit, so that uncommitted changes to them are not in the scratch trees.
# Exits with 0 when the control passed and every run of every row chosen was caught, with 1
# otherwise, and with 2 when the table or the options are wrong.
# Usage: scripts/faults.py [ROW...]        (make faults)
#   FAULTS='a c'          only these rows (the same as naming them as arguments); all by default
#   FAULT_RUNS=3          each row this many times (1); the control runs once
#   FAULT_JOBS=N          runs side by side (one per four cores that this process may use, at
#                         least 1); run S uses the desktops build/wine-faults-S-1 to -D, made
#                         once and kept like make test's
#   QUORVALE_DESKTOPS=D   desktops per run (the cores per run less one, at least 2 and at most 6)
#   FAULT_KEEP=1          keep the scratch trees, to look into a run, until the next run
# What each run wrote (clone, patch, configure, build, ctest) is build/faults/logs/RUN.log, with
# ctest's JUnit file beside it (RUN.xml); the table is also build/faults/table.txt.
# Examples:
#   make faults
#   make faults FAULTS='a c' FAULT_RUNS=3 FAULT_JOBS=2
import fcntl
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ElementTree

Root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TablePath = os.path.join(Root, "tests", "faults", "FaultTable.txt")
PatchFolder = os.path.join(Root, "tests", "faults", "patches")
Work = os.path.join(Root, "build", "faults")
Trees = os.path.join(Work, "trees")
Logs = os.path.join(Work, "logs")
OutsideTests = "endtoend|robustness"
# The first line of a failure that says what went wrong, in a test's output: the exception's
# own line (unittest's AssertionError: ...), else a test program's line that names a failure,
# else what scripts/test-watch.py said.
FailureLines = [re.compile(r"^\s*[\w.]*(Error|Exception): "), re.compile(r"^(?!FAIL: )\s*FAIL\b"),
                re.compile(r"^test-watch: ")]


class TableError(Exception):
    pass


def Say(text):
    sys.stdout.write("faults: %s\n" % text)
    sys.stdout.flush()


def ReadTable():
    """The rows of the table, in its order: dicts of name, fault, files, patch, fails, notes."""
    rows = []
    keys = {"row", "fault", "file", "patch", "fails", "note"}
    with open(TablePath, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            key, _, value = line.strip().partition(" ")
            value = value.strip()
            where = "%s:%d" % (os.path.relpath(TablePath, Root), number)
            if key not in keys or not value:
                raise TableError("%s: not a line of a row (KEY VALUE, the keys %s): %s" % (
                    where, ", ".join(sorted(keys)), line))
            if key == "row":
                if value == "control":
                    raise TableError("%s: a row named control, the name of the run without a fault" % where)
                if any(row["name"] == value for row in rows):
                    raise TableError("%s: a second row %s" % (where, value))
                rows.append({"name": value, "fault": None, "files": [], "patch": None, "fails": [], "notes": [],
                             "where": where})
                continue
            if not rows:
                raise TableError("%s: a line before the first row: %s" % (where, line))
            row = rows[-1]
            if key in ("fault", "patch"):
                if row[key] is not None:
                    raise TableError("%s: a second %s line in row %s" % (where, key, row["name"]))
                row[key] = value
            elif key == "file":
                row["files"].append(value)
            elif key == "fails":
                row["fails"].append(value)
            else:
                row["notes"].append(value)
    for row in rows:
        for key, what in (("fault", "fault"), ("patch", "patch"), ("files", "file"), ("fails", "fails")):
            if not row[key]:
                raise TableError("%s: row %s has no %s line" % (row["where"], row["name"], what))
        path = os.path.join(PatchFolder, row["patch"])
        if not os.path.isfile(path):
            raise TableError("%s: row %s: no patch %s" % (row["where"], row["name"], os.path.relpath(path, Root)))
        with open(path, encoding="utf-8") as patch:
            changed = sorted({line[6:].rstrip("\n") for line in patch if line.startswith("+++ b/")})
        if changed != sorted(row["files"]):
            raise TableError("%s: row %s names the files %s, its patch changes %s" % (
                row["where"], row["name"], " ".join(row["files"]), " ".join(changed) or "none"))
        row["patch"] = path
    return rows


def Cores():
    return len(os.sched_getaffinity(0))


def Number(name, default, least=1):
    text = os.environ.get(name, "").strip()
    if not text:
        return default
    if not text.isdigit() or int(text) < least:
        raise TableError("%s=%s is not a number of %d or more" % (name, text, least))
    return int(text)


class Stopped(Exception):
    pass


class Runner:
    """The processes that the runs started, each the leader of a process group of its own, so
    that a stop ends every one of them with all that it started."""

    def __init__(self):
        self.lock = threading.Lock()
        self.running = set()
        self.stopping = False

    def Run(self, command, log, cwd, environment=None):
        """Runs the command with its output appended to the open log; returns its exit code."""
        log.write("$ %s\n" % " ".join(command))
        log.flush()
        with self.lock:
            if self.stopping:
                raise Stopped()
            process = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                       env=environment, start_new_session=True)
            self.running.add(process)
        try:
            code = process.wait()
        finally:
            with self.lock:
                self.running.discard(process)
        if self.stopping:
            raise Stopped()
        return code

    def Stop(self):
        with self.lock:
            self.stopping = True
            processes = list(self.running)
        for process in processes:
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except OSError:
                pass
        for process in processes:
            process.wait()


def Counts(run):
    """What a run's tests came to, when they ran."""
    if not (run.failed or run.passed):
        return ""
    return ", %d of %d failed" % (len(run.failed), len(run.failed) + len(run.passed))


class Run:
    def __init__(self, row, index):
        self.row = row   # None for the control
        self.index = index
        self.name = "control" if row is None else "%s-%d" % (row["name"], index)
        self.state = "not run"   # then passed, failed (control), caught, missed, or a failed step
        self.detail = ""
        self.failed = []   # (test, first line)
        self.passed = []
        self.seconds = 0


def FirstLine(output):
    lines = output.splitlines()
    for pattern in FailureLines:
        for line in lines:
            if pattern.search(line):
                return line.strip()
    lines = [line.strip() for line in lines if line.strip()]
    return lines[-1] if lines else "(no output)"


def ReadResults(path):
    """From ctest's JUnit file: the tests that failed, each with the first line of its failure,
    those that passed, and those that did not run (a program missing from the build)."""
    failed = []
    passed = []
    notRun = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        if case.get("status") == "run":
            passed.append(name)
        elif case.get("status") == "fail":
            output = "\n".join(part.text or "" for part in case if part.tag in ("system-out", "failure"))
            failed.append((name, FirstLine(output)))
        else:
            notRun.append(name)
    return failed, passed, notRun


def Outsiders(tree, log):
    """The outside tests of the tree's win32 configuration, and the targets of the programs
    that their commands name."""
    listing = subprocess.run(["ctest", "--test-dir", "build/win32", "--show-only=json-v1", "-R", OutsideTests],
                             cwd=tree, stdout=subprocess.PIPE, stderr=log, check=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    programs = set()
    for test in tests:
        for argument in test.get("command", []):
            path = argument.rpartition("=")[2]
            if path.endswith(".exe") and path.startswith(tree + os.sep):
                programs.add(os.path.basename(path)[:-len(".exe")])
    return [test["name"] for test in tests], sorted(programs)


def RunOne(runner, run, commit, slot, desktops):
    started = time.monotonic()
    tree = os.path.join(Trees, run.name)
    os.makedirs(Logs, exist_ok=True)
    results = os.path.join(Logs, run.name + ".xml")
    environment = dict(os.environ, QUORVALE_DESKTOPS=str(desktops))
    with open(os.path.join(Logs, run.name + ".log"), "w", encoding="utf-8") as log:

        def Step(state, command, **options):
            if runner.Run(command, log, options.get("cwd", tree), environment) != 0:
                run.state = state
                return False
            return True

        try:
            if os.path.exists(tree):
                shutil.rmtree(tree)
            if not (Step("clone failed", ["git", "clone", "-q", "--shared", "--no-checkout", Root, tree], cwd=Root)
                    and Step("clone failed", ["git", "-C", tree, "checkout", "-q", "--detach", commit])):
                return
            if run.row is not None:
                check = subprocess.run(["git", "apply", "--check", run.row["patch"]], cwd=tree, stdout=subprocess.PIPE,
                                       stderr=subprocess.STDOUT, text=True)
                log.write(check.stdout)
                if check.returncode != 0:
                    run.state = "does not apply"
                    run.detail = (check.stdout.strip().splitlines() or ["?"])[0]
                    return
                if not Step("does not apply", ["git", "apply", run.row["patch"]]):
                    return
            os.makedirs(os.path.join(tree, "build"), exist_ok=True)
            if not (Step("configure failed", ["cmake", "--preset", "win32", "--log-level=WARNING", "-DBUILD_TESTING=ON"])
                    and Step("configure failed", ["cmake", "--preset", "native", "--log-level=WARNING"])):
                return
            tests, programs = Outsiders(tree, log)
            if run.row is not None:
                unknown = [test for test in run.row["fails"] if test not in tests]
                if unknown:
                    run.state = "names no such test"
                    run.detail = " ".join(unknown)
                    return
            if not Step("build failed", ["cmake", "--build", "--preset", "win32", "-j", str(Cores()), "--target"] +
                        programs):
                run.detail = "see %s" % os.path.relpath(log.name, Root)
                return
            prefix = os.path.join(Root, "build", "wine-faults-%d" % slot)
            if not Step("desktops failed", ["scripts/headless.sh", "--desktop-prefixes", prefix]):
                return
            code = runner.Run(["scripts/headless.sh", "--desktops", prefix, "ctest", "--preset", "all", "-j",
                               str(2 * desktops), "-R", OutsideTests, "--output-junit", results], log, tree, environment)
            if not os.path.exists(results):
                run.state = "tests did not run"
                run.detail = "ctest ended with %d; see %s" % (code, os.path.relpath(log.name, Root))
                return
            run.failed, run.passed, notRun = ReadResults(results)
            failed = {test for test, _ in run.failed}
            if notRun:
                run.state = "tests did not run"
                run.detail = " ".join(notRun)
            elif run.row is None:
                run.state = "failed" if failed or code != 0 else "passed"
            else:
                run.state = "caught" if set(run.row["fails"]) <= failed else "missed"
        except Stopped:
            run.state = "stopped"
        except (OSError, subprocess.CalledProcessError, ValueError, ElementTree.ParseError) as error:
            run.state = "set-up failed"
            run.detail = str(error)
        finally:
            run.seconds = time.monotonic() - started
            if not os.environ.get("FAULT_KEEP") and os.path.exists(tree):
                shutil.rmtree(tree, ignore_errors=True)


def Clip(text, width=150):
    return text if len(text) <= width else text[:width - 3] + "..."


def Report(rows, control, runs, commit, seconds):
    lines = []
    lines.append("The fault table on commit %s: %d s" % (commit[:12], seconds))
    lines.append("")
    # any: the runs in which some outside test failed, named or not.
    lines.append("%-8s %-5s %-7s %-7s %-5s %s" % ("row", "runs", "caught", "missed", "any", "fault"))
    lines.append("%-8s %-5d %-7s %-7s %-5d %s: %s" % ("control", 1, "-", "-", bool(control.failed), "no change",
                                                    control.state))
    for row in rows:
        own = [run for run in runs if run.row is row]
        caught = sum(run.state == "caught" for run in own)
        missed = sum(run.state == "missed" for run in own)
        anyFailed = sum(bool(run.failed) for run in own)
        other = [run.state for run in own if run.state not in ("caught", "missed")]
        lines.append("%-8s %-5d %-7d %-7d %-5d %s%s" % (row["name"], len(own), caught, missed, anyFailed, row["fault"],
                                                       (" (%s)" % ", ".join(other)) if other else ""))
    for row in rows:
        own = [run for run in runs if run.row is row]
        lines.append("")
        lines.append("row %s: %s (%s)" % (row["name"], row["fault"], ", ".join(row["files"])))
        counts = {}
        for run in own:
            for test, _ in run.failed:
                counts[test] = counts.get(test, 0) + 1
        judged = [run for run in own if run.failed or run.passed]
        if judged:
            lines.append("  the tests that failed, in how many of the %d runs that ran them:" % len(judged))
            for test in sorted(counts):
                lines.append("    %d of %d  %s%s" % (counts[test], len(judged), test,
                                                    "  (named)" if test in row["fails"] else ""))
            for test in row["fails"]:
                if test not in counts:
                    lines.append("    0 of %d  %s  (named)" % (len(judged), test))
        for run in own:
            named = [(test, line) for test, line in run.failed if test in row["fails"]]
            first = (named or run.failed or [("", run.detail)])[0]
            lines.append("  run %d: %s in %d s%s%s" % (run.index, run.state, run.seconds, Counts(run), (
                ": " + Clip(("%s: %s" % first) if first[0] else first[1])) if first[1] else ""))
    if control.failed:
        lines.append("")
        lines.append("the control run failed:")
        for test, line in control.failed:
            lines.append("  %s: %s" % (test, Clip(line)))
    lines.append("")
    lines.append("Each run's tests:")
    for run in [control] + runs:
        if not (run.failed or run.passed):
            lines.append("  %s: %s%s" % (run.name, run.state, (": " + run.detail) if run.detail else ""))
            continue
        named = run.row["fails"] if run.row else []
        failed = {test: line for test, line in run.failed}
        lines.append("  %s: %s" % (run.name, run.state))
        for test in named:
            lines.append("    %s  %s%s" % ("failed" if test in failed else "PASSED", test,
                                          (": " + Clip(failed[test], 120)) if test in failed else ""))
        for test, line in run.failed:
            if test not in named:
                lines.append("    also failed  %s: %s" % (test, Clip(line, 120)))
        lines.append("    passed: %d others" % len([test for test in run.passed if test not in named]))
    return "\n".join(lines) + "\n"


def Main():
    try:
        rows = ReadTable()
        chosen = (" ".join(sys.argv[1:]) or os.environ.get("FAULTS", "")).replace(",", " ").split()
        unknown = [name for name in chosen if name not in [row["name"] for row in rows]]
        if unknown:
            raise TableError("no row %s in %s (its rows: %s)" % (" ".join(unknown), os.path.relpath(TablePath, Root),
                                                                " ".join(row["name"] for row in rows)))
        if chosen:
            rows = [row for row in rows if row["name"] in chosen]
        repeats = Number("FAULT_RUNS", 1)
        jobs = Number("FAULT_JOBS", max(1, Cores() // 4))
        desktops = Number("QUORVALE_DESKTOPS", max(2, min(6, Cores() // jobs - 1)))
    except TableError as error:
        Say(str(error))
        return 2

    os.makedirs(Work, exist_ok=True)
    lock = open(os.path.join(Work, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except OSError:
        Say("another run of the fault table uses %s; wait for it to end" % os.path.relpath(Work, Root))
        return 1
    commit = subprocess.run(["git", "rev-parse", "HEAD"], cwd=Root, stdout=subprocess.PIPE, check=True,
                            text=True).stdout.strip()
    changed = subprocess.run(["git", "status", "--porcelain", "--untracked-files=no"], cwd=Root,
                             stdout=subprocess.PIPE, check=True, text=True).stdout.splitlines()
    changed = [line[3:] for line in changed if not line[3:].startswith(("tests/faults/", "scripts/faults.py"))]
    if changed:
        Say("the scratch trees hold commit %s; the changes to %s here are not in them" % (
            commit[:12], " ".join(changed)))
    # Nothing of an earlier run is left to be taken for this one's.
    for folder in (Trees, Logs):
        if os.path.exists(folder):
            shutil.rmtree(folder)

    control = Run(None, 1)
    runs = [Run(row, index) for index in range(1, repeats + 1) for row in rows]
    Say("commit %s: the control and %d runs of the rows %s, %d at once with %d desktops each" % (
        commit[:12], len(runs), " ".join(row["name"] for row in rows), jobs, desktops))
    runner = Runner()
    queue = [control] + runs
    queueLock = threading.Lock()

    def Worker(slot):
        while True:
            with queueLock:
                if not queue or runner.stopping:
                    return
                run = queue.pop(0)
                if control.state == "failed" and run is not control:
                    run.state = "not run"
                    run.detail = "the control run failed"
                    continue
            RunOne(runner, run, commit, slot, desktops)
            if runner.stopping:
                return
            named = "" if run.row is None else " (%d named)" % len(run.row["fails"])
            Say("%s: %s in %d s%s%s%s" % (run.name, run.state, run.seconds, Counts(run), named,
                                         (": " + run.detail) if run.detail else ""))

    def Interrupt(number, frame):
        raise KeyboardInterrupt()

    signal.signal(signal.SIGTERM, Interrupt)
    signal.signal(signal.SIGHUP, Interrupt)
    started = time.monotonic()
    workers = [threading.Thread(target=Worker, args=(slot,), daemon=True) for slot in range(1, jobs + 1)]
    try:
        for worker in workers:
            worker.start()
        while any(worker.is_alive() for worker in workers):
            for worker in workers:
                worker.join(0.2)
    except KeyboardInterrupt:
        Say("stopping: ending the runs' process groups")
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        runner.Stop()
        for worker in workers:
            worker.join()
        if not os.environ.get("FAULT_KEEP") and os.path.exists(Trees):
            shutil.rmtree(Trees, ignore_errors=True)
        return 130
    finally:
        if not os.environ.get("FAULT_KEEP") and os.path.isdir(Trees) and not os.listdir(Trees):
            os.rmdir(Trees)

    report = Report(rows, control, runs, commit, time.monotonic() - started)
    with open(os.path.join(Work, "table.txt"), "w", encoding="utf-8") as table:
        table.write(report)
    sys.stdout.write("\n" + report)
    if control.state != "passed":
        Say("the control run %s: the set-up does not pass the outside tests without a fault" % control.state)
    short = ["%s (%s)" % (row["name"], ", ".join(sorted({run.state for run in runs if run.row is row} - {"caught"})))
             for row in rows if any(run.state != "caught" for run in runs if run.row is row)]
    if short:
        Say("not caught in every run: %s; the runs' output is in %s" % ("; ".join(short), os.path.relpath(Logs, Root)))
    return 0 if control.state == "passed" and not short else 1


if __name__ == "__main__":
    sys.exit(Main())
