"""The tests' own tables, read from their C++ headers in this directory, for the Python tests
(tests/endtoend/ClockHarness.py and the tests over it) and the bench (bench/RunBench.py): each
fact written once."""

import os
import re

Here = os.path.dirname(os.path.abspath(__file__))


def ReadHeader(name):
    with open(os.path.join(Here, name)) as handle:
        return handle.read()


def ReadGlyphTable():
    """The glyph table of ExpectedGlyphs.h: {"0": (flag, ...), ...}, the segments of
    each digit in bar order (upper left, lower left, top, middle, bottom, upper right, lower
    right); 1 lit, 0 dark."""
    text = ReadHeader("ExpectedGlyphs.h")
    table = text[text.index("ExpectedGlyph[10][7]"):]
    rows = re.findall(r"\{\s*([01](?:\s*,\s*[01]){6})\s*\}", table[:table.index("};")])
    if len(rows) != 10:
        raise AssertionError("expected 10 glyphs in ExpectedGlyphs.h, found %d" % len(rows))
    return {str(digit): tuple(int(flag) for flag in row.split(",")) for digit, row in enumerate(rows)}


def ReadNumbers(name, names):
    """The numbers (decimal or hexadecimal) that the header name gives the enumerators
    ExpectedNAME, for each of names."""
    found = dict(re.findall(r"\bExpected(\w+)\s*=\s*(0x[0-9A-Fa-f]+|\d+)\s*[,}]", ReadHeader(name)))
    missing = [number for number in names if number not in found]
    if missing:
        raise AssertionError("%s does not say %s" % (name, ", ".join(missing)))
    return {number: int(found[number], 0) for number in names}


def ReadText(name, text):
    """The string that the header name gives the array ExpectedTEXT."""
    found = re.search(r"\bExpected%s\[\]\s*=\s*\"([^\"]*)\"" % text, ReadHeader(name))
    if not found:
        raise AssertionError("%s does not say %s" % (name, text))
    return found.group(1)


def ReadBarConstants():
    """The numbers of ExpectedBars.h by their names without "Expected": Digits, Segments,
    Minimum, Maximum, TopLevel, LitPage, DarkPage, UnlitPosition, BarIdBase, BarIdStep,
    HorizontalBarStyle and VerticalBarStyle."""
    return ReadNumbers("ExpectedBars.h", ("Digits", "Segments", "Minimum", "Maximum", "TopLevel", "LitPage",
                                          "DarkPage", "UnlitPosition", "BarIdBase", "BarIdStep",
                                          "HorizontalBarStyle", "VerticalBarStyle"))


def ReadBarIds():
    """The 42 ids of ExpectedBars.h, digit by digit, segment by segment."""
    bars = ReadBarConstants()
    return [bars["BarIdBase"] + bars["BarIdStep"] * digit + segment for digit in range(1, bars["Digits"] + 1)
            for segment in range(1, bars["Segments"] + 1)]


def ReadBarStyles():
    """The style of each bar by its id, from the segments' places of ExpectedBars.h."""
    bars = ReadBarConstants()
    text = ReadHeader("ExpectedBars.h")
    table = text[text.index("ExpectedSegmentPlace[ExpectedSegments + 1]"):]
    styles = re.findall(r"\{\s*\d+\s*,\s*\d+\s*,\s*\d+\s*,\s*\d+\s*,\s*Expected(\w+)\s*\}",
                        table[:table.index("};")])
    if len(styles) != bars["Segments"]:
        raise AssertionError("expected %d places of segments in ExpectedBars.h, found %d" %
                             (bars["Segments"], len(styles)))
    ids = ReadBarIds()
    return {barId: bars[styles[index % bars["Segments"]]] for index, barId in enumerate(ids)}


def ReadSweep():
    """The sweep of a lit thumb of ExpectedSweep.h: its place over the passes of one cycle, as
    many places as twice the top level of ExpectedBars.h."""
    text = ReadHeader("ExpectedSweep.h")
    table = text[text.index("ExpectedSweep[]"):]
    places = [int(place) for place in re.findall(r"\d+", table[table.index("{"):table.index("}")])]
    cycle = 2 * ReadBarConstants()["TopLevel"]
    if len(places) != cycle:
        raise AssertionError("expected %d places of the sweep in ExpectedSweep.h, found %d" % (cycle, len(places)))
    return places


def ReadWindowPlace():
    """The place and size of ExpectedWindow.h, in dialog units: WindowX, WindowY, WindowWidth
    and WindowHeight."""
    return ReadNumbers("ExpectedWindow.h", ("WindowX", "WindowY", "WindowWidth", "WindowHeight"))


def ReadWindow():
    """The rest of ExpectedWindow.h: Caption, WindowStyle, WindowExStyle (the template's),
    ShownWindowExStyle (as another program reads it), FontFace and FontPoints."""
    window = ReadNumbers("ExpectedWindow.h", ("WindowStyle", "WindowExStyle", "ShownWindowExStyle", "FontPoints"))
    window["Caption"] = ReadText("ExpectedWindow.h", "Caption")
    window["FontFace"] = ReadText("ExpectedWindow.h", "FontFace")
    return window


def ReadPumpSleep():
    """The message pump's sleep of ExpectedPass.h, in milliseconds: a pass of the main loop that
    finds its queue empty lasts at least that long."""
    return ReadNumbers("ExpectedPass.h", ("PumpSleep",))["PumpSleep"]


def ReadStartLevels():
    """The 42 start levels of ExpectedStartLevels.h in bar order, digit by digit, segment by
    segment."""
    text = ReadHeader("ExpectedStartLevels.h")
    table = text[text.index("ExpectedStartLevel[7][8]"):]
    rows = re.findall(r"\{\s*0\s*,\s*(\d(?:\s*,\s*\d){6})\s*\}", table[:table.index("};")])
    if len(rows) != 6:
        raise AssertionError("expected 6 rows of start levels in ExpectedStartLevels.h, found %d" % len(rows))
    return [int(level) for row in rows for level in row.split(",")]
