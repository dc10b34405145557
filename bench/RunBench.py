#!/usr/bin/python3
"""Measures the clock against the platform's floor and writes the table.

Runs inside scripts/headless.sh (its own Xvfb and wineserver). Each measured program is
started by the observer (BenchObserver.exe) under Wine; while it runs, this driver reads
the program's CPU time and peak memory from Linux, and the CPU time of the platform
processes that serve it (wineserver, Xvfb, Wine's desktop process).

Usage: RunBench.py --programs DIR --exe EXE --output FILE [--command TEXT] [--raw FILE] [--quick]
       RunBench.py --programs DIR --exe EXE --output FILE --from-raw FILE   (no measuring)
"""
import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import time

Rounds = 5             # alternating runs of each program per figure
SettleMs = 300         # from the first paint to the start of a measuring window
WindowMs = 10000       # the CPU window of each run
DialogWindowMs = 700   # how long the bare dialog runs before its peak memory is read
TicksPerRun = 12       # seconds watched per tick run

# The targets, each against the floor that a program built like the clock allows.
CpuRatioTarget = 1.05       # CPU per pass against the bare bars, or an excess within the lookups' cost
StartupRatioTarget = 1.10   # start-up to the first full paint against the bare bars
MemoryRatioTarget = 1.05    # peak memory against the bare dialog that starts COM and the common controls
TickAllowanceMs = 5.0       # the new second's 99th percentile above the bare bars'


def LitSegmentCounts():
    """Lit segments of each digit 0..9, counted in the tests' glyph table."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support", "ExpectedGlyphs.h")
    with open(path) as handle:
        rows = re.findall(r"\{\s*([01](?:\s*,\s*[01]){6})\s*\}", handle.read())
    if len(rows) != 10:
        raise SystemExit("bench: expected 10 glyphs in %s, found %d" % (path, len(rows)))
    return tuple(sum(int(flag) for flag in row.split(",")) for row in rows)


LitSegments = LitSegmentCounts()


def MeanLit(values):
    return sum(LitSegments[value] for value in values) / float(len(values))


# The requests of a pass averaged over a day of local time: 42 pages and one position per lit
# segment, 27.8 of them lit on average.
DayMeanRequests = (42 + MeanLit([hour // 10 for hour in range(24)]) + MeanLit([hour % 10 for hour in range(24)])
                   + 2 * (MeanLit(range(6)) + MeanLit(range(10))))


def WindowsPath(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def ReadText(path):
    try:
        with open(path, "rb") as handle:
            return handle.read()
    except OSError:
        return b""


def RequestsAt(moment):
    """The requests of a pass made while the local time is that of moment (Unix time)."""
    local = time.localtime(moment)
    digits = (local.tm_hour // 10, local.tm_hour % 10, local.tm_min // 10, local.tm_min % 10,
              local.tm_sec // 10, local.tm_sec % 10)
    return 42 + sum(LitSegments[digit] for digit in digits)


def MeanRequests(start, end):
    """The requests per pass averaged over a stretch of time, second by second."""
    total = 0.0
    moment = start
    while moment < end:
        step = min(end, int(moment) + 1) - moment
        total += RequestsAt(moment) * step
        moment += step
    return total / (end - start) if end > start else RequestsAt(start)


def FindProcesses(name, parentId=None):
    """The processes of this prefix whose name (as Linux keeps it, 15 characters) is name."""
    prefix = ("WINEPREFIX=" + os.environ["WINEPREFIX"]).encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        if ReadText("/proc/%s/comm" % entry).strip() != name[:15].encode():
            continue
        if parentId is not None:
            stat = ReadText("/proc/%s/stat" % entry).decode(errors="replace")
            if int(stat.rsplit(")", 1)[1].split()[1]) != parentId:
                continue
        elif prefix not in ReadText("/proc/%s/environ" % entry).split(b"\0"):
            continue
        found.append(int(entry))
    return found


def CpuNanos(processId):
    """CPU time of all the process's threads so far, in ns (the scheduler's own count)."""
    total = 0
    taskDirectory = "/proc/%d/task" % processId
    try:
        tasks = os.listdir(taskDirectory)
    except OSError:
        return 0
    for task in tasks:
        fields = ReadText("%s/%s/schedstat" % (taskDirectory, task)).split()
        if fields:
            total += int(fields[0])
    return total


def StatusKilobytes(processId, field):
    for line in ReadText("/proc/%d/status" % processId).decode().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return 0


def ResidentByFile(processId):
    """Resident kB per mapped file (anonymous memory under its kind), from smaps."""
    sizes = {}
    current = None
    for line in ReadText("/proc/%d/smaps" % processId).decode(errors="replace").splitlines():
        words = line.split()
        if not words:
            continue
        if "-" in words[0] and not words[0].endswith(":"):
            current = words[5] if len(words) > 5 else "[anonymous]"
        elif words[0] == "Rss:":
            sizes[current] = sizes.get(current, 0) + int(words[1])
    return sizes


def PlatformProcesses():
    """The processes that serve every program of this prefix: CPU spent there is the platform's."""
    platform = {}
    for name in ("wineserver", "wineserver32", "explorer.exe"):
        for processId in FindProcesses(name):
            platform[name] = processId
    for processId in FindProcesses("Xvfb", os.getppid()):
        platform["Xvfb"] = processId
    return platform


def Snapshot(processId, platform):
    return {"program": CpuNanos(processId), "platform": {name: CpuNanos(pid) for name, pid in platform.items()}}


def Observe(observer, program, settleMs, windowMs, ticks, arguments=(), memoryDetail=False):
    """One run of a program under the observer; returns what was measured."""
    command = ["wine", observer, str(settleMs), str(windowMs), str(ticks), WindowsPath(program)] + list(arguments)
    run = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    name = os.path.basename(program)
    result = {"ticks": [], "misses": 0, "wrong": []}
    processId = None
    platform = PlatformProcesses()
    observerIds = []
    for line in run.stdout:
        words = line.split()
        if not words:
            continue
        if words[0] == "painted":
            result["startup"] = float(words[1])
            candidates = FindProcesses(name)
            observerIds = FindProcesses("BenchObserver.exe")
            if len(candidates) != 1:
                raise SystemExit("bench: expected one %s, found %s" % (name, candidates))
            processId = candidates[0]
        elif words[0] in ("begin", "end", "ticks-begin", "ticks-end"):
            snapshot = Snapshot(processId, platform)
            snapshot["observer"] = sum(CpuNanos(pid) for pid in observerIds)
            result[words[0]] = {"passes": int(words[1]), "ms": float(words[2]), "cpu": snapshot, "wall": time.time()}
            result["peak"] = StatusKilobytes(processId, "VmHWM")
            if words[0] == "end" and memoryDetail:
                result["resident"] = ResidentByFile(processId)
            if words[0] == ("ticks-end" if ticks > 0 else "end"):
                run.stdin.write("close\n")
                run.stdin.flush()
        elif words[0] == "tick":
            result["ticks"].append(float(words[1]))
            result.setdefault("tickPasses", []).append(int(words[2]))
        elif words[0] == "miss":
            result["misses"] += 1
        elif words[0] == "wrong":
            result["wrong"].append(words[1:])
        elif words[0] == "rounds":
            result["rounds"] = int(words[1])
            result["requests"] = int(words[2])
        elif words[0] == "exit":
            result["exit"] = int(words[1])
        elif words[0] == "error":
            raise SystemExit("bench: observer: " + line.strip())
    run.wait()
    if "exit" not in result:
        raise SystemExit("bench: the observer ended early on " + name)
    return result


def LoopFigures(result, first="begin", last="end"):
    """Passes per second, CPU per pass of the program (µs), platform CPU per pass (µs)."""
    begin, end = result[first], result[last]
    passes = end["passes"] - begin["passes"]
    seconds = (end["ms"] - begin["ms"]) / 1000.0
    program = (end["cpu"]["program"] - begin["cpu"]["program"]) / 1000.0
    platform = {name: (end["cpu"]["platform"][name] - begin["cpu"]["platform"][name]) / 1000.0
                for name in begin["cpu"]["platform"]}
    observer = (end["cpu"]["observer"] - begin["cpu"]["observer"]) / 1000.0
    requests = MeanRequests(begin["wall"], end["wall"])
    return {
        "requests": requests,
        "cpuPerPassAtMean": program / passes / requests * DayMeanRequests,
        "passes": passes,
        "seconds": seconds,
        "rate": passes / seconds,
        "cpuPerPass": program / passes,
        "cpuPerSecond": program / seconds / 1e6,
        "platformPerPass": {name: value / passes for name, value in platform.items()},
        "observerPerSecond": observer / seconds / 1e6,
    }


def RunPassCost(program):
    """PassCost.exe, told where to read its own thread's CPU time; returns its medians."""
    run = subprocess.Popen(["wine", program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    giveUp = time.monotonic() + 30
    candidates = []
    while not candidates and time.monotonic() < giveUp and run.poll() is None:
        time.sleep(0.01)
        candidates = FindProcesses("PassCost.exe")
    if len(candidates) != 1:
        run.kill()
        raise SystemExit("bench: expected one PassCost.exe, found %s" % candidates)
    # The process's first thread is the one that runs the program.
    run.stdin.write("Z:\\proc\\%d\\task\\%d\\schedstat\n" % (candidates[0], candidates[0]))
    run.stdin.flush()
    result = {}
    for line in run.stdout:
        words = line.split()
        if not words:
            continue
        if words[0] == "requests":
            result[words[1]] = {"cpu": float(words[2]), "wall": float(words[3]), "requests": float(words[4])}
        elif words[0] == "rest":
            result[words[1]]["restWall"] = float(words[2])
        elif words[0] == "sleep":
            result["sleep"] = float(words[1])
        elif words[0] == "passes":
            result["passes"] = int(words[1])
        elif words[0] == "error":
            raise SystemExit("bench: PassCost: " + line.strip())
    run.wait()
    if "kept" not in result or "lookup" not in result:
        raise SystemExit("bench: PassCost.exe measured nothing")
    return result


def Median(values):
    return statistics.median(values) if values else float("nan")


def Percentile(values, fraction):
    """Nearest rank: the smallest value with at least fraction of all values at or below it."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = max(1, -(-int(round(fraction * 1000)) * len(ordered) // 1000))
    return ordered[rank - 1]


def ExeSections(path):
    """Raw size of each section of a PE file, where Debian's pefile module is at hand."""
    try:
        import pefile
    except ImportError:
        return {}
    image = pefile.PE(path, fast_load=True)
    return {section.Name.rstrip(b"\0").decode(): section.SizeOfRawData for section in image.sections}


def Progress(text):
    print("bench: " + text, file=sys.stderr, flush=True)


def CpuModel():
    for line in ReadText("/proc/cpuinfo").decode(errors="replace").splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return "unknown"


def WineVersion():
    try:
        return subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
    except OSError:
        return "unknown"


def Milliseconds(micros):
    return "%.2f ms" % (micros / 1000.0)


def Ratio(program, baseline):
    return program / baseline if baseline else float("nan")


def Measure(programs, exe):
    """All the runs, in the order that keeps each program next to its baseline."""
    observer = os.path.join(programs, "BenchObserver.exe")
    clock = os.path.join(programs, "QuorvaleBench.exe")
    bars = os.path.join(programs, "BareBars.exe")
    dialog = os.path.join(programs, "BareDialog.exe")
    runs = {"clock": [], "bars": [], "dialog": [], "dialogCom": []}
    # The first start in a prefix loads everything from disk; it is not counted.
    Progress("warming up")
    Observe(observer, dialog, 0, 0, 0)
    Observe(observer, clock, 0, 300, 0)
    for round in range(Rounds):
        Progress("round %d of %d: the clock and the bare bars (%.0f s each), the bare dialog plain and with COM"
                 % (round + 1, Rounds, (SettleMs + WindowMs) / 1000.0 + TicksPerRun + 1))
        runs["clock"].append(Observe(observer, clock, SettleMs, WindowMs, TicksPerRun, memoryDetail=round == 0))
        runs["bars"].append(Observe(observer, bars, SettleMs, WindowMs, TicksPerRun))
        runs["dialog"].append(Observe(observer, dialog, 200, DialogWindowMs, 0, memoryDetail=round == 0))
        runs["dialogCom"].append(Observe(observer, dialog, 200, DialogWindowMs, 0, ["com"]))
    Progress("what the requests of a pass cost, with and without GetDlgItem")
    runs["passCost"] = RunPassCost(os.path.join(programs, "PassCost.exe"))
    runs["sizes"] = {"exe": os.path.getsize(exe), "dialog": os.path.getsize(os.path.join(programs, "BareDialogPlain.exe"))}
    runs["sections"] = {"exe": ExeSections(exe), "dialog": ExeSections(os.path.join(programs, "BareDialogPlain.exe"))}
    return runs


def Summarise(runs):
    """The figures of the table and of the notes, from the runs."""
    figures = {}
    for name in ("clock", "bars"):
        loops = [LoopFigures(run) for run in runs[name]]
        observed = [LoopFigures(run, "ticks-begin", "ticks-end") for run in runs[name]]
        ticks = [tick for run in runs[name] for tick in run["ticks"]]
        figures[name] = {
            "cpuPerPass": Median([loop["cpuPerPass"] for loop in loops]),
            "cpuPerPassAtMean": Median([loop["cpuPerPassAtMean"] for loop in loops]),
            "cpuPerPassAtMeanRuns": [loop["cpuPerPassAtMean"] for loop in loops],
            "requests": Median([loop["requests"] for loop in loops]),
            "rate": Median([loop["rate"] for loop in loops]),
            "cpuPerSecond": Median([loop["cpuPerSecond"] for loop in loops]),
            "platformPerPass": {key: Median([loop["platformPerPass"].get(key, 0) for loop in loops])
                                for key in loops[0]["platformPerPass"]},
            "observedRate": Median([loop["rate"] for loop in observed]),
            "observedCpuPerPass": Median([loop["cpuPerPass"] for loop in observed]),
            "observerPerSecond": Median([loop["observerPerSecond"] for loop in observed]),
            "requestsPerSecond": Median([run.get("requests", 0) / loop["seconds"] for run, loop in zip(runs[name], observed)]),
            "startup": Median([run["startup"] for run in runs[name]]),
            "peak": Median([run["peak"] for run in runs[name]]),
            "ticks": ticks,
            "tickPasses": [passes for run in runs[name] for passes in run.get("tickPasses", [])],
            "tickP90": Percentile(ticks, 0.9),
            "tickMedian": Median(ticks),
            "tickP99": Percentile(ticks, 0.99),
            "tickMax": max(ticks) if ticks else float("nan"),
            "misses": sum(run["misses"] for run in runs[name]),
            "wrong": sum(len(run["wrong"]) for run in runs[name]),
            "exits": [run.get("exit") for run in runs[name]],
            "perRun": [(run["startup"], loop["rate"], loop["cpuPerPass"], loop["requests"], run["peak"], Median(run["ticks"]),
                        run.get("exit"))
                       for run, loop in zip(runs[name], loops)],
        }
    # What the clock's GetDlgItem before each request costs a pass at the day's mean requests.
    cost = runs["passCost"]
    figures["lookupCost"] = (cost["lookup"]["cpu"] - cost["kept"]["cpu"]) / cost["lookup"]["requests"] * DayMeanRequests
    for name in ("dialog", "dialogCom"):
        figures[name] = {
            "startup": Median([run["startup"] for run in runs[name]]),
            "peak": Median([run["peak"] for run in runs[name]]),
            "exits": [run.get("exit") for run in runs[name]],
            "perRun": [(run["startup"], run["peak"], run.get("exit")) for run in runs[name]],
        }
    return figures


def TableRows(figures, sizes):
    clock, bars, dialog, com = figures["clock"], figures["bars"], figures["dialog"], figures["dialogCom"]
    rows = []

    def Row(number, what, program, baseline, difference, ratio, target="—", met=None):
        rows.append((number, what, program, baseline, difference, "%.2f" % ratio, target,
                     "—" if met is None else ("yes" if met else "no")))

    def Megabytes(kilobytes):
        return "%.1f MB" % (kilobytes / 1024.0)

    excess = clock["cpuPerPassAtMean"] - bars["cpuPerPassAtMean"]
    ratio = Ratio(clock["cpuPerPassAtMean"], bars["cpuPerPassAtMean"])
    Row("1", "CPU per main-loop pass (the program's process, at %.1f requests)" % DayMeanRequests,
        Milliseconds(clock["cpuPerPassAtMean"]), Milliseconds(bars["cpuPerPassAtMean"]) + " (bare bars)",
        "%+.2f ms" % (excess / 1000.0), ratio,
        "ratio ≤ %.2f, or difference ≤ %s (the lookups)" % (CpuRatioTarget, Milliseconds(figures["lookupCost"])),
        ratio <= CpuRatioTarget or excess <= figures["lookupCost"])
    Row("1", "Main-loop passes per second", "%.1f" % clock["rate"], "%.1f (bare bars)" % bars["rate"],
        "%+.1f" % (clock["rate"] - bars["rate"]), Ratio(clock["rate"], bars["rate"]))
    ratio = Ratio(clock["startup"], bars["startup"])
    Row("2", "Start-up to first full paint", "%.0f ms" % clock["startup"], "%.0f ms (bare bars)" % bars["startup"],
        "%+.0f ms" % (clock["startup"] - bars["startup"]), ratio, "ratio ≤ %.2f" % StartupRatioTarget,
        ratio <= StartupRatioTarget)
    Row("2", "Start-up to first full paint, against the empty dialog (information)", "%.0f ms" % clock["startup"],
        "%.0f ms (bare dialog)" % dialog["startup"], "%+.0f ms" % (clock["startup"] - dialog["startup"]),
        Ratio(clock["startup"], dialog["startup"]))
    ratio = Ratio(clock["peak"], com["peak"])
    Row("3", "Peak memory (VmHWM)", Megabytes(clock["peak"]), Megabytes(com["peak"]) + " (bare dialog + COM)",
        "%+.1f MB" % ((clock["peak"] - com["peak"]) / 1024.0), ratio, "ratio ≤ %.2f" % MemoryRatioTarget,
        ratio <= MemoryRatioTarget)
    Row("3", "Peak memory, against the empty dialog (information)", Megabytes(clock["peak"]),
        Megabytes(dialog["peak"]) + " (bare dialog)", "%+.1f MB" % ((clock["peak"] - dialog["peak"]) / 1024.0),
        Ratio(clock["peak"], dialog["peak"]))
    Row("4", "New second shown, median of %d ticks" % len(clock["ticks"]), "%.1f ms" % clock["tickMedian"],
        "%.1f ms (bare bars, %d ticks)" % (bars["tickMedian"], len(bars["ticks"])),
        "%+.1f ms" % (clock["tickMedian"] - bars["tickMedian"]), Ratio(clock["tickMedian"], bars["tickMedian"]))
    difference = clock["tickP99"] - bars["tickP99"]
    Row("4", "New second shown, 99th percentile", "%.1f ms" % clock["tickP99"], "%.1f ms (bare bars)" % bars["tickP99"],
        "%+.1f ms" % difference, Ratio(clock["tickP99"], bars["tickP99"]), "difference ≤ %.0f ms" % TickAllowanceMs,
        difference <= TickAllowanceMs)
    Row("5", "Size of dist/Quorvale.exe", "%d bytes" % sizes["exe"], "%d bytes (bare dialog)" % sizes["dialog"],
        "%+d bytes" % (sizes["exe"] - sizes["dialog"]), Ratio(sizes["exe"], sizes["dialog"]))
    return rows


def MarkdownTable(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "|".join("---" for _ in header) + "|"]
    lines += ["| " + " | ".join(str(cell) for cell in row) + " |" for row in rows]
    return "\n".join(lines)


TableHeader = ("Row", "Figure", "Quorvale", "Baseline", "Difference", "Ratio", "Target", "Met")


def Notes(figures, runs):
    """The part of the document that says where the time goes, with this run's numbers."""
    clock, bars, dialog, com = figures["clock"], figures["bars"], figures["dialog"], figures["dialogCom"]
    cost = runs["passCost"]
    kept, lookup = cost["kept"], cost["lookup"]
    lookups = lookup["requests"]
    lines = []
    add = lines.append

    add("### Row 1: the main loop")
    add("")
    add("Per pass, the clock sends 42 page requests and one position request per lit segment, each an "
        "SBM_SETSCROLLINFO with immediate redraw, and finds each bar afresh with GetDlgItem before its request; "
        "no handle is kept between requests, by design. The bare bars send the same requests to handles they keep.")
    add("")
    add("- CPU per pass beyond the bare bars, at the same %.1f requests: %.0f µs in the clock's process (%.1f%%). "
        "Run by run the figure ranges from %s to %s for the clock and from %s to %s for the bare bars: the "
        "load of the machine moves whole runs by several per cent. (Both read the local time and light its segments, so a "
        "window's requests per pass depend on when it ran: the measured CPU per pass is scaled by %.1f over the "
        "window's mean, given in the runs below.)"
        % (DayMeanRequests, clock["cpuPerPassAtMean"] - bars["cpuPerPassAtMean"],
           100.0 * (Ratio(clock["cpuPerPassAtMean"], bars["cpuPerPassAtMean"]) - 1),
           Milliseconds(min(clock["cpuPerPassAtMeanRuns"])), Milliseconds(max(clock["cpuPerPassAtMeanRuns"])),
           Milliseconds(min(bars["cpuPerPassAtMeanRuns"])), Milliseconds(max(bars["cpuPerPassAtMeanRuns"])),
           DayMeanRequests))
    add("- PassCost.exe runs passes like these in one process, %d of each kind, alternating pass by pass between "
        "sending to kept handles and calling GetDlgItem before each request (%.0f requests per pass); it reads its "
        "thread's CPU time from Linux before and after the requests of each pass (medians):"
        % (cost["passes"], lookups))
    add("")
    add(MarkdownTable(("Requests of a pass", "CPU", "Wall time"), [
        ("to kept handles", Milliseconds(kept["cpu"]), Milliseconds(kept["wall"])),
        ("GetDlgItem before each", Milliseconds(lookup["cpu"]), Milliseconds(lookup["wall"])),
        ("difference per GetDlgItem", "%.1f µs" % ((lookup["cpu"] - kept["cpu"]) / lookups),
         "%.1f µs" % ((lookup["wall"] - kept["wall"]) / lookups)),
    ]))
    add("")
    add("  The lookups add %.0f µs of CPU to the requests of a pass (%.0f%% of them, measured pass against pass in "
        "one process, which the load moves far less than whole runs): under Wine each GetDlgItem asks the wineserver for "
        "the dialog's list of children and then reads the identifier of each child until it finds the bar. They "
        "are the whole of what the clock does beyond the bare bars in a pass (a relay trace of both shows the same "
        "calls per pass apart from GetDlgItem), and the clock's design requires them: each request finds its bar "
        "afresh and no handle is kept. The rest is the platform's: %.2f ms of CPU for the requests even to kept "
        "handles, because Wine repaints a bar on every SBM_SETSCROLLINFO with redraw, whether or not anything "
        "changed." % (lookup["cpu"] - kept["cpu"], 100.0 * (lookup["cpu"] - kept["cpu"]) / kept["cpu"],
                      kept["cpu"] / 1000.0))
    excess = clock["cpuPerPassAtMean"] - bars["cpuPerPassAtMean"]
    beyond = excess - figures["lookupCost"]
    spread = min(max(values) - min(values) for values in (clock["cpuPerPassAtMeanRuns"], bars["cpuPerPassAtMeanRuns"]))
    verdict = ("within what the lookups cost" if beyond <= 0 else
               "%.0f µs more than the lookups cost%s" % (
                   beyond, ", less than the spread of either program's runs (%s at the least), so the load of the "
                   "machine decides it" % Milliseconds(spread) if beyond < spread else ""))
    add("- The target: the clock's CPU per pass may lie %.0f%% above the bare bars', or above them by no more than "
        "these lookups cost at the mean of %.1f requests, %.0f µs (%.1f µs each). Measured between whole runs the "
        "clock lies %.0f µs above the bare bars, %s."
        % (100.0 * (CpuRatioTarget - 1), DayMeanRequests, figures["lookupCost"], figures["lookupCost"] / DayMeanRequests,
           excess, verdict))
    add("- The loop's own logic (the sweep rule, the time text, the glyphs) is about a thousand instructions per "
        "pass, measured natively with callgrind against a window layer that does nothing: well under a "
        "microsecond.")
    add("- CPU of the processes that serve the program, per pass (not in row 1): "
        + "; ".join("%s %s (clock) and %s (bare bars)" % (name.replace("wineserver32", "wineserver"), Milliseconds(value),
                                                           Milliseconds(bars["platformPerPass"].get(name, 0)))
                    for name, value in sorted(clock["platformPerPass"].items()) if value >= 5))
    add("- A pass lasts %.1f ms in the clock and %.1f ms in the bare bars (1000 / passes per second): the requests' "
        "wall time, %.1f ms to kept handles in PassCost.exe, mostly waits for the wineserver and the X server, and "
        "Sleep(10) takes %.2f ms." % (1000.0 / clock["rate"], 1000.0 / bars["rate"], kept["wall"] / 1000.0, cost["sleep"] / 1000.0))
    add("")
    add("### Row 2: start-up")
    add("")
    add("- The bare bars create and paint the same 42 bars at the same places and run one pass before their mark: "
        "they stand painted after %.0f ms, the clock after %.0f ms (ratio %.2f; the target is %.2f). Before that mark "
        "the clock does more than they do: it starts COM and the common controls, keeps a record of each window, "
        "gives each bar the dialog's font and its creation state, sets its icon, and finds each bar with GetDlgItem "
        "for its range, first position and page."
        % (bars["startup"], clock["startup"], Ratio(clock["startup"], bars["startup"]), StartupRatioTarget))
    add("- The bare dialog that also starts COM and the common controls, as the clock must: %.0f ms (plain: %.0f ms)."
        % (com["startup"], dialog["startup"]))
    add("- Against the empty dialog (information): beyond it the clock needs %.0f ms and the bare bars %.0f ms. "
        "Creating 42 child windows under Wine costs a few wineserver requests each, and painting them one redraw "
        "each; the bare bars stand at ratio %.2f to the empty dialog, so it is no floor for a program that shows "
        "these 42 bars."
        % (clock["startup"] - dialog["startup"], bars["startup"] - dialog["startup"],
           Ratio(bars["startup"], dialog["startup"])))
    add("- Start-up is the figure that varies most from run to run (see the runs below): it is mostly waiting for "
        "the wineserver and the X server, so it follows the load of the machine.")
    add("")
    add("### Row 3: memory")
    add("")
    add("- The floor is the bare dialog that also starts COM and the common controls, as the clock must: it peaks "
        "at %.1f MB, and the clock stands at ratio %.2f to it (the target is %.2f). Against the plain bare dialog "
        "(information) that floor stands at ratio %.2f: the memory beyond the empty dialog is what Wine maps and "
        "allocates for OLE32 and COMCTL32; the clock's own data (its grids and a table of 128 window records) is a "
        "few kilobytes."
        % (com["peak"] / 1024.0, Ratio(clock["peak"], com["peak"]), MemoryRatioTarget, Ratio(com["peak"], dialog["peak"])))
    clockResident = runs["clock"][0].get("resident", {})
    dialogResident = runs["dialog"][0].get("resident", {})
    differences = sorted(((clockResident.get(name, 0) - dialogResident.get(name, 0), name)
                          for name in set(clockResident) | set(dialogResident)), reverse=True)
    shown = [(os.path.basename(name), "%d kB" % delta) for delta, name in differences if delta >= 100][:10]
    if shown:
        add("- Resident memory that the clock has beyond the bare dialog, by mapping, at the end of the first runs "
            "(from /proc/PID/smaps):")
        add("")
        add(MarkdownTable(("Mapping", "Clock minus bare dialog"), shown))
    add("")
    add("### Row 4: time to show a new second")
    add("")
    add("- The clock reads the time after a pass's requests, so a new second shows in the pass after the one "
        "that noticed it: between one and two pass lengths after the second begins. Watched, the clock makes "
        "%.1f passes per second (%.1f ms each), so its ticks fall between %.0f and %.0f ms; the bare bars, built "
        "the same way, make %.1f." % (clock["observedRate"], 1000.0 / clock["observedRate"], 1000.0 / clock["observedRate"],
                                      2000.0 / clock["observedRate"], bars["observedRate"]))
    for name, label in (("clock", "clock"), ("bars", "bare bars")):
        passLength = 1000.0 / figures[name]["observedRate"]
        counted = figures[name]["tickPasses"]
        add("- %s: ticks at the median %.1f ms, 90th percentile %.1f, 99th %.1f, slowest %.1f ms; %d of %d within two "
            "pass lengths (%.1f ms); the program counted two passes from the start of the second to the answer in "
            "%d ticks, one in %d, three or more in %d." % (
                label[0].upper() + label[1:], figures[name]["tickMedian"], figures[name]["tickP90"], figures[name]["tickP99"],
                figures[name]["tickMax"], sum(1 for tick in figures[name]["ticks"] if tick <= 2 * passLength),
                len(figures[name]["ticks"]), 2 * passLength, counted.count(2), counted.count(1),
                sum(1 for passes in counted if passes >= 3)))
    late = sum(1 for name in ("clock", "bars") for passes in figures[name]["tickPasses"] if passes >= 3)
    if late == 0:
        add("  So a slow tick is made of slow passes (the machine was busy), not of a second noticed late.")
    add("- A loop built this way shows a second at worst two whole passes after it began, and on this machine two "
        "passes of Sleep(10) (%.2f ms) and the requests (%.1f ms to kept handles) take %.1f ms even when nothing "
        "else runs, for the bare bars as much as for the clock; a slow pass of a busy machine shows in both. So "
        "the target is set against the bare bars: the clock's 99th percentile may lie at most %.0f ms above theirs, "
        "%.1f ms here; it lies %.1f ms %s it."
        % (cost["sleep"] / 1000.0, kept["wall"] / 1000.0, 2 * (cost["sleep"] + kept["wall"]) / 1000.0, TickAllowanceMs,
           bars["tickP99"], abs(clock["tickP99"] - bars["tickP99"]),
           "above" if clock["tickP99"] >= bars["tickP99"] else "below"))
    add("- The watch costs the program: %.1f passes per second while watched against %.1f in the quiet window; the "
        "observer sends %.0f requests per second and uses %.1f%% of a core."
        % (clock["observedRate"], clock["rate"], clock["requestsPerSecond"], 100.0 * clock["observerPerSecond"]))
    add("- Ticks not shown within a second: %d (clock), %d (bare bars). Checks of all 42 bars after a tick that "
        "found another time: %d (clock), %d (bare bars)." % (clock["misses"], bars["misses"], clock["wrong"], bars["wrong"]))
    add("")
    add("### Row 5: size")
    add("")
    sections = runs["sections"]
    if sections["exe"]:
        names = sorted(set(sections["exe"]) | set(sections["dialog"]))
        add(MarkdownTable(("Section", "dist/Quorvale.exe", "bare dialog"),
                          [(name, sections["exe"].get(name, 0), sections["dialog"].get(name, 0)) for name in names]))
        add("")
    add("Both are linked statically with the C++ runtime. The exe's extra bytes are its code (the window layer, "
        "the model, the dialog template), its imports of COMCTL32 and OLE32, its unwind tables and its icon "
        "(.rsrc); there is no target for this row.")
    return "\n".join(lines)


def RunsTable(figures):
    rows = []
    for name, label in (("clock", "clock"), ("bars", "bare bars")):
        for number, (startup, rate, cpu, requests, peak, tick, code) in enumerate(figures[name]["perRun"], 1):
            rows.append((label, number, "%.0f ms" % startup, "%.1f" % rate, Milliseconds(cpu), "%.1f" % requests,
                         "%.1f MB" % (peak / 1024.0), "%.1f ms" % tick, code))
    for name, label in (("dialog", "bare dialog"), ("dialogCom", "bare dialog + COM")):
        for number, (startup, peak, code) in enumerate(figures[name]["perRun"], 1):
            rows.append((label, number, "%.0f ms" % startup, "—", "—", "—", "%.1f MB" % (peak / 1024.0), "—", code))
    return MarkdownTable(("Program", "Run", "First paint", "Passes/s", "CPU/pass", "Requests/pass", "Peak memory",
                          "Median tick", "Exit code"), rows)


def Document(table, figures, runs, meta):
    return "\n".join([
        "# Performance",
        "",
        "Measured by `%s` on %s: %d cores (%s), Linux %s, %s, headless under Xvfb (scripts/headless.sh) with "
        "the classic look. The driver ran as `%s`. Load average (1 minute) from other work on the machine: %.2f "
        "at the start, %.2f at the end; the measurement took %.0f s."
        % (meta["command"], meta["date"], meta["cores"], meta["cpu"], meta["kernel"], meta["wine"], meta["driver"],
           meta["loadStart"], meta["loadEnd"], meta["seconds"]),
        "",
        table,
        "",
        "Each figure is the median of %d runs of the program alternating with %d of its baseline; the tick figures "
        "pool the ticks of those runs (%d per run; the 99th percentile is the nearest rank). The difference and "
        "the ratio compare the Quorvale and Baseline columns." % (Rounds, Rounds, TicksPerRun),
        "",
        "Each target is set against the floor that a program built like the clock allows. For CPU, start-up and "
        "the new second the floor is the bare bars, which show the same 42 bars and send them the same requests "
        "to kept handles; CPU per pass is also met when the clock's excess over them is within the measured cost "
        "of the GetDlgItem lookups that the clock makes by design (each request finds its bar afresh). For memory "
        "the floor is the bare dialog that starts COM and the common controls, as the clock must. The empty "
        "dialog cannot show 42 bars; its figures are given as information.",
        "",
        "## What is measured",
        "",
        "- **The programs.** The clock is measured in its benchmark build, bench/QuorvaleBench.exe: the objects of "
        "dist/Quorvale.exe linked with a pass counter that the linker puts in front of PumpStep (`--wrap`); the "
        "shipped exe counts nothing and prints nothing. The bare bars (bench/BareBars.cpp) create the clock's 42 scroll "
        "bars, at its places and with its styles (the layout of window/SegmentBars.cpp), in a plain dialog from an "
        "in-memory template, without the clock's window records, and, per pass, send the clock's requests for the current "
        "local time to handles they keep, read the time, and take one message or sleep 10 ms. The bare dialog "
        "(bench/BareDialog.cpp) shows an empty dialog of the clock window's size from an in-memory template; with "
        "COM it first starts COM and the common controls as the clock does.",
        "- **A run.** bench/BenchObserver.exe, a Win32 program beside the measured one under the same wineserver, "
        "creates a small shared block for the counters, reads the performance counter and starts the program with "
        "CreateProcess.",
        "- **Row 1.** A quiet window of %.0f s, %.1f s after the first paint, in which nothing is asked of the program. "
        "CPU is the scheduler's count for all threads of the program's Linux process (/proc/PID/task/*/schedstat); "
        "the wineserver's and the X server's work for it is not included and is given below. Passes come from the "
        "counter. The requests of a pass follow the time shown (42 pages and one position per lit segment), so "
        "CPU per pass is given for the mean over a day, %.1f requests: the measured figure times %.1f over the "
        "window's own mean." % (WindowMs / 1000.0, SettleMs / 1000.0, DayMeanRequests, DayMeanRequests),
        "- **Row 2.** From just before CreateProcess to the first call of PumpStep, which the benchmark build "
        "stamps: by then the window has been shown and painted with its 42 bars (RedrawWindow with RDW_UPDATENOW) "
        "and the first pass has put the start time on the bars. The bare programs stamp the same moment (after "
        "ShowWindow and UpdateWindow, and for the bare bars after their first pass). A stamp from inside, because "
        "under Wine the bars' state can only be read from outside by a message that the program answers when it "
        "next looks at its queue, which is that same moment.",
        "- **Row 3.** The process's VmHWM (peak resident set, the counterpart of the peak working set) at the end "
        "of its run.",
        "- **Row 4.** After the quiet window the observer watches %d ticks from outside. It reads the precise "
        "system time every millisecond (timeBeginPeriod(1)) and knows when each second began. From then it polls, "
        "with SBM_GETSCROLLINFO, the bar that the new time changes last in the program's request order; the tick "
        "is the time from the start of the second to the answer that first reports the bar's new page. It then "
        "reads all 42 bars once and decodes them, which must give the new time. Under Wine a scroll-info request to "
        "another process is a sent message that the program answers only inside PeekMessageA, once per pass, and "
        "answering is work done in the program's pass; so the observer asks one bar while a tick is due and "
        "nothing in between (its cost is given below)." % TicksPerRun,
        "- **Row 5.** File sizes: dist/Quorvale.exe against the bare dialog built with the project's flags "
        "(-O3, static C++ runtime, stripped), without the counters (bench/BareDialogPlain.exe).",
        "",
        "## Where the time goes",
        "",
        Notes(figures, runs),
        "",
        "## Runs",
        "",
        RunsTable(figures),
        "",
    ])


def Main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", required=True, help="the directory of the benchmark's Windows programs")
    parser.add_argument("--exe", required=True, help="the shipped exe, whose size is compared")
    parser.add_argument("--output", required=True, help="the document to write")
    parser.add_argument("--command", default="make bench", help="the command to name in the document")
    parser.add_argument("--quick", action="store_true", help="few and short runs, to try the benchmark out")
    parser.add_argument("--raw", help="a file to keep every run's measurements in, as JSON")
    parser.add_argument("--from-raw", help="write the document from such a file instead of measuring")
    arguments = parser.parse_args()
    if arguments.quick:
        global Rounds, WindowMs, TicksPerRun
        Rounds, WindowMs, TicksPerRun = 2, 2000, 3
    started = time.monotonic()
    meta = {
        "command": arguments.command,
        "date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
        "cores": os.cpu_count(),
        "cpu": CpuModel(),
        "kernel": os.uname().release,
        "wine": WineVersion(),
        "loadStart": os.getloadavg()[0],
        "driver": " ".join([sys.executable] + sys.argv),
    }
    if arguments.from_raw:
        with open(arguments.from_raw) as handle:
            kept = json.load(handle)
        meta, runs = kept["meta"], kept["runs"]
    else:
        runs = Measure(arguments.programs, arguments.exe)
        meta["loadEnd"] = os.getloadavg()[0]
        meta["seconds"] = time.monotonic() - started
    if arguments.raw and not arguments.from_raw:
        with open(arguments.raw, "w") as handle:
            json.dump({"meta": meta, "runs": runs}, handle, indent=1)
    figures = Summarise(runs)
    table = MarkdownTable(TableHeader, TableRows(figures, runs["sizes"]))
    print(table)
    with open(arguments.output, "w") as handle:
        handle.write(Document(table, figures, runs, meta))
    Progress("wrote %s (%.0f s)" % (arguments.output, meta["seconds"]))


if __name__ == "__main__":
    Main()
