# Checks the built exe from outside: a 32-bit GUI program with the header of a Windows
# application (ASLR, DEP, NO_SEH, aware of Terminal Server), that needs only the system's DLLs,
# carrying the icon group "0L" with its three 32-bit images.
# Usage: CheckResources.py PATH/TO/Quorvale.exe
import struct
import sys

import pefile

RtIcon = 3
RtGroupIcon = 14
LanguageEnUs = 1033

# The group's entries, in order: width and height, planes, bits per pixel, RT_ICON id, bytes.
ExpectedEntries = [
    (32, 1, 32, 1, 4264),
    (24, 1, 32, 2, 2440),
    (16, 1, 32, 3, 1128),
]

# The flags of the optional header's DllCharacteristics that the exe must carry.
ExpectedDllCharacteristics = [
    (0x0040, "IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE (ASLR)"),
    (0x0100, "IMAGE_DLLCHARACTERISTICS_NX_COMPAT (DEP)"),
    (0x0400, "IMAGE_DLLCHARACTERISTICS_NO_SEH (no structured exception handler in the image)"),
    (0x8000, "IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"),
]

# The system's DLLs that the exe may import, compared without regard to case. ADVAPI32 gives
# the stack protector's canary its random value.
AllowedDlls = ["ADVAPI32.dll", "COMCTL32.dll", "GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "ole32.dll",
               "USER32.dll"]

Failures = []


def Fail(text):
    Failures.append(text)


def CheckHeaders(pe):
    if pe.FILE_HEADER.Machine != 0x14C:
        Fail("machine is 0x%x, not 0x14c (i386)" % pe.FILE_HEADER.Machine)
    if pe.OPTIONAL_HEADER.Magic != 0x10B:
        Fail("optional header magic is 0x%x, not 0x10b (PE32)" % pe.OPTIONAL_HEADER.Magic)
    if pe.OPTIONAL_HEADER.Subsystem != 2:
        Fail("subsystem is %d, not 2 (Windows GUI)" % pe.OPTIONAL_HEADER.Subsystem)


def CheckDllCharacteristics(pe):
    flags = pe.OPTIONAL_HEADER.DllCharacteristics
    for flag, name in ExpectedDllCharacteristics:
        if not flags & flag:
            Fail("DllCharacteristics is 0x%04x, without 0x%04x %s" % (flags, flag, name))


def CheckImports(pe):
    names = [entry.dll.decode("ascii", "replace") for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    if not names:
        Fail("the exe imports no DLL at all")
    allowed = [name.lower() for name in AllowedDlls]
    for name in names:
        if name.lower() not in allowed:
            # The compiler's runtime DLLs (libstdc++-6, libgcc_s_dw2-1, libwinpthread-1) are all
            # named lib*; the system's DLLs never are.
            what = "a runtime DLL of the compiler" if name.lower().startswith("lib") else "a DLL not on its list"
            Fail("the exe imports %s, %s; it may import only %s" % (name, what, ", ".join(AllowedDlls)))


def FindType(pe, typeId):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == typeId:
            return entry
    return None


def ReadOnlyLanguage(pe, nameEntry, what):
    # The data of a resource that exists in US English and in no other language.
    languages = [language.id for language in nameEntry.directory.entries]
    if languages != [LanguageEnUs]:
        Fail("%s has languages %s, not [%d]" % (what, languages, LanguageEnUs))
    for language in nameEntry.directory.entries:
        if language.id == LanguageEnUs:
            return pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
    return None


def ReadGroup(pe):
    groups = FindType(pe, RtGroupIcon)
    if groups is None:
        Fail("no RT_GROUP_ICON resource")
        return None
    names = [str(entry.name) if entry.name is not None else entry.id for entry in groups.directory.entries]
    if names != ["0L"]:
        Fail("icon groups are %r, not the one named '0L'" % (names,))
    for entry in groups.directory.entries:
        if entry.name is not None and str(entry.name) == "0L":
            return ReadOnlyLanguage(pe, entry, "icon group '0L'")
    return None


def CheckGroup(group):
    if len(group) != 6 + 14 * len(ExpectedEntries):
        Fail("icon group is %d bytes, not %d" % (len(group), 6 + 14 * len(ExpectedEntries)))
        return
    if struct.unpack_from("<HHH", group, 0) != (0, 1, len(ExpectedEntries)):
        Fail("icon group header is %r, not (0, 1, %d)" % (struct.unpack_from("<HHH", group, 0), len(ExpectedEntries)))
        return
    for index, (size, planes, bits, iconId, byteCount) in enumerate(ExpectedEntries):
        actual = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        expected = (size, size, 0, 0, planes, bits, byteCount, iconId)
        if actual != expected:
            Fail("group entry %d is (width, height, colours, reserved, planes, bits, bytes, id) %r, not %r"
                 % (index + 1, actual, expected))


def ReadImages(pe):
    icons = FindType(pe, RtIcon)
    images = {}
    if icons is None:
        Fail("no RT_ICON resource")
        return images
    for entry in icons.directory.entries:
        if entry.name is not None:
            Fail("RT_ICON named %s, not numbered" % entry.name)
            continue
        images[entry.id] = ReadOnlyLanguage(pe, entry, "RT_ICON %d" % entry.id)
    ids = sorted(images)
    if ids != [iconId for _, _, _, iconId, _ in ExpectedEntries]:
        Fail("RT_ICON ids are %s, not 1, 2, 3" % ids)
    return images


def DecodePixels(data, size):
    # Rows top first, pixels as (red, green, blue, alpha, masked); the file holds the rows
    # bottom first, and the AND mask after the colour pixels.
    maskRowBytes = (size + 31) // 32 * 4
    maskStart = 40 + 4 * size * size
    rows = []
    for y in range(size):
        stored = size - 1 - y
        row = []
        for x in range(size):
            blue, green, red, alpha = data[40 + 4 * (stored * size + x):][:4]
            masked = (data[maskStart + stored * maskRowBytes + x // 8] >> (7 - x % 8)) & 1
            row.append((red, green, blue, alpha, masked))
        rows.append(row)
    return rows


def IsBlue(pixel):
    red, green, blue, alpha, _ = pixel
    return alpha != 0 and blue >= 128 and blue - max(red, green) >= 96


def IsGrey(pixel):
    red, green, blue, alpha, _ = pixel
    return alpha != 0 and red == green == blue and 64 <= red <= 224


def CheckImage(iconId, data, size, byteCount):
    what = "RT_ICON %d (%dx%d)" % (iconId, size, size)
    if len(data) != byteCount:
        Fail("%s is %d bytes, not %d" % (what, len(data), byteCount))
        return
    header = struct.unpack_from("<IiiHHI", data, 0)
    if header != (40, size, 2 * size, 1, 32, 0):
        Fail("%s header (size, width, height, planes, bits, compression) is %r, not %r"
             % (what, header, (40, size, 2 * size, 1, 32, 0)))
        return
    rows = DecodePixels(data, size)
    for y, row in enumerate(rows):
        for x, pixel in enumerate(row):
            transparent = 1 if pixel[3] == 0 else 0
            if pixel[4] != transparent:
                Fail("%s pixel (%d, %d) has alpha %d but mask bit %d" % (what, x, y, pixel[3], pixel[4]))
                return
    pixels = [(x, pixel) for row in rows for x, pixel in enumerate(row)]
    if not any(pixel[3] == 0 for _, pixel in pixels):
        Fail("%s has no transparent pixel" % what)
    if not any(pixel[3] == 255 for _, pixel in pixels):
        Fail("%s has no opaque pixel" % what)
    # The scroll bar's greys on the left, the blue word on the right.
    if not any(IsGrey(pixel) for x, pixel in pixels if x < size // 2):
        Fail("%s has no grey in its left half" % what)
    if not any(IsBlue(pixel) for x, pixel in pixels if x >= size // 2):
        Fail("%s has no blue in its right half" % what)
    if any(IsBlue(pixel) for x, pixel in pixels if x < size // 2):
        Fail("%s has blue in its left half" % what)


def Main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: CheckResources.py Quorvale.exe\n")
        return 2
    pe = pefile.PE(arguments[1])
    CheckHeaders(pe)
    CheckDllCharacteristics(pe)
    CheckImports(pe)
    if not hasattr(pe, "DIRECTORY_ENTRY_RESOURCE"):
        Fail("the exe has no resources")
    else:
        group = ReadGroup(pe)
        if group is not None:
            CheckGroup(group)
        images = ReadImages(pe)
        for size, _, _, iconId, byteCount in ExpectedEntries:
            if images.get(iconId) is not None:
                CheckImage(iconId, images[iconId], size, byteCount)
    for text in Failures:
        print("FAIL: " + text)
    if Failures:
        return 1
    print("ok: %s" % arguments[1])
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
