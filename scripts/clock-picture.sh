# The picture of the clock's window on the display of scripts/headless.sh; sourced, never run:
#   . scripts/clock-picture.sh
#   WaitForClockWindow PID NAME  returns once the window of the clock PID has been drawn and
#                             has settled; fails, saying why after "NAME: ", when PID ends first
#                             or after 60 s
#   TakeClockPicture OUT.png  writes the picture of the window to OUT.png, whole or not at all
# Wine's desktop there is of one colour, so the screen trimmed of it is the window; the window
# has been drawn once the trimmed screen is wider than any caption alone.

TakeClockPicture() {
    local Status=0
    import -window root "$1.screen.png" && convert "$1.screen.png" -trim +repage "$1.new.png" &&
        mv -f "$1.new.png" "$1" || Status=$?
    rm -f "$1.screen.png" "$1.new.png"
    return $Status
}

WaitForClockWindow() {
    local Pid=$1 Name=$2 Width Deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$Deadline" ]; do
        sleep 0.5
        kill -0 "$Pid" 2>/dev/null || { echo "$Name: the clock ended before its window was drawn" >&2; return 1; }
        Width=$(import -window root png:- 2>/dev/null | convert - -trim -format "%w" info: 2>/dev/null) || Width=0
        if [ "${Width:-0}" -ge 400 ]; then
            sleep 1
            return 0
        fi
    done
    echo "$Name: the clock's window was not drawn within 60 s" >&2
    return 1
}
