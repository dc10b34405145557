#!/usr/bin/env python3
# Writes the README.txt of the release archive: the frame resources/README.txt, with the version
# in place of @PROJECT_VERSION@, the sentence that names the commit in place of @BUILT_FROM@ and,
# in place of the line @USER_GUIDE@, the parts of README.md for users (each between the lines
# "<!-- README.txt: from here -->" and "<!-- README.txt: to here -->") as plain text: headings
# underlined ("=" under a section, "-" under the headings within one), code blocks indented by
# four spaces, paragraphs and list items wrapped at 76 columns, without Markdown's marks; lines
# end with CR LF, as Windows' oldest Notepad needs; ASCII only, which any Notepad reads alike.
# The same sources give the same bytes.
# COMMIT is the commit's hash; the hash followed by "-dirty" when the sources have changes not
# committed to it; or "unknown".
# Usage: ReadmeText.py README_MD FRAME VERSION COMMIT OUT
import re
import sys
import textwrap

Begin = "<!-- README.txt: from here -->"
End = "<!-- README.txt: to here -->"
Width = 76


def UserParts(lines):
    parts, inside = [], False
    for line in lines:
        if line.strip() == Begin:
            inside = True
        elif line.strip() == End:
            inside = False
            parts.append("")
        elif inside:
            parts.append(line)
    return parts


def Plain(text):
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    return text.replace("`", "").replace("**", "")


def Text(lines):
    out, paragraph, code = [], [], False

    def Flush():
        if not paragraph:
            return
        first = paragraph[0]
        bullet = re.match(r"(- |\d+\. )", first)
        indent = " " * len(bullet.group(1)) if bullet else ""
        words = " ".join(Plain(line.strip()) for line in paragraph)
        out.extend(textwrap.wrap(words, Width, subsequent_indent=indent, break_long_words=False,
                                 break_on_hyphens=False))
        paragraph.clear()

    for line in lines:
        if line.startswith("```"):
            Flush()
            code = not code
            continue
        if code:
            out.append(("    " + line).rstrip())
            continue
        heading = re.match(r"(#+) (.*)", line)
        if heading:
            Flush()
            title = Plain(heading.group(2))
            out.extend([title, ("=" if len(heading.group(1)) <= 2 else "-") * len(title)])
        elif not line.strip():
            Flush()
            out.append("")
        elif re.match(r"(- |\d+\. )", line):
            Flush()
            paragraph.append(line)
        else:
            paragraph.append(line)
    Flush()
    # One empty line between blocks, none at either end.
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(out)).strip("\n")
    return text


def BuiltFrom(commit):
    # The sentence naming the commit, or None for a COMMIT of no known form.
    found = re.fullmatch(r"([0-9a-f]{40})(-dirty)?", commit)
    if found and not found.group(2):
        return "Built from commit %s." % found.group(1)
    if found:
        return "Built from commit %s, with changes not committed to it." % found.group(1)
    if commit == "unknown":
        return "Built from sources whose commit is not known."
    return None


def Main(arguments):
    if len(arguments) != 6:
        sys.stderr.write("usage: ReadmeText.py README_MD FRAME VERSION COMMIT OUT\n")
        return 2
    readme, frame, version, commit, output = arguments[1:]
    builtFrom = BuiltFrom(commit)
    if builtFrom is None:
        sys.stderr.write("COMMIT is %r: neither a commit's hash (40 hexadecimal digits), with or without -dirty, "
                         "nor unknown\n" % commit)
        return 2
    with open(readme, encoding="utf-8") as file:
        guide = Text(UserParts(file.read().split("\n")))
    if not guide:
        sys.stderr.write("%s has no part between %s and %s\n" % (readme, Begin, End))
        return 1
    # Any Notepad reads ASCII the same.
    others = sorted(set(character for character in guide if ord(character) > 127))
    if others:
        sys.stderr.write("%s: the part for users holds characters beyond ASCII: %s\n" % (readme, " ".join(others)))
        return 1
    with open(frame, encoding="utf-8") as file:
        text = file.read()
    text = text.replace("@PROJECT_VERSION@", version).replace("@BUILT_FROM@", builtFrom)
    text = text.replace("@USER_GUIDE@", guide)
    with open(output, "w", encoding="utf-8", newline="\r\n") as file:
        file.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
