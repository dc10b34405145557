#!/usr/bin/env python3
# scripts/wine-prefix.sh. Prefixes asked for side by side are made from one base, made once: each
# prefix's files are hard links of the base's, but its registry files, .update-timestamp, INI
# files and symbolic links, which are its own copies (the links naming what the base's name, and
# nothing made through them outside the prefix), and it takes no server folder (Debian's file
# wineserver) from the base. A prefix asked for again is kept; one of another Wine (its version,
# or the time of its wine.inf) is made again from a base made again. Where the files cannot be
# linked they are copied. With --own-desktop the prefix's settings, not the base's, drop the
# virtual desktop. wine, wineboot and wineserver are stand-ins on the PATH: wineboot makes a
# small prefix, wine answers --version from the test's state and records what regedit is given.
import os
import subprocess
import sys
import tempfile

Script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-prefix.sh")
DeadlineSeconds = 60
# The files of a prefix that are its own, and one that is shared.
OwnFiles = ["system.reg", "user.reg", "userdef.reg", "quorvale.reg", ".update-timestamp", "drive_c/windows/win.ini",
            ".quorvale-ready"]
OwnLinks = ["dosdevices/c:", "dosdevices/z:", "drive_c/users/me/Desktop"]
Shared = "drive_c/windows/system32/user32.dll"

StandIns = {
    # A prefix as wineboot -i leaves it, slowly enough for prefixes asked for side by side to
    # meet; z: and the user's Desktop name the folder OUTSIDE.
    "wineboot": 'echo "$WINEPREFIX" >>"$STATE/wineboot"\n'
                'sleep 0.5\n'
                'cd "$WINEPREFIX"\n'
                'mkdir -p drive_c/windows/system32 drive_c/users/me dosdevices\n'
                'echo "the DLL of $(cat "$STATE/version")" >drive_c/windows/system32/user32.dll\n'
                'echo "[windows]" >drive_c/windows/win.ini\n'
                'for Reg in system user userdef; do echo "registry $Reg" >$Reg.reg; done\n'
                'stat -c %Y "$STATE/../share/wine/wine.inf" >.update-timestamp\n'
                'echo wine-server-folder >wineserver\n'
                'ln -s ../drive_c dosdevices/c:\n'
                'ln -s "$OUTSIDE" dosdevices/z:\n'
                'ln -s "$OUTSIDE" drive_c/users/me/Desktop\n',
    # regedit as Wine's server writes the registry: a new file in place of the old one.
    "wine": '[ "$1" = --version ] && { cat "$STATE/version"; exit 0; }\n'
            'if [ "$1" = regedit ]; then\n'
            '  { cat "$WINEPREFIX/user.reg"; cat "$3"; } >"$WINEPREFIX/user.reg.new"\n'
            '  mv "$WINEPREFIX/user.reg.new" "$WINEPREFIX/user.reg"\n'
            '  exit 0\n'
            'fi\n'
            'exit 1\n',
    "wineserver": 'exit 0\n',
}
# cp refusing hard links, as between two file systems.
NoLinks = 'case $1 in -al) echo "cp: cannot create hard link: Invalid cross-device link" >&2; exit 1 ;; esac\n' \
          'exec /bin/cp "$@"\n'


class Folder:
    def __init__(self, folder, links=True):
        self.folder = folder
        self.base = os.path.join(folder, "base")
        self.outside = os.path.join(folder, "outside")
        self.state = os.path.join(folder, "standin", "state")
        bin = os.path.join(folder, "standin", "bin")
        for path in (bin, self.state, self.outside, os.path.join(folder, "standin", "share", "wine")):
            os.makedirs(path, exist_ok=True)
        scripts = dict(StandIns)
        if not links:
            scripts["cp"] = NoLinks
        for name, text in scripts.items():
            with open(os.path.join(bin, name), "w") as file:
                file.write("#!/bin/sh\n" + text)
            os.chmod(os.path.join(bin, name), 0o755)
        self.WineIs("wine-1.0 (of the test)")
        with open(os.path.join(folder, "standin", "share", "wine", "wine.inf"), "w") as file:
            file.write("[Version]\n")
        self.environment = dict(os.environ, PATH=bin + os.pathsep + os.environ["PATH"], STATE=self.state,
                                OUTSIDE=self.outside, QUORVALE_WINE_BASE=self.base)

    def WineIs(self, version):
        with open(os.path.join(self.state, "version"), "w") as file:
            file.write(version + "\n")

    def Prefix(self, name):
        return os.path.join(self.folder, name)

    # wine-prefix.sh for each prefix, side by side; the failures of those that failed.
    def Make(self, *prefixes, mode=None):
        runs = [subprocess.Popen(["bash", Script, self.Prefix(name)] + ([mode] if mode else []), env=self.environment,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
                for name in prefixes]
        failures = []
        for name, run in zip(prefixes, runs):
            output = run.communicate(timeout=DeadlineSeconds)[0].decode("utf-8", "replace")
            if run.returncode != 0:
                failures.append("wine-prefix.sh %s ended with %d: %s" % (name, run.returncode, output.strip()))
        return failures

    def Boots(self):
        path = os.path.join(self.state, "wineboot")
        return open(path).read().split() if os.path.exists(path) else []


def Inode(path):
    return os.lstat(path).st_ino


def Read(path):
    with open(path, "rb") as file:
        return file.read()


# What is wrong with the prefix NAME as a prefix made from the base: linked says whether its
# shared file must be the base's.
def PrefixFaults(folder, name, linked=True):
    faults = []
    prefix = folder.Prefix(name)
    base = folder.base
    if not os.path.isfile(os.path.join(prefix, Shared)):
        return ["%s has no %s" % (name, Shared)]
    if linked and Inode(os.path.join(prefix, Shared)) != Inode(os.path.join(base, Shared)):
        faults.append("%s's %s is not a link of the base's" % (name, Shared))
    if not linked and Inode(os.path.join(prefix, Shared)) == Inode(os.path.join(base, Shared)):
        faults.append("%s's %s is the base's, where links are refused" % (name, Shared))
    if Read(os.path.join(prefix, Shared)) != Read(os.path.join(base, Shared)):
        faults.append("%s's %s is not the base's bytes" % (name, Shared))
    for own in OwnFiles:
        mine, theirs = os.path.join(prefix, own), os.path.join(base, own)
        if not os.path.isfile(mine):
            faults.append("%s has no %s" % (name, own))
        elif Inode(mine) == Inode(theirs) or os.lstat(mine).st_nlink != 1:
            faults.append("%s's %s is not its own file" % (name, own))
    for own in OwnLinks:
        mine, theirs = os.path.join(prefix, own), os.path.join(base, own)
        if not os.path.islink(mine) or Inode(mine) == Inode(theirs) or os.readlink(mine) != os.readlink(theirs):
            faults.append("%s's %s is not its own link to %s" % (name, own, os.readlink(theirs)))
    if os.path.lexists(os.path.join(prefix, "wineserver")):
        faults.append("%s took the server folder's file wineserver from the base" % name)
    if os.listdir(folder.outside):
        faults.append("made through a link, outside the prefix: %s" % os.listdir(folder.outside))
    return faults


def MadeOnce(folder):
    faults = folder.Make("one", "two", "three")
    if faults:
        return faults
    if len(folder.Boots()) != 1 or folder.Boots() != [folder.base]:
        faults.append("wineboot made %s, not the base alone once" % folder.Boots())
    for name in ("one", "two", "three"):
        faults += PrefixFaults(folder, name)
    if os.path.lexists(os.path.join(folder.base, "wineserver")):
        faults.append("the base keeps the server folder's file wineserver")
    if os.stat(os.path.join(folder.base, Shared)).st_nlink != 4:
        faults.append("the base's %s has %d links, not 4" % (Shared, os.stat(os.path.join(folder.base, Shared)).st_nlink))
    return faults


def OwnFilesWritten(folder):
    faults = folder.Make("one")
    before = {own: Read(os.path.join(folder.base, own)) for own in OwnFiles}
    for own in OwnFiles:
        with open(os.path.join(folder.Prefix("one"), own), "ab") as file:
            file.write(b"written in place\n")
    for own in OwnFiles:
        if Read(os.path.join(folder.base, own)) != before[own]:
            faults.append("writing one's %s in place changed the base's" % own)
    return faults


def KeptWhenAskedAgain(folder):
    faults = folder.Make("one")
    inode = Inode(os.path.join(folder.Prefix("one"), "user.reg"))
    faults += folder.Make("one", "one")
    if len(folder.Boots()) != 1:
        faults.append("asked again, wineboot ran again: %s" % folder.Boots())
    if Inode(os.path.join(folder.Prefix("one"), "user.reg")) != inode:
        faults.append("asked again, the prefix was made again")
    return faults


def MadeAgainForAnotherWine(change):
    def Case(folder):
        faults = folder.Make("one", "two")
        old = Inode(os.path.join(folder.base, Shared))
        with open(os.path.join(folder.Prefix("one"), "left-over"), "w"):
            pass
        change(folder)
        faults += folder.Make("one")
        if len(folder.Boots()) != 2:
            faults.append("the base was not made again for the other Wine: wineboot made %s" % folder.Boots())
        if os.path.exists(os.path.join(folder.Prefix("one"), "left-over")):
            faults.append("the prefix of the other Wine was kept")
        if Inode(os.path.join(folder.base, Shared)) == old:
            faults.append("the base still has the other Wine's %s" % Shared)
        faults += PrefixFaults(folder, "one")
        # The other prefix, not asked for, still has the files it had.
        if Inode(os.path.join(folder.Prefix("two"), Shared)) != old:
            faults.append("two, not asked for, lost its files")
        return faults
    return Case


def NewVersion(folder):
    folder.WineIs("wine-2.0 (of the test)")


def NewWineInf(folder):
    inf = os.path.join(folder.folder, "standin", "share", "wine", "wine.inf")
    stamp = os.stat(inf).st_mtime - 100
    os.utime(inf, (stamp, stamp))


def CopiedWithoutLinks(folder):
    faults = folder.Make("one")
    return faults or PrefixFaults(folder, "one", linked=False)


def OwnDesktop(folder):
    faults = folder.Make("plain") + folder.Make("own", mode="--own-desktop")
    if faults:
        return faults
    faults += PrefixFaults(folder, "own")
    own, base = (Read(os.path.join(folder.Prefix(name), "user.reg")).decode() for name in ("own", "base"))
    if '"Desktop"=-' not in own or '"Desktop"="Default"' in own.split('"Desktop"=-')[-1]:
        faults.append("the --own-desktop prefix's registry keeps the virtual desktop")
    if '"Desktop"=-' in base or '"Desktop"="Default"' not in base:
        faults.append("the base's registry lost its virtual desktop")
    if '"Desktop"=-' in Read(os.path.join(folder.base, "quorvale.reg")).decode():
        faults.append("the base's quorvale.reg has the --own-desktop prefix's settings")
    return faults


Cases = [
    ("prefixes side by side from one base made once", MadeOnce, True),
    ("a prefix's own files written in place", OwnFilesWritten, True),
    ("a prefix asked for again", KeptWhenAskedAgain, True),
    ("a prefix of another Wine's version", MadeAgainForAnotherWine(NewVersion), True),
    ("a prefix of another wine.inf", MadeAgainForAnotherWine(NewWineInf), True),
    ("a prefix whose files cannot be linked", CopiedWithoutLinks, False),
    ("a prefix with a desktop of its own", OwnDesktop, True),
]


def Main():
    failures = 0
    for title, case, links in Cases:
        with tempfile.TemporaryDirectory() as folder:
            faults = case(Folder(folder, links))
        for fault in faults:
            print("FAIL: %s: %s" % (title, fault))
        if not faults:
            print("ok: %s" % title)
        failures += bool(faults)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(Main())
