#!/usr/bin/env python3
"""Draws the pictures of the driver package and writes the resource scripts
that put them into the UI resource libraries and the picture library.

    make_pictures.py <picture_layout.tsv> <out folder>

Every picture of the picture layout table (common/core/modeldb/
picture_layout.tsv) is drawn at its size by the look its row names, and goes
to the library that the library range table gives its id (the same table as
the page engine's). Writes <out>/pictures_ui.rc (the UI resource library's
share, with the icons and cursors 8000 and 8001) and
<out>/pictures_library.rc (the picture library), with the files they name
beside them.

Transparency: a 4-bit picture is transparent where it has the colour of its
bottom-left pixel; every other picture where it has RGB(204, 0, 51). The page
pictures, feed icons, check pictures and the marker are 4-bit (the landscape
page pictures RLE-compressed), the rest 8-bit with RGB(204, 0, 51) around
their shapes. The colour samples and the slider track are opaque: they are
stretched over their control.
"""
import os
import struct
import sys

TRANSPARENT = (204, 0, 51)
# The 4-bit pictures' colour under their transparent pixels: a teal that no
# picture draws with.
TEAL = (0, 128, 128)

# The library range table of the page engine: {first, last, library}; the
# first row that holds an id decides (0 the UI resource library, 1 the
# picture library).
RANGES = [
    (8213, 10000, 1), (6001, 6228, 0), (6239, 6400, 0), (7955, 7972, 0), (7983, 7999, 0), (8101, 8169, 0),
    (8184, 8212, 0), (6229, 6238, 1), (6401, 7954, 1), (7973, 7982, 1), (8000, 8100, 1), (8170, 8183, 1),
    (13838, 13855, 1), (14030, 14033, 1), (14400, 14424, 1),
]

# A 3 x 5 figure font for the ids drawn on option pictures.
FIGURES = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
}


def library_of(picture):
    for first, last, library in RANGES:
        if first <= picture <= last:
            return library
    return None


class Canvas:
    """Pixels as palette indexes, top row first."""

    def __init__(self, width, height, palette, fill=0):
        self.width, self.height, self.palette = width, height, list(palette)
        self.rows = [[fill] * width for _ in range(height)]

    def colour(self, rgb):
        if rgb not in self.palette:
            self.palette.append(rgb)
        return self.palette.index(rgb)

    def put(self, x, y, rgb):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = self.colour(rgb)

    def rect(self, left, top, right, bottom, rgb):
        for y in range(top, bottom):
            for x in range(left, right):
                self.put(x, y, rgb)

    def frame(self, left, top, right, bottom, rgb):
        for x in range(left, right):
            self.put(x, top, rgb)
            self.put(x, bottom - 1, rgb)
        for y in range(top, bottom):
            self.put(left, y, rgb)
            self.put(right - 1, y, rgb)

    def disc(self, cx, cy, radius, rgb):
        for y in range(self.height):
            for x in range(self.width):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.put(x, y, rgb)

    def line(self, x0, y0, x1, y1, rgb):
        """A one-pixel line from (x0, y0) to (x1, y1), both ends drawn."""
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps, rgb)

    def polyline(self, points, rgb):
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            self.line(x0, y0, x1, y1, rgb)

    def text(self, left, top, figures, rgb):
        for n, figure in enumerate(figures):
            for dy, line in enumerate(FIGURES[figure]):
                for dx, cell in enumerate(line):
                    if cell == '#':
                        self.put(left + 4 * n + dx, top + dy, rgb)


def hue(picture):
    """A clear colour of the picture's own, so that neighbours differ."""
    colours = [(200, 40, 40), (40, 150, 40), (40, 70, 200), (220, 150, 0), (140, 40, 170), (0, 140, 160)]
    return colours[picture % len(colours)]


# ---- the looks -----------------------------------------------------------------------------------

def draw_page(picture, width, height):
    """A sheet with lines of text and a drop shadow, on the transparent teal."""
    c = Canvas(width, height, [TEAL, (0, 0, 0), (255, 255, 255), (128, 128, 128), (192, 192, 192)])
    c.rect(2, 2, width, height, (128, 128, 128))
    c.rect(0, 0, width - 2, height - 2, (255, 255, 255))
    c.frame(0, 0, width - 2, height - 2, (0, 0, 0))
    for top in range(6, height - 10, 5):
        c.rect(5, top, width - 8, top + 2, (192, 192, 192))
    return c, 4


def draw_option(picture, width, height):
    """A coloured tile with the id's last figures."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255)])
    c.rect(1, 1, width - 1, height - 1, hue(picture))
    c.frame(1, 1, width - 1, height - 1, (0, 0, 0))
    figures = str(picture)[-(max(1, (width - 4) // 4)):]
    c.text((width - 4 * len(figures) + 1) // 2, (height - 5) // 2, figures[-3:] if width < 16 else figures,
           (255, 255, 255))
    return c, 8


def draw_quality(picture, width, height):
    """A user quality list's symbol: a sheet with a band of text, a line and
    an image in the list's own colour (6137-6144), the same in greys while the
    list is disabled (6152-6159)."""
    disabled = picture >= 6152
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255), (128, 128, 128), (192, 192, 192)])
    ink = (128, 128, 128) if disabled else (0, 0, 0)
    colour = (160, 160, 160) if disabled else hue(picture)
    left, right = 4, width - 4
    c.rect(left, 1, right, height - 1, (255, 255, 255))
    c.frame(left, 1, right, height - 1, ink)
    for top in (4, 7):
        c.rect(left + 3, top, right - 3, top + 1, ink)
    c.rect(left + 3, 10, right - 3, 11, colour)
    c.rect(left + 3, 13, right - 3, height - 4, colour)
    return c, 8


def draw_track(picture, width, height):
    """The track of a slider, stretched over it: a ramp from dark to light, opaque."""
    c = Canvas(width, height, [])
    for x in range(width):
        level = 60 + (190 * x) // max(1, width - 1)
        c.rect(x, 0, x + 1, height, (level, level, level))
    return c, 8


def draw_feed(picture, width, height):
    """The feed direction of a tray: an arrow across (6193) or along (6194) the page."""
    c = Canvas(width, height, [TEAL, (0, 0, 0)])
    mid = height // 2
    if picture % 2:
        c.rect(2, mid - 1, width - 5, mid + 1, (0, 0, 0))
        for i in range(4):
            c.rect(width - 6 + i, mid - 3 + i, width - 5 + i, mid + 3 - i, (0, 0, 0))
    else:
        c.rect(mid - 1, 5, mid + 1, height - 2, (0, 0, 0))
        for i in range(4):
            c.rect(mid - 3 + i, 5 - i, mid + 3 - i, 6 - i, (0, 0, 0))
    return c, 4


def draw_sample(picture, width, height):
    """A colour sample: four colours and a grey ramp, opaque."""
    c = Canvas(width, height, [(255, 255, 255)])
    half_w, half_h = width // 2, height // 2
    c.rect(0, 0, half_w, half_h, (220, 40, 40))
    c.rect(half_w, 0, width, half_h, (40, 180, 60))
    c.rect(0, half_h, half_w, height, (40, 80, 220))
    c.rect(half_w, half_h, width, height, (240, 210, 40))
    for x in range(width):
        level = (255 * x) // max(1, width - 1) // 32 * 32
        c.put(x, half_h, (level, level, level))
    return c, 8


def draw_printer(picture, width, height):
    """A printer's body: a grey case with a dark paper slot."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (200, 200, 200), (90, 90, 90)])
    c.rect(0, 0, width, height, (200, 200, 200))
    c.frame(0, 0, width, height, (0, 0, 0))
    c.rect(width // 4, height // 3, width - width // 4, height // 3 + 2, (90, 90, 90))
    return c, 8


# Block letters of the version dialog's banner, 5 x 7.
LETTERS = {
    'V': ['#...#', '#...#', '#...#', '#...#', '.#.#.', '.#.#.', '..#..'],
    'E': ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
    'X': ['#...#', '#...#', '.#.#.', '..#..', '.#.#.', '#...#', '#...#'],
    'L': ['#....', '#....', '#....', '#....', '#....', '#....', '#####'],
}


def draw_banner(picture, width, height):
    """The version dialog's banner: the printer, its output tray holding a
    printed sheet, its panel with the ready light and two paper trays,
    beside the driver's name in block letters."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255)])
    c.rect(0, 0, width, height, (255, 255, 255))
    body, dark, light = (200, 200, 200), (90, 90, 90), (235, 235, 235)
    left, top, right, bottom = 4, 8, 44, height - 3
    c.rect(left, top, right, bottom, body)
    c.frame(left, top, right, bottom, (0, 0, 0))
    # The output tray on top with a printed sheet in it.
    c.rect(left + 6, top - 5, right - 12, top + 1, (255, 255, 255))
    c.frame(left + 6, top - 5, right - 12, top + 1, (0, 0, 0))
    for y in (top - 3, top - 1):
        c.rect(left + 8, y, right - 15, y + 1, (192, 192, 192))
    # The panel: a display and the green ready light.
    c.rect(right - 10, top + 2, right - 3, top + 6, (40, 70, 200))
    c.rect(right - 9, top + 7, right - 7, top + 9, (40, 150, 40))
    # Two paper trays with their handles.
    for tray_top in (top + 10, top + 15):
        c.frame(left + 2, tray_top, right - 2, tray_top + 5, dark)
        c.rect(left + 2, tray_top + 1, right - 2, tray_top + 4, light)
        c.rect((left + right) // 2 - 3, tray_top + 2, (left + right) // 2 + 3, tray_top + 3, dark)
    # The driver's name, each letter two pixels a cell.
    x = 54
    for letter in 'VEXL':
        for dy, line in enumerate(LETTERS[letter]):
            for dx, cell in enumerate(line):
                if cell == '#':
                    c.rect(x + 2 * dx, 8 + 2 * dy, x + 2 * dx + 2, 8 + 2 * dy + 2, (40, 70, 200))
        x += 14
    return c, 8


def draw_tray(picture, width, height):
    """A tray drawer: a light case with a handle in its middle."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (235, 235, 235), (90, 90, 90)])
    c.rect(0, 0, width, height, (235, 235, 235))
    c.frame(0, 0, width, height, (0, 0, 0))
    if width > 8 and height > 4:
        c.rect(width // 2 - 4, height // 2 - 1, width // 2 + 4, height // 2 + 1, (90, 90, 90))
    return c, 8


def draw_mark(picture, width, height):
    """A finishing mark on the page picture: a staple or a punch hole."""
    c = Canvas(width, height, [TRANSPARENT])
    if picture % 2:
        c.disc(width // 2, height // 2, width // 2 - 2, (0, 0, 0))
    else:
        for i in range(2, width - 2):
            c.rect(i, height - 1 - i, i + 2, height + 1 - i, (90, 90, 90))
    return c, 8


def draw_edge(picture, width, height):
    """The bound edge of duplex on the layout preview's sheet: a bar in the
    red of the binding pictures."""
    c = Canvas(width, height, [TRANSPARENT])
    c.rect(0, 0, width, height, (200, 40, 40))
    return c, 8


def draw_staplemark(picture, width, height):
    """A staple on the layout preview's sheet, slanted across its corner:
    the top-left corner's (6567) rises to the right, the top-right
    corner's falls to the right."""
    c = Canvas(width, height, [TRANSPARENT])
    left = picture == 6567
    for i in range(width - 2):
        y = height - 2 - i if left else i + 1
        c.rect(i, y - 1, i + 2, y + 1, (90, 90, 90))
    return c, 8


def draw_check(picture, width, height):
    """A check box of the check list: off (7001), off disabled, on (7003), on disabled."""
    disabled = picture in (7002, 7004)
    on = picture in (7003, 7004)
    ink = (128, 128, 128) if disabled else (0, 0, 0)
    c = Canvas(width, height, [TEAL])
    c.rect(1, 1, width - 1, height - 1, (224, 224, 224) if disabled else (255, 255, 255))
    c.frame(1, 1, width - 1, height - 1, ink)
    if on:
        for i in range(3):
            c.rect(3 + i, 6 + i, 4 + i, 8 + i, ink)
        for i in range(5):
            c.rect(6 + i, 8 - i, 7 + i, 10 - i, ink)
    return c, 4


def draw_radio(picture, width, height):
    """A round choice of the option list, for options that exclude one
    another: off (7007), off disabled, on (7009), on disabled."""
    disabled = picture in (7008, 7010)
    on = picture in (7009, 7010)
    ink = (128, 128, 128) if disabled else (0, 0, 0)
    c = Canvas(width, height, [TEAL])
    centre, radius = width // 2, width // 2 - 1
    c.disc(centre, centre, radius, ink)
    c.disc(centre, centre, radius - 1, (224, 224, 224) if disabled else (255, 255, 255))
    if on:
        c.disc(centre, centre, 2, ink)
    return c, 4


def draw_marker(picture, width, height):
    """The marker beside a locked or restricted control: a yellow padlock."""
    c = Canvas(width, height, [TEAL])
    c.frame(5, 1, 11, 8, (0, 0, 0))
    c.rect(3, 7, 13, 15, (240, 200, 0))
    c.frame(3, 7, 13, 15, (0, 0, 0))
    c.rect(7, 10, 9, 13, (0, 0, 0))
    return c, 4


def draw_rowicon(picture, width, height):
    """A combo row's icon: the enabled ones (7445-7448) coloured, the disabled ones grey."""
    c = Canvas(width, height, [TRANSPARENT])
    colour = hue(picture) if picture <= 7448 else (160, 160, 160)
    c.disc(width // 2, height // 2, width // 2 - 1, colour)
    c.text(width // 2 - 1, height // 2 - 2, str(picture)[-1], (255, 255, 255))
    return c, 8


# The page order of four pages on a sheet: the figure in the top-left,
# top-right, bottom-left and bottom-right quarter, by option.
NUP_ORDERS = {13847: '1234', 13848: '1324', 13849: '2143', 13850: '3142', 13851: '3412'}
# The N-up layouts' options show the order of their label.
NUP_ORDERS.update({
    14400: '1234', 14401: '2143', 14402: '1324', 14403: '1234', 14404: '1234', 14405: '1324', 14406: '2143',
    14407: '2143', 14408: '1324', 14409: '3142', 14410: '3412', 14411: '1234', 14412: '1324', 14413: '2143',
    14414: '2143', 14415: '1324', 14416: '3142', 14417: '3412', 14418: '1234', 14419: '1324', 14420: '2143',
    14421: '2143', 14422: '1324', 14423: '3142', 14424: '3412'
})


def draw_nuporder(picture, width, height):
    """A sheet of four pages numbered in the order they are placed, with the
    path from page 1 to page 4 drawn through them."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255), (160, 160, 160)])
    left, top, right, bottom = 1, 1, width - 1, height - 1
    c.rect(left, top, right, bottom, (255, 255, 255))
    c.frame(left, top, right, bottom, (0, 0, 0))
    mid_x, mid_y = (left + right) // 2, (top + bottom) // 2
    c.rect(mid_x, top + 1, mid_x + 1, bottom - 1, (160, 160, 160))
    c.rect(left + 1, mid_y, right - 1, mid_y + 1, (160, 160, 160))
    centres = [((left + mid_x) // 2, (top + mid_y) // 2), ((mid_x + right) // 2, (top + mid_y) // 2),
               ((left + mid_x) // 2, (mid_y + bottom) // 2), ((mid_x + right) // 2, (mid_y + bottom) // 2)]
    order = NUP_ORDERS.get(picture, '1234')
    path = [centres[order.index(str(n))] for n in range(1, 5)]
    c.polyline(path, (40, 70, 200))
    for figure, (x, y) in zip(order, centres):
        c.rect(x - 2, y - 3, x + 3, y + 4, (255, 255, 255))
        c.text(x - 1, y - 2, figure, (0, 0, 0))
    return c, 8


def draw_binding(picture, width, height):
    """A sheet with its bound edge drawn thick: the long edge of a portrait
    sheet (13838), its short edge (13839), or the top of a landscape sheet
    (13840), with the sheet's lines of text."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255), (192, 192, 192), (200, 40, 40)])
    if picture == 13840:
        left, top, right, bottom = 1, (height - 20) // 2, width - 1, (height + 20) // 2
    else:
        left, top, right, bottom = (width - 22) // 2, 1, (width + 22) // 2, height - 1
    c.rect(left, top, right, bottom, (255, 255, 255))
    c.frame(left, top, right, bottom, (0, 0, 0))
    for y in range(top + 6, bottom - 3, 4):
        c.rect(left + 6, y, right - 4, y + 1, (192, 192, 192))
    if picture == 13838:
        c.rect(left, top, left + 4, bottom, (200, 40, 40))
    else:
        c.rect(left, top, right, top + 4, (200, 40, 40))
    return c, 8


def draw_staple(picture, width, height):
    """A sheet with its staples: one at the top left (13852) or top right
    (13853), two on the left (13854) or two at the top (13855)."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0), (255, 255, 255), (200, 40, 40)])
    left, top, right, bottom = 2, 1, width - 2, height - 1
    c.rect(left, top, right, bottom, (255, 255, 255))
    c.frame(left, top, right, bottom, (0, 0, 0))
    red = (200, 40, 40)
    if picture == 13852:
        c.line(left + 2, top + 4, left + 4, top + 2, red)
        c.line(left + 2, top + 5, left + 5, top + 2, red)
    elif picture == 13853:
        c.line(right - 3, top + 4, right - 5, top + 2, red)
        c.line(right - 3, top + 5, right - 6, top + 2, red)
    elif picture == 13854:
        for y in (top + 3, bottom - 6):
            c.rect(left + 2, y, left + 4, y + 3, red)
    else:
        for x in (left + 2, right - 5):
            c.rect(x, top + 2, x + 3, top + 4, red)
    return c, 8


# The profile of a folded sheet seen from its side, by fold type.
FOLD_PROFILES = {
    14030: [[(2, 2), (13, 2), (2, 11), (13, 11)]],
    14031: [[(13, 2), (3, 6)], [(3, 7), (13, 11)]],
    14032: [[(13, 2), (2, 2), (2, 11), (13, 11)], [(3, 7), (12, 7)]],
    14033: [[(13, 1), (2, 1), (2, 12), (13, 12)], [(12, 4), (5, 4), (5, 9), (12, 9)]],
}


def draw_fold(picture, width, height):
    """A fold type: the profile of the folded sheet, two pixels thick."""
    c = Canvas(width, height, [TRANSPARENT, (0, 0, 0)])
    for points in FOLD_PROFILES.get(picture, []):
        c.polyline(points, (0, 0, 0))
        c.polyline([(x, y + 1) for x, y in points], (40, 70, 200))
    return c, 8


LOOKS = {'nuporder': draw_nuporder, 'binding': draw_binding, 'staple': draw_staple, 'fold': draw_fold,
         'printer': draw_printer, 'banner': draw_banner, 'tray': draw_tray, 'page': draw_page, 'option': draw_option, 'quality': draw_quality, 'track': draw_track, 'feed': draw_feed, 'sample': draw_sample,
         'mark': draw_mark, 'edge': draw_edge, 'staplemark': draw_staplemark, 'check': draw_check, 'radio': draw_radio, 'marker': draw_marker, 'rowicon': draw_rowicon}


# ---- files ----------------------------------------------------------------------------------------

def pack_rows(c, bits):
    """The pixel rows bottom-up, each padded to 4 bytes."""
    out = b''
    for row in reversed(c.rows):
        if bits == 4:
            padded = row + [0] * (len(row) % 2)
            data = bytes((padded[i] << 4) | padded[i + 1] for i in range(0, len(padded), 2))
        else:
            data = bytes(row)
        out += data + b'\0' * (-len(data) % 4)
    return out


def rle_rows(c, bits):
    """The pixel rows bottom-up in runs (RLE4 or RLE8), each ended by 0 0, the bitmap by 0 1."""
    out = b''
    for row in reversed(c.rows):
        x = 0
        while x < len(row):
            run = 1
            while x + run < len(row) and row[x + run] == row[x] and run < 255:
                run += 1
            out += bytes((run, (row[x] << 4) | row[x] if bits == 4 else row[x]))
            x += run
        out += b'\0\0'
    return out + b'\0\1'


def bitmap_file(c, bits, rle=False):
    colours = 1 << bits if bits == 4 else max(16, len(c.palette))
    if len(c.palette) > colours:
        raise SystemExit(f'a picture has {len(c.palette)} colours, more than {bits} bits hold')
    palette = c.palette + [(0, 0, 0)] * (colours - len(c.palette))
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    pixels = rle_rows(c, bits) if rle else pack_rows(c, bits)
    compression = (2 if bits == 4 else 1) if rle else 0
    header = struct.pack('<IiiHHIIiiII', 40, c.width, c.height, 1, bits, compression, len(pixels), 2835, 2835,
                         colours, 0)
    offset = 14 + len(header) + len(table)
    return struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset) + header + table + pixels


def icon_image(c, mask_rows):
    """An icon image: a 4-bit DIB of twice the height (colour, then the AND mask)."""
    palette = c.palette + [(0, 0, 0)] * (16 - len(c.palette))
    table = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    colour = pack_rows(c, 4)
    mask = b''
    for row in reversed(mask_rows):
        bits = 0
        for x, transparent in enumerate(row):
            if transparent:
                bits |= 1 << (31 - x)
        mask += struct.pack('>I', bits)
    header = struct.pack('<IiiHHIIiiII', 40, c.width, 2 * c.height, 1, 4, 0, len(colour) + len(mask), 0, 0, 16, 0)
    return header + table + colour + mask


def icon_file(c, mask_rows, cursor=None):
    """An icon file, or a cursor file when cursor gives the hot spot (x, y)."""
    image = icon_image(c, mask_rows)
    kind = 2 if cursor else 1
    x, y = cursor if cursor else (1, 4)
    entry = struct.pack('<BBBBHHII', c.width, c.height, 16, 0, x, y, len(image), 6 + 16)
    return struct.pack('<HHH', 0, kind, 1) + entry + image


def hand(pressed):
    """The hand cursor (8000) and the pressed hand (8001): a pointing hand, 32 x 32."""
    c = Canvas(32, 32, [(0, 0, 0), (255, 255, 255)])
    shape = set()
    for y in range(0, 10):
        shape.update((x, y) for x in range(6, 10))
    fingers = 4 if not pressed else 0
    for y in range(9 - fingers, 22):
        shape.update((x, y) for x in range(6, 19))
    shape.update((x, y) for y in range(12, 18) for x in range(2, 6))
    for (x, y) in shape:
        c.put(x, y, (255, 255, 255))
    for (x, y) in shape:
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if (nx, ny) not in shape:
                c.put(nx, ny, (0, 0, 0))
    outline = shape | {(nx, ny) for (x, y) in shape for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1))}
    mask = [[(x, y) not in outline for x in range(32)] for y in range(32)]
    return c, mask


def printer_icon(picture):
    """The icons 8000 and 8001: a printer with its paper, 32 x 32."""
    c = Canvas(32, 32, [(0, 0, 0), (255, 255, 255)])
    c.rect(8, 2, 24, 14, (255, 255, 255))
    c.frame(8, 2, 24, 14, (0, 0, 0))
    c.rect(3, 12, 29, 26, (160, 160, 160) if picture == 8000 else hue(picture))
    c.frame(3, 12, 29, 26, (0, 0, 0))
    c.rect(22, 16, 26, 18, (0, 200, 0))
    mask = [[not (2 <= x < 30 and (12 <= y < 27 or (8 <= x < 24 and 2 <= y < 14))) for x in range(32)]
            for y in range(32)]
    return c, mask


# ---- the layout table and main ------------------------------------------------------------------

def read_layout(path):
    """(picture, width, height, look) of every picture the table's runs name."""
    with open(path, encoding='utf-8') as f:
        lines = [line.rstrip('\n').split('\t') for line in f if line.strip() and not line.startswith('#')]
    header = lines[0]
    runs = [dict(zip(header, cells)) for cells in lines[1:]]
    return [(picture, int(run['width'], 0), int(run['height'], 0), run['look'])
            for run in runs for picture in range(int(run['first'], 0), int(run['last'], 0) + 1)]


def write(path, data):
    """Writes a picture file only when its content changes."""
    try:
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, 'wb') as f:
        f.write(data)


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: make_pictures.py <picture_layout.tsv> <out folder>')
    layout, out = sys.argv[1], sys.argv[2]
    folder = os.path.join(out, 'bitmaps')
    os.makedirs(folder, exist_ok=True)
    scripts = {0: [], 1: []}
    for picture, width, height, look in read_layout(layout):
        if look not in LOOKS:
            sys.exit(f'{layout}: picture {picture} has the unknown look {look}')
        library = library_of(picture)
        if library is None:
            sys.exit(f'{layout}: picture {picture} lies outside every library range')
        canvas, bits = LOOKS[look](picture, width, height)
        # The landscape page pictures are kept RLE-compressed.
        rle = look == 'page' and width > height
        name = f'{picture}.bmp'
        write(os.path.join(folder, name), bitmap_file(canvas, bits, rle))
        scripts[library].append(f'{picture} BITMAP "bitmaps/{name}"')
    for picture in (8000, 8001):
        canvas, mask = printer_icon(picture)
        write(os.path.join(folder, f'{picture}.ico'), icon_file(canvas, mask))
        scripts[0].append(f'{picture} ICON "bitmaps/{picture}.ico"')
        canvas, mask = hand(picture == 8001)
        write(os.path.join(folder, f'{picture}.cur'), icon_file(canvas, mask, cursor=(8, 1)))
        scripts[0].append(f'{picture} CURSOR "bitmaps/{picture}.cur"')
    # The scripts are written every time, so that the libraries that name
    # them are built again with the pictures as they are now.
    head = '// Generated by make_pictures.py from picture_layout.tsv. Do not edit.\n'
    for name, lines in (('pictures_ui.rc', scripts[0]), ('pictures_library.rc', scripts[1])):
        with open(os.path.join(out, name), 'w') as f:
            f.write(head + '\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
