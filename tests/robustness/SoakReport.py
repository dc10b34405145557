"""Judges a soak from the logs of scripts/soak.sh and writes its result into the soak section of
the reliability notes: the storm's outcome, the once-a-second checks of the time, the exit code,
and what the clock's process held minute by minute, which must not grow after the first minute."""

import argparse
import datetime
import re
import subprocess
import sys

Begin = "<!-- soak results: written by scripts/soak.sh -->"
End = "<!-- end of soak results -->"
# Anonymous memory may move by a few pages as the platform's allocators reuse their blocks;
# a leak of the clock's one pass would add kilobytes every few seconds.
AnonymousSlackKb = 256
Counted = [("handles", "handles"), ("gdi", "GDI objects"), ("windows", "windows")]


def ParseFields(line):
    return {key: int(value) for key, value in re.findall(r"(\w+)=(-?\d+)", line)}


def ReadLines(path):
    try:
        with open(path, errors="replace") as log:
            return [line.rstrip("\r\n") for line in log]
    except FileNotFoundError:
        return []


def StormSummary(lines, messages):
    if messages == 0:
        return "not run (SOAK_STORM_MESSAGES=0)", True
    replay = next((line for line in lines if line.startswith("storm: replay number")), "")
    posted = next((line for line in lines if "messages posted in" in line), "")
    passed = any(line.startswith("ok:") for line in lines)
    failures = [line for line in lines if line.startswith("FAIL")]
    text = "%s; %s: %s" % (replay.replace("storm: ", ""), posted.replace("storm: ", ""),
                           "passed" if passed else "FAILED: " + "; ".join(failures[:5]))
    return text, passed


def Judge(minutes, expectedMinutes, summary, failureLines):
    problems = []
    if not summary:
        problems.append("SoakWatch did not finish")
    else:
        if summary["checks"] != expectedMinutes * 60:
            problems.append("%d checks instead of %d" % (summary["checks"], expectedMinutes * 60))
        if summary["failed"]:
            problems.append("%d checks failed" % summary["failed"])
        if summary["code"] != 0:
            problems.append("exit code %d" % summary["code"])
    problems += failureLines[:5]
    base = minutes.get(1)
    if base is None and expectedMinutes >= 1:
        problems.append("no sample at minute 1")
    for minute, fields in sorted(minutes.items()):
        if minute < 2 or base is None:
            continue
        for key, name in Counted:
            if fields[key] > base[key]:
                problems.append("%s grew from %d to %d by minute %d" % (name, base[key], fields[key], minute))
        if fields["anonkb"] > base["anonkb"] + AnonymousSlackKb:
            problems.append("anonymous memory grew from %d kB to %d kB by minute %d" % (base["anonkb"],
                                                                                      fields["anonkb"], minute))
    return problems


def Section(arguments, minutes, summary, stormText, problems):
    wine = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    when = datetime.datetime.now().strftime("%Y-%m-%d %H:%M")
    verdict = "passed" if not problems else "FAILED"
    out = [Begin, "", "## Latest soak", ""]
    out.append("Run on %s with `make soak SOAK_MINUTES=%d SOAK_STORM_MESSAGES=%d` under %s: **%s**." % (
        when, arguments.minutes, arguments.messages, wine.strip() or "Wine", verdict))
    out.append("")
    out.append("- Storm before the soak: %s." % stormText)
    if summary:
        out.append("- Time shown: %d checks, one a second, %d failed." % (summary["checks"], summary["failed"]))
        out.append("- Closed by `WM_SYSCOMMAND`/`SC_CLOSE` after the run: exit code %d." % summary["code"])
    if problems:
        out.append("- Problems: " + "; ".join(problems) + ".")
    base = minutes.get(1)
    last = minutes[max(minutes)] if minutes else None
    if base and last:
        growth = ", ".join("%s %d → %d" % (name, base[key], last[key]) for key, name in Counted)
        out.append("- From minute 1 to minute %d: %s; resident memory %d → %d kB, of it anonymous %d → %d kB "
                   "(allowed: %d kB more)." % (max(minutes), growth, base["rsskb"], last["rsskb"], base["anonkb"],
                                               last["anonkb"], AnonymousSlackKb))
    if minutes:
        sample = minutes[min(minutes)]
        out.append("- The platform's own counters: `GetGuiResources` answers %d GDI and %d USER objects with "
                   "error %d%s; `GetProcessHandleCount` answers %d. The table therefore counts handles from "
                   "`NtQuerySystemInformation(SystemHandleInformation)`, GDI objects from the used entries of the "
                   "process's GDI handle table (`GdiSharedHandleTable` in its PEB) and the windows by enumeration." % (
                       sample["guigdi"], sample["guiuser"], sample["guierror"],
                       " (`ERROR_CALL_NOT_IMPLEMENTED`)" if sample["guierror"] == 120 else "", sample["handlecount"]))
    out += ["", "| minute | checks | failed | handles | GDI objects | windows | resident kB | anonymous kB |",
            "|---:|---:|---:|---:|---:|---:|---:|---:|"]
    for minute, fields in sorted(minutes.items()):
        out.append("| %d | %d | %d | %d | %d | %d | %d | %d |" % (
            minute, fields["checks"], fields["failures"], fields["handles"], fields["gdi"], fields["windows"],
            fields["rsskb"], fields["anonkb"]))
    out += ["", End]
    return "\n".join(out) + "\n"


def WriteSection(path, section):
    try:
        with open(path) as report:
            text = report.read()
    except FileNotFoundError:
        text = "# Reliability\n\n"
    if Begin in text and End in text:
        text = text[:text.index(Begin)] + section.rstrip("\n") + text[text.index(End) + len(End):]
    else:
        text = text.rstrip("\n") + "\n\n" + section
    with open(path, "w") as report:
        report.write(text)


def Main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--storm", required=True)
    parser.add_argument("--soak", required=True)
    parser.add_argument("--minutes", type=int, required=True)
    parser.add_argument("--messages", type=int, required=True)
    parser.add_argument("--report", required=True)
    arguments = parser.parse_args()

    minutes = {}
    summary = None
    failureLines = []
    for line in ReadLines(arguments.soak):
        if line.startswith("minute "):
            minutes[int(line.split()[1])] = ParseFields(line)
        elif line.startswith("soak: ") and "checks," in line:
            numbers = [int(number) for number in re.findall(r"\d+", line)]
            summary = {"checks": numbers[0], "failed": numbers[1], "code": numbers[2]}
        elif line.startswith("FAIL") or line.startswith("check FAIL"):
            failureLines.append(line)
    stormText, stormPassed = StormSummary(ReadLines(arguments.storm), arguments.messages)
    problems = Judge(minutes, arguments.minutes, summary, failureLines)
    if not stormPassed:
        problems.insert(0, "the storm failed")
    WriteSection(arguments.report, Section(arguments, minutes, summary, stormText, problems))
    print("soak %s%s" % ("passed" if not problems else "FAILED: ", "; ".join(problems)))
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(Main())
