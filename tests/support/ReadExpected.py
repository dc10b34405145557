"""The tests' own tables, read from their C++ headers in this directory, for the Python tests
(tests/endtoend/ClockHarness.py) and the bench (bench/RunBench.py): each fact written once."""

import os
import re

Here = os.path.dirname(os.path.abspath(__file__))


def ReadHeader(name):
    with open(os.path.join(Here, name)) as handle:
        return handle.read()


def ReadGlyphTable():
    """The glyph table of ExpectedGlyphs.h: {"0": (1, 1, 1, 0, 1, 1, 1), ...}, the segments of
    each digit in bar order (upper left, lower left, top, middle, bottom, upper right, lower
    right); 1 lit, 0 dark."""
    text = ReadHeader("ExpectedGlyphs.h")
    table = text[text.index("ExpectedGlyph[10][7]"):]
    rows = re.findall(r"\{\s*([01](?:\s*,\s*[01]){6})\s*\}", table[:table.index("};")])
    if len(rows) != 10:
        raise AssertionError("expected 10 glyphs in ExpectedGlyphs.h, found %d" % len(rows))
    return {str(digit): tuple(int(flag) for flag in row.split(",")) for digit, row in enumerate(rows)}


def ReadSweep():
    """The sweep of a lit thumb of ExpectedSweep.h: its place over the passes of one cycle,
    [0, 1, 2, 3, 4, 5, 4, 3, 2, 1]."""
    text = ReadHeader("ExpectedSweep.h")
    table = text[text.index("ExpectedSweep[ExpectedSweepCycle]"):]
    places = [int(place) for place in re.findall(r"\d+", table[table.index("{"):table.index("}")])]
    if len(places) != 10:
        raise AssertionError("expected 10 places of the sweep in ExpectedSweep.h, found %d" % len(places))
    return places


def ReadNumbers(name, names):
    """The numbers that the header name gives the enumerators ExpectedNAME, for each of names."""
    found = dict(re.findall(r"\bExpected(\w+)\s*=\s*(\d+)\s*,", ReadHeader(name)))
    missing = [number for number in names if number not in found]
    if missing:
        raise AssertionError("%s does not say %s" % (name, ", ".join(missing)))
    return {number: int(found[number]) for number in names}


def ReadBarConstants():
    """The numbers of ExpectedBars.h: {"Digits": 6, "LitPage": 5, "DarkPage": 1, ...}."""
    return ReadNumbers("ExpectedBars.h", ("Digits", "Segments", "Minimum", "Maximum", "TopLevel", "LitPage",
                                          "DarkPage", "BarIdBase", "BarIdStep"))


def ReadWindowPlace():
    """The place and size of ExpectedWindow.h, in dialog units: {"WindowX": 99, "WindowY": 90,
    "WindowWidth": 762, "WindowHeight": 208}."""
    return ReadNumbers("ExpectedWindow.h", ("WindowX", "WindowY", "WindowWidth", "WindowHeight"))
