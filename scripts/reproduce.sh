#!/usr/bin/env bash
# Checks that the release is reproducible ("make reproduce"): makes it in the checkout (make
# dist), again from a fresh clone of the same commit in a temporary tree at another path, with
# another TZ, LC_ALL and umask and at a later time, and compares every file SHA256SUMS lists.
# Both builds take their times from the commit: SOURCE_DATE_EPOCH is unset for them.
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

Commit=$(git rev-parse HEAD)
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
trap 'rm -rf "$Work"' EXIT
trap 'exit 130' INT TERM
Clone=$Work/second-build-of/quorvale

echo "reproduce: first build, in $Root (TZ=${TZ:-unset} LC_ALL=${LC_ALL:-unset} umask $(umask))"
make -C "$Root" --no-print-directory dist >"$Work/first.log" 2>&1 || { tail -n 20 "$Work/first.log" >&2; Fail "make dist failed in $Root"; }
[ -s "$Root/dist/SHA256SUMS" ] || Fail "make dist wrote no $Root/dist/SHA256SUMS"
mapfile -t Files < <(sed 's/^[0-9a-f]*  //' "$Root/dist/SHA256SUMS")

echo "reproduce: second build, of $Commit in $Clone (TZ=$SecondTz LC_ALL=$SecondLocale umask $SecondUmask)"
git clone --quiet --no-local "$Root" "$Clone"
git -C "$Clone" checkout --quiet --detach "$Commit"
(
    umask "$SecondUmask"
    export TZ=$SecondTz LC_ALL=$SecondLocale
    make -C "$Clone" --no-print-directory dist
) >"$Work/second.log" 2>&1 || { tail -n 20 "$Work/second.log" >&2; Fail "make dist failed in the clone"; }

Status=0
for File in "${Files[@]}" SHA256SUMS; do
    First=$(Digest "$Root/dist/$File")
    Second=$(Digest "$Clone/dist/$File")
    if [ "$First" = "$Second" ]; then
        echo "reproduce: same      $File"
    else
        echo "reproduce: DIFFERENT $File"
        Status=1
    fi
    echo "  first   $First"
    echo "  second  $Second"
done
if [ "$Status" != 0 ]; then
    # Where they differ: the exe's headers, the archive's entries, in UTC.
    for File in "${Files[@]}"; do
        case $File in
        *.exe) Show="i686-w64-mingw32-objdump -p" ;;
        *.zip) Show="zipinfo -v" ;;
        *) continue ;;
        esac
        cmp -s "$Root/dist/$File" "$Clone/dist/$File" && continue
        echo "reproduce: $File, first (-) against second (+):"
        diff <(TZ=UTC $Show "$Root/dist/$File" 2>&1 | sed "s|$Root|ROOT|g") \
            <(TZ=UTC $Show "$Clone/dist/$File" 2>&1 | sed "s|$Clone|ROOT|g") | head -n 40 || true
    done
    Fail "the two builds of $Commit differ"
fi
echo "reproduce: the two builds of $Commit are the same"
