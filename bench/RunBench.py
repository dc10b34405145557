#!/usr/bin/python3
"""Measures the clock against the platform's floor and writes the table.

Runs inside scripts/headless.sh (its own Xvfb and wineserver). Each measured program is
started by the observer (BenchObserver.exe) under Wine; while it runs, this driver reads
the program's CPU time and peak memory from Linux, and the CPU time of the platform
processes that serve it (wineserver, Xvfb, Wine's desktop process).

Usage: RunBench.py --programs DIR --exe EXE --output FILE [--command TEXT] [--raw FILE] [--quick]
       RunBench.py --programs DIR --exe EXE --output FILE --from-raw FILE   (no measuring)

The output document is written by hand but for two parts, each between its marker lines
(TableMarkers and RunsMarkers below): the table of the figures, and the runs with what the notes
quote. Only those parts are replaced; without their markers the bench stops before it measures.
"""
import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))

from ReadExpected import ReadBarConstants, ReadGlyphTable   # noqa: E402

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
    table = ReadGlyphTable()
    return tuple(sum(table[str(digit)]) for digit in range(10))


LitSegments = LitSegmentCounts()
Bars = ReadBarConstants()
BarCount = Bars["Digits"] * Bars["Segments"]


def MeanLit(values):
    return sum(LitSegments[value] for value in values) / float(len(values))


# The requests of a pass averaged over a day of local time: 42 pages and one position per lit
# segment, 27.8 of them lit on average.
DayMeanRequests = (BarCount + MeanLit([hour // 10 for hour in range(24)]) + MeanLit([hour % 10 for hour in range(24)])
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
    return BarCount + sum(LitSegments[digit] for digit in digits)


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


def PassCostTable(runs):
    kept, lookup = runs["passCost"]["kept"], runs["passCost"]["lookup"]
    lookups = lookup["requests"]
    return MarkdownTable(("Requests of a pass", "CPU", "Wall time"), [
        ("to kept handles", Milliseconds(kept["cpu"]), Milliseconds(kept["wall"])),
        ("GetDlgItem before each", Milliseconds(lookup["cpu"]), Milliseconds(lookup["wall"])),
        ("difference per GetDlgItem", "%.1f µs" % ((lookup["cpu"] - kept["cpu"]) / lookups),
         "%.1f µs" % ((lookup["wall"] - kept["wall"]) / lookups)),
    ])


def ResidentRows(runs):
    """The mappings where the clock holds 100 kB or more beyond the bare dialog, at the end of the first runs."""
    clockResident = runs["clock"][0].get("resident", {})
    dialogResident = runs["dialog"][0].get("resident", {})
    differences = sorted(((clockResident.get(name, 0) - dialogResident.get(name, 0), name)
                          for name in set(clockResident) | set(dialogResident)), reverse=True)
    return [(os.path.basename(name), "%d kB" % delta) for delta, name in differences if delta >= 100][:10]


def NoteRows(figures, runs):
    """The figures that the notes of docs/PERFORMANCE.md quote beyond the table, by row."""
    clock, bars, dialog, com = figures["clock"], figures["bars"], figures["dialog"], figures["dialogCom"]
    cost = runs["passCost"]
    kept, lookup = cost["kept"], cost["lookup"]
    rows = []

    def Add(row, figure, value):
        rows.append((row, figure, value))

    def Pair(clockValue, barsValue):
        return "%s (clock); %s (bare bars)" % (clockValue, barsValue)

    def Span(values):
        return "%s to %s" % (Milliseconds(min(values)), Milliseconds(max(values)))

    excess = clock["cpuPerPassAtMean"] - bars["cpuPerPassAtMean"]
    Add("1", "CPU per pass at %.1f requests beyond the bare bars" % DayMeanRequests,
        "%.0f µs (%.1f%%)" % (excess, 100.0 * (Ratio(clock["cpuPerPassAtMean"], bars["cpuPerPassAtMean"]) - 1)))
    Add("1", "CPU per pass at %.1f requests, run by run" % DayMeanRequests,
        Pair(Span(clock["cpuPerPassAtMeanRuns"]), Span(bars["cpuPerPassAtMeanRuns"])))
    Add("1", "PassCost.exe: passes of each kind; requests per pass", "%d; %.0f" % (cost["passes"], lookup["requests"]))
    lookups = lookup["cpu"] - kept["cpu"]
    Add("1", "PassCost.exe: the lookups' CPU per pass, and its share of the requests' to kept handles",
        "%.0f µs (%.0f%%)" % (lookups, 100.0 * lookups / kept["cpu"]))
    Add("1", "The lookups' CPU at %.1f requests (the allowance of the CPU target)" % DayMeanRequests,
        "%.0f µs (%.1f µs each)" % (figures["lookupCost"], figures["lookupCost"] / DayMeanRequests))
    for name, value in sorted(clock["platformPerPass"].items()):
        if value >= 5:
            Add("1", "CPU per pass of %s (not in row 1)" % name.replace("wineserver32", "wineserver"),
                Pair(Milliseconds(value), Milliseconds(bars["platformPerPass"].get(name, 0))))
    Add("1", "A pass (1000 / passes per second)",
        Pair("%.1f ms" % (1000.0 / clock["rate"]), "%.1f ms" % (1000.0 / bars["rate"])))
    Add("1", "Sleep(10), in PassCost.exe", Milliseconds(cost["sleep"]))
    Add("2", "Start-up of the bare dialog with COM; plain", "%.0f ms; %.0f ms" % (com["startup"], dialog["startup"]))
    Add("2", "Start-up beyond the empty dialog",
        Pair("%.0f ms" % (clock["startup"] - dialog["startup"]), "%.0f ms" % (bars["startup"] - dialog["startup"])))
    Add("2", "Start-up of the bare bars against the empty dialog",
        "ratio %.2f" % Ratio(bars["startup"], dialog["startup"]))
    Add("3", "Peak memory of the bare dialog with COM against the plain one",
        "ratio %.2f" % Ratio(com["peak"], dialog["peak"]))
    Add("4", "Passes per second while watched", Pair("%.1f" % clock["observedRate"], "%.1f" % bars["observedRate"]))
    for name, label in (("clock", "clock"), ("bars", "bare bars")):
        ticks, counted = figures[name]["ticks"], figures[name]["tickPasses"]
        twoPasses = 2000.0 / figures[name]["observedRate"]
        Add("4", "Ticks of the %s: median, 90th and 99th percentile, slowest" % label, "%.1f, %.1f, %.1f, %.1f ms" % (
            figures[name]["tickMedian"], figures[name]["tickP90"], figures[name]["tickP99"], figures[name]["tickMax"]))
        Add("4", "Ticks of the %s within two pass lengths while watched" % label,
            "%d of %d (%.1f ms)" % (sum(1 for tick in ticks if tick <= twoPasses), len(ticks), twoPasses))
        Add("4", "Ticks of the %s by the passes the program counted to the answer: two, one, three or more" % label,
            "%d, %d, %d" % (counted.count(2), counted.count(1), sum(1 for passes in counted if passes >= 3)))
    Add("4", "Two passes of Sleep(10) and the requests to kept handles (PassCost.exe)",
        "%.1f ms (requests %.1f ms)" % (2 * (cost["sleep"] + kept["wall"]) / 1000.0, kept["wall"] / 1000.0))
    Add("4", "The observer while watching: requests per second; share of a core",
        "%.0f; %.1f%%" % (clock["requestsPerSecond"], 100.0 * clock["observerPerSecond"]))
    Add("4", "Ticks not shown within a second", Pair("%d" % clock["misses"], "%d" % bars["misses"]))
    Add("4", "Checks of all 42 bars after a tick that found another time",
        Pair("%d" % clock["wrong"], "%d" % bars["wrong"]))
    return rows


def SummaryPart(table, meta):
    """What make bench writes between the markers of the table."""
    return "\n".join([
        "",
        "Measured by `%s` on %s: %d cores (%s), Linux %s, %s, headless under Xvfb (scripts/headless.sh) with "
        "the classic look; %d runs of each program, %d ticks watched per run. The driver ran as `%s`. Load average "
        "(1 minute) from other work on the machine: %.2f at the start, %.2f at the end; the measurement took %.0f s."
        % (meta["command"], meta["date"], meta["cores"], meta["cpu"], meta["kernel"], meta["wine"],
           meta.get("rounds", Rounds), meta.get("ticksPerRun", TicksPerRun), meta["driver"],
           meta["loadStart"], meta["loadEnd"], meta["seconds"]),
        "",
        table,
        "",
    ])


def RunsPart(figures, runs):
    """What make bench writes between the markers of the runs: every run, and what the notes quote."""
    lines = ["", RunsTable(figures), "",
             "PassCost.exe, the requests of a pass to kept handles and with GetDlgItem before each (medians):", "",
             PassCostTable(runs), ""]
    resident = ResidentRows(runs)
    if resident:
        lines += ["Resident memory of the clock beyond the bare dialog, by mapping, at the end of the first runs "
                  "(/proc/PID/smaps):", "", MarkdownTable(("Mapping", "Clock minus bare dialog"), resident), ""]
    sections = runs["sections"]
    if sections["exe"]:
        names = sorted(set(sections["exe"]) | set(sections["dialog"]))
        lines += ["Raw size of each section, in bytes:", "",
                  MarkdownTable(("Section", "dist/Quorvale.exe", "bare dialog"),
                                [(name, sections["exe"].get(name, 0), sections["dialog"].get(name, 0))
                                 for name in names]),
                  ""]
    lines += ["Further figures of the same runs:", "",
              MarkdownTable(("Row", "Figure", "Value"), NoteRows(figures, runs)), ""]
    return "\n".join(lines)


# The parts of the document that make bench writes, each between its two marker lines; the rest
# of the document is written by hand.
TableMarkers = ("<!-- bench table: written by make bench (bench/RunBench.py) -->", "<!-- end of bench table -->")
RunsMarkers = ("<!-- bench runs: written by make bench (bench/RunBench.py) -->", "<!-- end of bench runs -->")


def ReadDocument(path):
    """The document's text, once each part's markers are found in it, in order; otherwise the bench stops here."""
    try:
        with open(path) as handle:
            text = handle.read()
    except OSError as error:
        raise SystemExit("bench: cannot read %s: %s" % (path, error.strerror))
    places = []
    for begin, end in (TableMarkers, RunsMarkers):
        for marker in (begin, end):
            if text.count(marker + "\n") != 1:
                raise SystemExit("bench: %s must hold the line %s once (it has it %d times); the bench writes only "
                                 "between %s and %s" % (path, marker, text.count(marker + "\n"), begin, end))
            places.append(text.index(marker + "\n"))
    if places != sorted(places):
        raise SystemExit("bench: in %s the markers must come in this order: %s" % (
            path, ", ".join(marker for pair in (TableMarkers, RunsMarkers) for marker in pair)))
    return text


def WriteDocument(path, tablePart, runsPart):
    """Replaces what lies between each part's markers, and nothing else."""
    text = ReadDocument(path)
    for (begin, end), part in ((TableMarkers, tablePart), (RunsMarkers, runsPart)):
        start = text.index(begin + "\n") + len(begin)
        text = text[:start] + "\n\n" + part.strip("\n") + "\n\n" + text[text.index(end + "\n"):]
    with open(path, "w") as handle:
        handle.write(text)


def Main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--programs", required=True, help="the directory of the benchmark's Windows programs")
    parser.add_argument("--exe", required=True, help="the shipped exe, whose size is compared")
    parser.add_argument("--output", required=True, help="the document whose marked parts to write")
    parser.add_argument("--command", default="make bench", help="the command to name in the document")
    parser.add_argument("--quick", action="store_true", help="few and short runs, to try the benchmark out")
    parser.add_argument("--raw", help="a file to keep every run's measurements in, as JSON")
    parser.add_argument("--from-raw", help="write the document from such a file instead of measuring")
    arguments = parser.parse_args()
    if arguments.quick:
        global Rounds, WindowMs, TicksPerRun
        Rounds, WindowMs, TicksPerRun = 2, 2000, 3
    # The document is checked before the runs, which take minutes.
    ReadDocument(arguments.output)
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
        "rounds": Rounds,
        "ticksPerRun": TicksPerRun,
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
    WriteDocument(arguments.output, SummaryPart(table, meta), RunsPart(figures, runs))
    Progress("wrote %s (%.0f s)" % (arguments.output, meta["seconds"]))


if __name__ == "__main__":
    Main()
