# Draws the program's icon (a scroll bar beside the word TIME) and writes it as an .ico file.
# Usage: DrawIcon.py OUTPUT.ico
import struct
import sys

Transparent = (0, 0, 0, 0)
White = (255, 255, 255, 255)
Face = (192, 192, 192, 255)
Track = (232, 232, 232, 255)
Shadow = (128, 128, 128, 255)
Dark = (64, 64, 64, 255)
Black = (0, 0, 0, 255)
Blue = (0, 48, 224, 255)

# The letters upright, one string per row; "#" is ink.
SmallFont = {
    "T": ["###", ".#.", ".#.", ".#.", ".#.", ".#.", ".#."],
    "I": ["#", "#", "#", "#", "#", "#", "#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "E": ["###", "#..", "#..", "###", "#..", "#..", "###"],
}
MediumFont = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "I": ["#", "#", "#", "#", "#", "#", "#", "#", "#"],
    "M": ["#.....#", "##...##", "#.#.#.#", "#..#..#", "#.....#", "#.....#", "#.....#", "#.....#",
          "#.....#"],
    "E": ["####", "#...", "#...", "#...", "###.", "#...", "#...", "#...", "####"],
}

# Per image, in the order of the icon's entries: the bar's columns, its buttons' and thumb's
# rows (first, last), and where the word starts (left column, bottom row), its letters'
# scale and the gap between letters.
Layouts = [
    {"Size": 32, "BarLeft": 2, "BarRight": 12, "UpButton": (1, 10), "DownButton": (21, 30),
     "Thumb": (13, 18), "Font": SmallFont, "Scale": 2, "Gap": 1, "TextLeft": 17, "TextBottom": 30},
    {"Size": 24, "BarLeft": 1, "BarRight": 9, "UpButton": (1, 8), "DownButton": (15, 22),
     "Thumb": (10, 13), "Font": MediumFont, "Scale": 1, "Gap": 1, "TextLeft": 13, "TextBottom": 21},
    {"Size": 16, "BarLeft": 1, "BarRight": 5, "UpButton": (0, 4), "DownButton": (11, 15),
     "Thumb": (6, 9), "Font": SmallFont, "Scale": 1, "Gap": 1, "TextLeft": 8, "TextBottom": 15},
]


def NewImage(size):
    return [[Transparent] * size for _ in range(size)]


def FillRect(image, left, top, right, bottom, colour):
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            image[y][x] = colour


def DrawRaisedBox(image, left, top, right, bottom):
    # The classic raised edge: light above and to the left, dark below and to the right.
    FillRect(image, left, top, right, bottom, Face)
    FillRect(image, left, top, right, top, White)
    FillRect(image, left, top, left, bottom, White)
    FillRect(image, left, bottom, right, bottom, Dark)
    FillRect(image, right, top, right, bottom, Dark)
    if right - left >= 8:
        FillRect(image, left + 1, bottom - 1, right - 1, bottom - 1, Shadow)
        FillRect(image, right - 1, top + 1, right - 1, bottom - 1, Shadow)


def DrawArrow(image, left, top, right, bottom, pointsUp):
    # A filled triangle centred in the button's face; in the smallest button it fills the face.
    centre = (left + right) // 2
    faceWidth = right - left - 1
    halfBase = (faceWidth - 3) // 2 if faceWidth >= 7 else (faceWidth - 1) // 2
    height = halfBase + 1
    faceTop = top + 1
    faceBottom = bottom - (2 if right - left >= 8 else 1)
    first = faceTop + (faceBottom - faceTop + 1 - height + 1) // 2
    for step in range(height):
        half = step if pointsUp else height - 1 - step
        FillRect(image, centre - half, first + step, centre + half, first + step, Black)


def DrawTrack(image, left, top, right, bottom):
    # The track's light checker, as the platform paints it; where the track shows only a row
    # or two at a time, the checker would read as noise, so it is filled plain.
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if right - left < 8:
                image[y][x] = Track
            else:
                image[y][x] = White if (x + y) % 2 == 0 else Face


def DrawScrollBar(image, layout):
    left, right = layout["BarLeft"], layout["BarRight"]
    upTop, upBottom = layout["UpButton"]
    downTop, downBottom = layout["DownButton"]
    thumbTop, thumbBottom = layout["Thumb"]
    DrawTrack(image, left, upBottom + 1, right, downTop - 1)
    DrawRaisedBox(image, left, upTop, right, upBottom)
    DrawArrow(image, left, upTop, right, upBottom, True)
    DrawRaisedBox(image, left, downTop, right, downBottom)
    DrawArrow(image, left, downTop, right, downBottom, False)
    DrawRaisedBox(image, left, thumbTop, right, thumbBottom)


def DrawWord(image, layout, word):
    # Turned a quarter to the left: the letters' tops face left and the word reads upwards.
    font, scale = layout["Font"], layout["Scale"]
    along = layout["TextBottom"]
    for letter in word:
        rows = font[letter]
        for row, text in enumerate(rows):
            for column, ink in enumerate(text):
                if ink != "#":
                    continue
                x = layout["TextLeft"] + row * scale
                y = along - (column + 1) * scale + 1
                FillRect(image, x, y, x + scale - 1, y + scale - 1, Blue)
        along -= (len(rows[0]) + layout["Gap"]) * scale


def DrawPicture(layout):
    image = NewImage(layout["Size"])
    DrawScrollBar(image, layout)
    DrawWord(image, layout, "TIME")
    return image


def EncodeImage(image):
    # BITMAPINFOHEADER of doubled height, bottom-up BGRA pixels, then the AND mask: one bit
    # a pixel, set where the pixel is transparent, rows filled out to 32 bits.
    size = len(image)
    maskRowBytes = (size + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(maskRowBytes)
        for x in range(size):
            red, green, blue, alpha = image[y][x]
            pixels += bytes((blue, green, red, alpha))
            if alpha == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + bytes(pixels) + bytes(mask)


def EncodeIconFile(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = bytearray()
    for size, encoded in images:
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(encoded),
                                 offset + len(data))
        data += encoded
    return directory + bytes(data)


def Main(arguments):
    if len(arguments) != 2:
        sys.stderr.write("usage: DrawIcon.py OUTPUT.ico\n")
        return 2
    images = [(layout["Size"], EncodeImage(DrawPicture(layout))) for layout in Layouts]
    with open(arguments[1], "wb") as output:
        output.write(EncodeIconFile(images))
    return 0


if __name__ == "__main__":
    sys.exit(Main(sys.argv))
