# Checks the release that make dist wrote into dist/, or that the documents name the version
# (and README.txt the commit), or that README.md and the archive's README.txt both answer what a
# user asks. Whoever builds it, the archive's entries are owned by user 0 and group 0.
# COMMIT is what the build says of the sources' commit: its hash, the hash followed by "-dirty",
# or "unknown".
# Usage: CheckRelease.py archive DIST VERSION SOURCE_DATE_EPOCH README_TXT LICENSE CHANGELOG_MD
#        CheckRelease.py versions VERSION COMMIT README_MD CHANGELOG_MD README_TXT
#        CheckRelease.py guide VERSION README_MD README_TXT
import os
import re
import struct
import subprocess
import sys
import time
import zipfile

import pefile

# The archive's entries in their order, under its folder: name, the file carried, Unix mode, and
# how it is carried: as it is, or as Windows text (every line end LF made CR LF). The text
# entries end in .txt and have CR LF line ends throughout, which every Notepad reads.
ExpectedEntries = [
    ("Quorvale.exe", "exe", 0o100755, "as it is"),
    ("README.txt", "readme", 0o100644, "as it is"),
    ("LICENSE.txt", "license", 0o100644, "as Windows text"),
    ("CHANGELOG.txt", "changelog", 0o100644, "as Windows text"),
]

# The files SHA256SUMS lists, in its order: everything dist/ hands out.
ExpectedSums = ["Quorvale.exe", "Quorvale-{version}-win32.zip"]

# What a user of the download asks, and what every answer to it holds, in README.md and in
# README.txt alike ({version}: the project's version; whitespace counts as one space).
UserQuestions = [
    ("how to read the time", ["hours", "minutes", "seconds, in pairs"]),
    ("which segments are lit", ["thumb is wide and sweeps"]),
    ("how to run it on Windows", ["Quorvale-{version}-win32.zip", "folder of its own", "Double-click Quorvale.exe"]),
    ("what the zip holds", ["Quorvale.exe", "README.txt", "LICENSE.txt", "CHANGELOG.txt"]),
    ("how to stop it", ["close its window", "Alt+F4"]),
    ("how to check the download on Linux", ["sha256sum -c"]),
    ("how to check the download on Windows", ["Get-FileHash", "certutil -hashfile Quorvale-{version}-win32.zip SHA256"]),
    ("what a checksum shows", ["the file is whole", "does not show who made it"]),
    ("how to run it under Wine", ["wine Quorvale.exe"]),
    ("how to give Wine the classic look", ["REGEDIT4", '"ThemeActive"="0"', "wine regedit classic.reg"]),
    ("which Windows the exe is built for", ["32-bit program for x86", "asks for Windows 4.0 or later"]),
    ("whether it runs on 64-bit Windows", ["64-bit Windows runs 32-bit programs", "Windows 11"]),
    ("whether it runs on Windows on ARM64", ["ARM64 runs it through its built-in emulation"]),
    ("why it is 32-bit", ["Why 32-bit", "one download for all"]),
    ("where it was tested", ["Tested only under Wine 8 and Wine 10", "Windows itself is untested"]),
    ("which of the differences were seen on Windows", ["none of these was seen on Windows"]),
    ("what the browser's download warning means", ["isn't commonly downloaded", "Keep anyway"]),
    ("what SmartScreen's warning means", ["Windows protected your PC", "More info", "Run anyway"]),
    ("how to stop Windows asking", ["Properties", "Unblock"]),
    ("what to do when Smart App Control blocks it", ["Smart App Control", "offers no Run anyway", "turn Smart App Control off"]),
    ("what to do when Defender flags it", ["Defender", "check the SHA-256", "false positive"]),
    ("why Extract All nests the folder", ["Extract All", "a folder of that name itself", "Quorvale-{version}-win32\\Quorvale-{version}-win32"]),
    ("whether the window fits a high-DPI screen", ["1340 by 363 pixels", "at 150 % to about 2010 by 545 pixels", "1920 pixel screen", "125 %"]),
    ("how much CPU it takes", ["about 29 % of one CPU core", "Measured under Wine"]),
    ("why the clock stopped while the mouse was held on it", ["hold a mouse button down", "the clock stands still"]),
    ("whether it writes anything", ["writes no files", "nothing to the registry"]),
    ("how to uninstall it", ["delete its folder"]),
    ("where to report a problem", ["Open an issue in the project's repository", "your Windows version"]),
    ("which version and commit it was built from", ["the version and the commit it was built from"]),
]

# What a developer asks of README.md, and the words of each answer there (README.txt leaves the
# repository to it).
DeveloperQuestions = [
    ("that the commands install through sudo and add the i386 architecture",
     ["through sudo without a password", "dpkg --add-architecture i386"]),
    ("how to set up a fresh Debian 12 machine", ["make run", "make test"]),
    ("how to run the built clock from a checkout", ["wine dist/Quorvale.exe"]),
    ("how to clean up", ["make clean", "dpkg --remove-architecture i386"]),
    ("how to run the tests again", ["scripts/headless.sh --desktops $PWD/build/wine-test ctest --preset all"]),
]

# Commands that a user types, each of which README.txt gives on a line of its own, indented as a
# block of code, not run into the prose ({version}: the project's version).
CommandLines = [
    "Get-FileHash .\\Quorvale-{version}-win32.zip",
    "certutil -hashfile Quorvale-{version}-win32.zip SHA256",
    "sha256sum -c --ignore-missing SHA256SUMS",
    "wine Quorvale.exe",
    "wineserver -k",
    "wine regedit classic.reg",
    "winver",
]

# What README.txt leaves to the repository's documents: how the program works inside, and the
# repository itself.
NotForUsers = ["Sleep(10)", "known DLLs", "redrawing requests", "in a clone", "the project's scripts",
               "make run", "make test", "dist/Quorvale.exe"]

ExtendedTimestamp = 0x5455
UnixOwner = 0x7875

Failures = []


def Fail(text):
    Failures.append(text)


def ExtraFields(data):
    # The (id, bytes) pairs of a ZIP extra field.
    fields = []
    offset = 0
    while offset + 4 <= len(data):
        fieldId, size = struct.unpack_from("<HH", data, offset)
        fields.append((fieldId, data[offset + 4:offset + 4 + size]))
        offset += 4 + size
    return fields


def ExtendedTimes(data):
    # The times of an extended timestamp field, in the order of its flags: modified, accessed,
    # created; None when the field is missing.
    for fieldId, body in ExtraFields(data):
        if fieldId == ExtendedTimestamp:
            flags = body[0]
            times = []
            offset = 1
            for bit in (1, 2, 4):
                if flags & bit and offset + 4 <= len(body):
                    times.append(struct.unpack_from("<I", body, offset)[0])
                    offset += 4
            return flags, times
    return None


def Owners(data):
    # The (user, group) of a Unix owner field ("ux": version 1, then each id's size and value);
    # None when the field is missing.
    for fieldId, body in ExtraFields(data):
        if fieldId == UnixOwner and len(body) >= 2 and body[0] == 1:
            uidSize = body[1]
            gidSize = body[2 + uidSize]
            uid = int.from_bytes(body[2:2 + uidSize], "little")
            gid = int.from_bytes(body[3 + uidSize:3 + uidSize + gidSize], "little")
            return uid, gid
    return None


def LocalExtra(archiveBytes, info):
    nameLength, extraLength = struct.unpack_from("<HH", archiveBytes, info.header_offset + 26)
    start = info.header_offset + 30 + nameLength
    return archiveBytes[start:start + extraLength]


def DosTime(seconds):
    # The ZIP entry's DOS time in UTC: the format keeps even seconds only.
    moment = time.gmtime(seconds)
    return (moment.tm_year, moment.tm_mon, moment.tm_mday, moment.tm_hour, moment.tm_min,
            moment.tm_sec - moment.tm_sec % 2)


def CheckEntryTimes(name, info, localExtra, sourceDate):
    if info.date_time != DosTime(sourceDate):
        Fail("%s: DOS time %r, not %r (SOURCE_DATE_EPOCH %d in UTC)"
             % (name, info.date_time, DosTime(sourceDate), sourceDate))
    for where, extra in (("central", info.extra), ("local", localExtra)):
        found = ExtendedTimes(extra)
        if found is None:
            Fail("%s: no extended timestamp in the %s header" % (name, where))
            continue
        flags, times = found
        if not flags & 1:
            Fail("%s: the %s extended timestamp has no modified time (flags 0x%x)" % (name, where, flags))
        if any(value != sourceDate for value in times):
            Fail("%s: the %s extended timestamp holds %s (flags 0x%x), not SOURCE_DATE_EPOCH %d throughout"
                 % (name, where, times, flags, sourceDate))


def CheckArchive(dist, version, sourceDate, sources):
    archivePath = os.path.join(dist, "Quorvale-%s-win32.zip" % version)
    if not os.path.isfile(archivePath):
        Fail("%s is missing; make dist writes it" % archivePath)
        return
    folder = "Quorvale-%s-win32/" % version
    with open(archivePath, "rb") as file:
        archiveBytes = file.read()
    with zipfile.ZipFile(archivePath) as archive:
        infos = archive.infolist()
        names = [info.filename for info in infos]
        expectedNames = [folder + name for name, _, _, _ in ExpectedEntries]
        if names != expectedNames:
            Fail("entries are %s, not %s" % (names, expectedNames))
        byName = {info.filename: info for info in infos}
        for name, source, mode, carriedAs in ExpectedEntries:
            info = byName.get(folder + name)
            if info is None:
                continue
            with open(sources[source], "rb") as file:
                expected = file.read()
            if carriedAs == "as Windows text":
                expected = expected.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
            carried = archive.read(info)
            if info.file_size != len(expected) or carried != expected:
                Fail("%s: %d bytes that are not those of %s %s (%d bytes)"
                     % (name, info.file_size, sources[source], carriedAs, len(expected)))
            if name.endswith(".txt"):
                CheckWindowsText(name, carried)
            if info.external_attr >> 16 != mode:
                Fail("%s: mode %o, not %o" % (name, info.external_attr >> 16, mode))
            localExtra = LocalExtra(archiveBytes, info)
            CheckEntryTimes(name, info, localExtra, sourceDate)
            for where, extra in (("central", info.extra), ("local", localExtra)):
                if Owners(extra) not in (None, (0, 0)):
                    Fail("%s: the %s header gives owner and group %s, not (0, 0)" % (name, where, Owners(extra)))


def CheckWindowsText(name, data):
    # Every line of a text entry ends with CR LF, the last one too.
    lines = data.split(b"\n")
    bare = [number for number, line in enumerate(lines[:-1], 1) if not line.endswith(b"\r")]
    if bare:
        Fail("%s: %d of its %d lines end with LF alone, not CR LF (the first: line %d)"
             % (name, len(bare), len(lines) - 1, bare[0]))
    if lines[-1] != b"":
        Fail("%s: its last line has no line end" % name)
    if b"\r" in b"".join(line[:-1] for line in lines):
        Fail("%s: holds a CR that ends no line" % name)


def CheckSums(dist, version):
    sumsPath = os.path.join(dist, "SHA256SUMS")
    if not os.path.isfile(sumsPath):
        Fail("%s is missing; make dist writes it" % sumsPath)
        return
    with open(sumsPath) as file:
        listed = [line.split(None, 1)[1].strip().lstrip("*") for line in file if line.strip()]
    expected = [name.format(version=version) for name in ExpectedSums]
    if listed != expected:
        Fail("SHA256SUMS lists %s, not %s" % (listed, expected))
    result = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=dist, capture_output=True, text=True)
    if result.returncode != 0:
        Fail("sha256sum -c SHA256SUMS in %s: %s" % (dist, (result.stdout + result.stderr).strip()))


def CheckLinkTime(exe, sourceDate):
    stamp = pefile.PE(exe, fast_load=True).FILE_HEADER.TimeDateStamp
    if stamp != sourceDate:
        Fail("%s: PE time stamp %d (%s UTC), not SOURCE_DATE_EPOCH %d"
             % (exe, stamp, time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(stamp)), sourceDate))


# What README.txt's second line says of each form of COMMIT ({hash}: the commit's hash).
BuiltFrom = [
    (r"[0-9a-f]{40}", "Built from commit {hash}."),
    (r"[0-9a-f]{40}-dirty", "Built from commit {hash}, with changes not committed to it."),
    (r"unknown", "Built from sources whose commit is not known."),
]


def CheckVersions(version, commit, readmeMd, changelog, readmeTxt):
    with open(readmeMd) as file:
        readme = file.read()
    if "Quorvale-%s-win32.zip" % version not in readme:
        Fail("%s does not name the download Quorvale-%s-win32.zip" % (readmeMd, version))
    # The newest release is the first heading of a version.
    with open(changelog) as file:
        headings = [line.rstrip("\n") for line in file if re.match(r"## \[(?!Unreleased\])", line)]
    if not headings or not re.fullmatch(r"## \[%s\] - \d{4}-\d{2}-\d{2}" % re.escape(version), headings[0]):
        Fail("%s: the newest release is %r, not '## [%s] - YYYY-MM-DD'"
             % (changelog, headings[0] if headings else None, version))
    with open(readmeTxt) as file:
        firstLine = file.readline().rstrip("\n")
        secondLine = file.readline().rstrip("\n")
    if firstLine != "Quorvale %s" % version:
        Fail("%s begins %r, not 'Quorvale %s'" % (readmeTxt, firstLine, version))
    said = [text.format(hash=commit[:40]) for form, text in BuiltFrom if re.fullmatch(form, commit)]
    if not said:
        Fail("the build says the commit is %r, none of the forms of %s" % (commit, [form for form, _ in BuiltFrom]))
    elif secondLine != said[0]:
        Fail("%s: its second line is %r, not %r (the commit %s)" % (readmeTxt, secondLine, said[0], commit))


def Words(path):
    with open(path) as file:
        return " ".join(file.read().replace("`", "").split())


def CheckGuide(version, readmeMd, readmeTxt):
    for path in (readmeMd, readmeTxt):
        text = Words(path)
        for question, answers in UserQuestions:
            for answer in answers:
                if answer.format(version=version) not in text:
                    Fail("%s does not answer %s: no %r" % (path, question, answer.format(version=version)))
    text = Words(readmeMd)
    for question, answers in DeveloperQuestions:
        for answer in answers:
            if answer not in text:
                Fail("%s does not answer %s: no %r" % (readmeMd, question, answer))
    # ctest --preset all stops at once without its desktops: the README gives it only with them.
    alone = text.replace("scripts/headless.sh --desktops $PWD/build/wine-test ctest --preset all", "")
    if "ctest --preset all" in alone:
        Fail("%s gives ctest --preset all without scripts/headless.sh --desktops around it" % readmeMd)
    with open(readmeTxt) as file:
        lines = file.read().split("\n")
    for command in CommandLines:
        command = command.format(version=version)
        if not any(line.startswith("    ") and line.strip() == command for line in lines):
            Fail("%s does not give %r on a line of its own, indented as code" % (readmeTxt, command))
    text = Words(readmeTxt)
    for words in NotForUsers:
        if words in text:
            Fail("%s holds %r, which is the repository's matter, not a user's" % (readmeTxt, words))


def Main(arguments):
    if len(arguments) == 8 and arguments[1] == "archive":
        dist, version, sourceDate = arguments[2], arguments[3], int(arguments[4])
        exe = os.path.join(dist, "Quorvale.exe")
        sources = {"exe": exe, "readme": arguments[5], "license": arguments[6], "changelog": arguments[7]}
        CheckArchive(dist, version, sourceDate, sources)
        CheckSums(dist, version)
        CheckLinkTime(exe, sourceDate)
    elif len(arguments) == 7 and arguments[1] == "versions":
        CheckVersions(*arguments[2:])
    elif len(arguments) == 5 and arguments[1] == "guide":
        CheckGuide(*arguments[2:])
    else:
        sys.stderr.write("usage: CheckRelease.py archive DIST VERSION SOURCE_DATE_EPOCH README_TXT LICENSE CHANGELOG_MD\n"
                         "       CheckRelease.py versions VERSION COMMIT README_MD CHANGELOG_MD README_TXT\n"
                         "       CheckRelease.py guide VERSION README_MD README_TXT\n")
        return 2
    for text in Failures:
        print("FAIL: " + text)
    if Failures:
        return 1
    print("ok: %s" % arguments[1])
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
