# The Wine environment of every script and test that starts Wine; sourced, never run, before
# the script exports the prefix it uses (WINEPREFIX, an absolute path):
#   . scripts/wine-env.sh            the settings below, for Wine started from here on
#   InPrefix PID PREFIX              whether that process runs with WINEPREFIX=PREFIX
# A 32-bit prefix, no debug output from Wine, and neither Mono (mscoree) nor Gecko (mshtml),
# so that making a prefix never offers to install them.
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

InPrefix() {
    tr '\0' '\n' 2>/dev/null <"/proc/$1/environ" | grep -qxF "WINEPREFIX=$2"
}
