"""Zones that put the local time where a test wants it. Wine takes a process's zone from its TZ
variable, to the second: TZ=XYZ-10:12:30 puts GetLocalTime 10 h 12 min 30 s ahead of UTC, and
Python's own local time follows the same variable.

QUORVALE_LOCAL_TIME=HH:MM:SS runs a test with the local time at that moment as it starts:
scripts/test-watch.py, through which every Windows test runs, gives the test the zone that
ZoneForLocalTime works out, and every clock and probe the test starts inherits it."""

import re
import time

DaySeconds = 86400


def ZoneAhead(seconds):
    """The TZ text of a zone the given number of seconds ahead of UTC (negative: behind)."""
    sign = "-" if seconds >= 0 else "+"   # POSIX counts west of Greenwich as positive
    size = abs(seconds)
    return "XYZ%s%d:%02d:%02d" % (sign, size // 3600, size // 60 % 60, size % 60)


def ParseLocalTime(text):
    """The second of the day that HH:MM:SS names; ValueError for any other text."""
    match = re.fullmatch(r"([01]\d|2[0-3]):([0-5]\d):([0-5]\d)", text)
    if not match:
        raise ValueError("QUORVALE_LOCAL_TIME takes HH:MM:SS, 00:00:00 to 23:59:59, not %r" % text)
    return int(match.group(1)) * 3600 + int(match.group(2)) * 60 + int(match.group(3))


def OffsetForLocalTime(text, now=None):
    """The offset from UTC, in seconds, -12 h to +12 h, that puts the local time at HH:MM:SS at
    the moment now (seconds since the epoch; the present by default)."""
    utc = int(time.time() if now is None else now) % DaySeconds
    offset = (ParseLocalTime(text) - utc) % DaySeconds
    return offset - DaySeconds if offset > DaySeconds // 2 else offset


def ZoneForLocalTime(text, now=None):
    return ZoneAhead(OffsetForLocalTime(text, now))
