# The Wine environment of every script and test that starts Wine; sourced, never run:
#   . scripts/wine-env.sh            the settings below, for Wine started from here on
#   UseWinePrefix PREFIX             and the prefix it uses (an absolute path)
# A 32-bit prefix, no debug output from Wine, and neither Mono (mscoree) nor Gecko (mshtml),
# so that making a prefix never offers to install them.
export WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

UseWinePrefix() {
    export WINEPREFIX=$1
}
