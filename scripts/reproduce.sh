#!/usr/bin/env bash
# Checks that the release is reproducible ("make reproduce"): makes it in the checkout (make
# dist), again from a fresh clone of the same commit in a temporary tree at another path, with
# another TZ, LC_ALL and umask and at a later time, and compares every file SHA256SUMS lists.
# Both builds take their times from the commit: SOURCE_DATE_EPOCH is unset for them.
# The release's README.txt must name the commit.
# Then the sources without their history: a source archive of the commit (git archive), whose
# release must be the same; one that carries no time and no hash, where make builds the exe all
# the same, saying once why its time is 0, with a README.txt that names no commit, make dist
# refuses, and make dist with SOURCE_DATE_EPOCH and QUORVALE_COMMIT set to the commit's time and
# hash gives the same release; and, as root, a clone that another user (uid 1000) owns, which git
# refuses to read, where make builds the same exe as from the timeless archive.
# The builds run side by side, each in its own tree; their results are judged afterwards.
set -eu
Root=$(cd "$(dirname "$0")/.." && pwd)
cd "$Root"
unset SOURCE_DATE_EPOCH

Fail() {
    echo "reproduce: $*" >&2
    exit 1
}

Digest() {
    if [ -f "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo missing; fi
}

# The other builds come from the checkout's commit, so git must be able to read it.
if ! Commit=$(git rev-parse HEAD 2>&1); then
    echo "reproduce: the release is rebuilt from the checkout's commit, and git rev-parse HEAD in $Root said" >&2
    echo "$Commit" | sed 's/^/    /' >&2
    case $Commit in
    *safe.directory* | *"dubious ownership"*)
        echo "reproduce: tell git that this checkout, which another user owns, is safe:" >&2
        echo "    git config --global --add safe.directory $Root" >&2
        ;;
    esac
    Fail "no release without the commit and its time"
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    echo "reproduce: uncommitted changes to tracked files:" >&2
    git status --short --untracked-files=no >&2
    Fail "the checkout has uncommitted changes; the second build comes from the commit $Commit, so the two cannot be the same: commit or stash them first"
fi

# The second build's settings, each unlike the caller's; Nepal's zone is 5:45 ahead of UTC.
SecondTz=NPT-5:45
[ "${TZ:-}" != "$SecondTz" ] || SecondTz=UTC0
SecondLocale=C
[ "${LC_ALL:-}" != C ] || SecondLocale=C.UTF-8
SecondUmask=077
[ "$(umask)" != 0077 ] || SecondUmask=022

Work=$(mktemp -d /tmp/quorvale-reproduce.XXXXXX)
# Each build in a process group of its own, ended with this script.
set -m
Builds=()
. "$Root/scripts/process-groups.sh"
Stop() {
    StopGroups "${Builds[@]}"
    rm -rf "$Work"
}
trap Stop EXIT
trap 'exit 130' INT TERM
Clone=$Work/second-build-of/quorvale
Archive=$Work/archive-of/quorvale
Timeless=$Work/timeless-archive-of/quorvale
Owned=$Work/owned-by-1000/quorvale
CommitTime=$(git log -1 --format=%ct "$Commit")

# Make NAME DIR [TARGET]: make in DIR, its output in $Work/NAME.log and its exit code in
# $Work/NAME.status; Made NAME: whether it succeeded.
Make() {
    local Name=$1 Dir=$2
    shift 2
    local Code=0
    make -C "$Dir" --no-print-directory "$@" >"$Work/$Name.log" 2>&1 </dev/null || Code=$?
    echo "$Code" >"$Work/$Name.status"
}
Made() {
    [ "$(cat "$Work/$1.status" 2>/dev/null)" = 0 ]
}

# The trees: a clone of the commit, a source archive of it, one without its time, which any
# copy of the files without their history is (made with export-subst turned off in the clone's
# own attributes), and as root a clone that uid 1000 owns, which git refuses to read for root
# ("dubious ownership") unless told that it is safe; git's global settings of the caller are
# left out there.
git clone --quiet --no-local "$Root" "$Clone"
git -C "$Clone" checkout --quiet --detach "$Commit"
mkdir -p "$Archive" "$Timeless"
git -C "$Clone" archive "$Commit" | tar -x -C "$Archive"
echo "* -export-subst" >"$Clone/.git/info/attributes"
git -C "$Clone" archive "$Commit" | tar -x -C "$Timeless"
rm "$Clone/.git/info/attributes"
if [ "$(id -u)" = 0 ]; then
    git clone --quiet --no-local "$Root" "$Owned"
    git -C "$Owned" checkout --quiet --detach "$Commit"
    chown -R 1000:1000 "$Work/owned-by-1000"
fi

echo "reproduce: first build, in $Root (TZ=${TZ:-unset} LC_ALL=${LC_ALL:-unset} umask $(umask))"
Make first "$Root" dist &
Builds+=($!)
echo "reproduce: second build, of $Commit in $Clone (TZ=$SecondTz LC_ALL=$SecondLocale umask $SecondUmask)"
(
    umask "$SecondUmask"
    export TZ=$SecondTz LC_ALL=$SecondLocale
    Make second "$Clone" dist
) &
Builds+=($!)
echo "reproduce: third build, of a source archive of $Commit (git archive) in $Archive"
Make archive "$Archive" dist &
Builds+=($!)
echo "reproduce: a source archive of $Commit without its time in $Timeless: make, make dist, make reproduce, then"
echo "reproduce: fourth build, the same archive with SOURCE_DATE_EPOCH=$CommitTime QUORVALE_COMMIT=$Commit (the commit's time and hash)"
# What each step left is kept before the next one changes it.
(
    Make timeless "$Timeless"
    cp "$Timeless/dist/Quorvale.exe" "$Work/timeless.exe" 2>/dev/null || true
    cp "$Timeless/build/win32/README.txt" "$Work/timeless-README.txt" 2>/dev/null || true
    Make timeless-dist "$Timeless" dist
    ls "$Timeless/dist" >"$Work/timeless-dist.files" 2>&1 || true
    Make timeless-reproduce "$Timeless" reproduce
    SOURCE_DATE_EPOCH=$CommitTime QUORVALE_COMMIT=$Commit Make timeless-epoch "$Timeless" dist
) &
Builds+=($!)
if [ "$(id -u)" = 0 ]; then
    echo "reproduce: a clone of $Commit owned by uid 1000 in $Owned, built by root: make, make dist, make reproduce"
    (
        export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
        Make owned "$Owned"
        cp "$Owned/dist/Quorvale.exe" "$Work/owned.exe" 2>/dev/null || true
        Make owned-dist "$Owned" dist
        Make owned-reproduce "$Owned" reproduce
    ) &
    Builds+=($!)
fi
for Pid in "${Builds[@]}"; do
    wait "$Pid" || true
done
Builds=()

Made first || { tail -n 20 "$Work/first.log" >&2; Fail "make dist failed in $Root"; }
[ -s "$Root/dist/SHA256SUMS" ] || Fail "make dist wrote no $Root/dist/SHA256SUMS"
mapfile -t Files < <(sed 's/^[0-9a-f]*  //' "$Root/dist/SHA256SUMS")
Made second || { tail -n 20 "$Work/second.log" >&2; Fail "make dist failed in the clone"; }

# Compare NAME DIR: every file of the first build's SHA256SUMS, and SHA256SUMS, against DIR's.
Status=0
Compare() {
    local Name=$1 Dir=$2 File First Other
    for File in "${Files[@]}" SHA256SUMS; do
        First=$(Digest "$Root/dist/$File")
        Other=$(Digest "$Dir/dist/$File")
        if [ "$First" = "$Other" ]; then
            echo "reproduce: same      $File ($Name)"
        else
            echo "reproduce: DIFFERENT $File ($Name)"
            Status=1
            ShowDifference "$File" "$Dir"
        fi
        echo "  first   $First"
        printf '  %-7s %s\n' "$Name" "$Other"
    done
}

# Where two builds differ: the exe's headers, the archive's entries, in UTC.
ShowDifference() {
    local File=$1 Dir=$2 Show
    case $File in
    *.exe) Show="i686-w64-mingw32-objdump -p" ;;
    *.zip) Show="zipinfo -v" ;;
    *) return 0 ;;
    esac
    [ -f "$Dir/dist/$File" ] || return 0
    echo "reproduce: $File, first (-) against $Dir (+):"
    diff <(TZ=UTC $Show "$Root/dist/$File" 2>&1 | sed "s|$Root|ROOT|g") \
        <(TZ=UTC $Show "$Dir/dist/$File" 2>&1 | sed "s|$Dir|ROOT|g") | head -n 40 || true
}

# The link time in an exe's PE header (TimeDateStamp), in seconds since 1970.
LinkTime() {
    local Header
    Header=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
    od -An -tu4 -j $((Header + 8)) -N 4 "$1" | tr -d ' '
}

# Occurrences FILE TEXT: how many lines of FILE hold TEXT.
Occurrences() {
    grep -cF -- "$2" "$1" || true
}

Unknown="The sources' time is unknown"
Refused="make dist: no release without the sources' time."
NoCommit="the release is rebuilt from the checkout's commit, and git rev-parse HEAD"

# MadeWithoutTime NAME EXE LOG GITSAYS: make built the exe (EXE, as it was then), stamped 0, and
# LOG says why once, quoting git's GITSAYS and naming SOURCE_DATE_EPOCH.
MadeWithoutTime() {
    local Name=$1 Exe=$2 Log=$3 GitSays=$4
    [ -f "$Exe" ] || Fail "make in $Name wrote no dist/Quorvale.exe"
    [ "$(LinkTime "$Exe")" = 0 ] || Fail "the exe of $Name has the link time $(LinkTime "$Exe"), not 0"
    [ "$(Occurrences "$Log" "$Unknown")" = 1 ] || { cat "$Log" >&2; Fail "make in $Name said $(Occurrences "$Log" "$Unknown") times, not once, that the sources' time is unknown"; }
    grep -qF -- "$GitSays" "$Log" || { cat "$Log" >&2; Fail "make in $Name did not quote git's '$GitSays'"; }
    grep -qF SOURCE_DATE_EPOCH= "$Log" || { cat "$Log" >&2; Fail "make in $Name did not name SOURCE_DATE_EPOCH"; }
    echo "reproduce: make in $Name built the exe with the link time 0, saying once why: git said '$GitSays'"
}

# BuiltFrom ZIP: the second line of the README.txt in the archive ZIP, without its CR.
BuiltFrom() {
    unzip -p "$1" '*/README.txt' 2>/dev/null | sed -n '2{s/\r$//;p}'
}
for File in "${Files[@]}"; do
    case $File in
    *.zip)
        Said=$(BuiltFrom "$Root/dist/$File")
        [ "$Said" = "Built from commit $Commit." ] ||
            Fail "the README.txt of $File says '$Said', not 'Built from commit $Commit.'"
        echo "reproduce: the README.txt of $File names the commit $Commit"
        ;;
    esac
done

Compare second "$Clone"

Made archive || { tail -n 20 "$Work/archive.log" >&2; Fail "make dist failed in the source archive"; }
[ "$(Occurrences "$Work/archive.log" "$Unknown")" = 0 ] || { cat "$Work/archive.log" >&2; Fail "the source archive did not carry the commit's time"; }
Compare archive "$Archive"

# The archive without its time.
Made timeless || { tail -n 20 "$Work/timeless.log" >&2; Fail "make failed in the source archive without its time"; }
MadeWithoutTime "the source archive without its time" "$Work/timeless.exe" "$Work/timeless.log" "not a git repository"
TimelessExe=$(Digest "$Work/timeless.exe")
Said=$(sed -n '2{s/\r$//;p}' "$Work/timeless-README.txt" 2>/dev/null)
[ "$Said" = "Built from sources whose commit is not known." ] ||
    Fail "the README.txt of the source archive without its time says '$Said', not that its commit is not known"
echo "reproduce: its README.txt says that its commit is not known"
if Made timeless-dist; then
    Fail "make dist made a release in the source archive without its time"
fi
grep -qF -- "$Refused" "$Work/timeless-dist.log" && grep -qF SOURCE_DATE_EPOCH= "$Work/timeless-dist.log" ||
    { cat "$Work/timeless-dist.log" >&2; Fail "make dist without the sources' time did not say why it refused"; }
# Its configure, the tree's second, says nothing more of it: only the refusal does.
[ "$(Occurrences "$Work/timeless-dist.log" "$Unknown")" = 1 ] ||
    { cat "$Work/timeless-dist.log" >&2; Fail "make dist said $(Occurrences "$Work/timeless-dist.log" "$Unknown") times, not once, that the sources' time is unknown"; }
! grep -qx SHA256SUMS "$Work/timeless-dist.files" || Fail "make dist without the sources' time wrote dist/SHA256SUMS"
if Made timeless-reproduce; then
    Fail "make reproduce succeeded in the source archive without its time"
fi
grep -qF "not a git repository" "$Work/timeless-reproduce.log" && grep -qF -- "$NoCommit" "$Work/timeless-reproduce.log" ||
    { cat "$Work/timeless-reproduce.log" >&2; Fail "make reproduce in the source archive without its time did not say why it refused, quoting git"; }
echo "reproduce: make dist and make reproduce there refused, saying why"
Made timeless-epoch ||
    { tail -n 20 "$Work/timeless-epoch.log" >&2; Fail "make dist with SOURCE_DATE_EPOCH failed in the source archive without its time"; }
Compare epoch "$Timeless"

# As root: the clone that uid 1000 owns.
if [ "$(id -u)" = 0 ]; then
    Made owned ||
        { tail -n 20 "$Work/owned.log" >&2; Fail "make failed in the clone owned by uid 1000"; }
    MadeWithoutTime "the clone owned by uid 1000" "$Work/owned.exe" "$Work/owned.log" "dubious ownership"
    # make dist and make reproduce there refuse, naming safe.directory.
    for Target in dist reproduce; do
        if Made owned-$Target; then
            Fail "make $Target succeeded in the clone owned by uid 1000"
        fi
        [ "$(Occurrences "$Work/owned-$Target.log" "git config --global --add safe.directory $Owned")" -ge 2 ] ||
            { cat "$Work/owned-$Target.log" >&2; Fail "make $Target in the clone owned by uid 1000 did not name git's safe.directory among the ways out"; }
    done
    grep -qF -- "$Refused" "$Work/owned-dist.log" || { cat "$Work/owned-dist.log" >&2; Fail "make dist in the clone owned by uid 1000 did not say why it refused"; }
    grep -qF -- "$NoCommit" "$Work/owned-reproduce.log" || { cat "$Work/owned-reproduce.log" >&2; Fail "make reproduce in the clone owned by uid 1000 did not say why it refused"; }
    echo "reproduce: make dist and make reproduce there refused, naming safe.directory"
    # Git's message names the command once, quoted; the ways out name it again.
    [ "$(Occurrences "$Work/owned.log" "git config --global --add safe.directory $Owned")" -ge 2 ] ||
        { cat "$Work/owned.log" >&2; Fail "make in the clone owned by uid 1000 did not name git's safe.directory among the ways out"; }
    if [ "$(Digest "$Work/owned.exe")" = "$TimelessExe" ]; then
        echo "reproduce: same      Quorvale.exe as the source archive's without its time"
    else
        echo "reproduce: DIFFERENT Quorvale.exe from the source archive's without its time"
        Status=1
    fi
else
    echo "reproduce: no clone owned by another user: only root can make one"
fi

[ "$Status" = 0 ] || Fail "the builds of $Commit differ"
echo "reproduce: the builds of $Commit are the same"
