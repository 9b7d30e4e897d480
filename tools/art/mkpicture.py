#!/usr/bin/env python3
"""Turns a picture drawn as text into a Windows bitmap, icon or cursor file.

Picture source (.pic):

    # comments start with '#'
    bitmap 16 15                 | icon 32 32 | cursor 32 32 hotspot 3 4
    colors
      . c0c0c0                   one character, then RRGGBB or 'transparent'
      k 000000
    rows
    ................             one text row per pixel row, top first

Bitmaps are written with 4 bits per pixel when 16 colours suffice, else 8
(or 24 when more than 256 are used). Icons hold one 4-bit image with its
transparency mask; cursors one monochrome image ('transparent' pixels are
see-through, black and white are drawn, any other colour counts as white).
"""
import struct
import sys


def parse(path):
    kind, width, height, hotspot = None, 0, 0, (0, 0)
    colors, rows, section = {}, [], None
    with open(path, encoding="ascii") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if section != "rows" and (not line.strip() or line.lstrip().startswith("#")):
                continue
            if section == "rows":
                if not line.strip() or line.startswith("#"):
                    continue
                rows.append(line.rstrip())
                continue
            words = line.split()
            if words[0] in ("bitmap", "icon", "cursor"):
                kind, width, height = words[0], int(words[1]), int(words[2])
                if kind == "cursor" and len(words) >= 6 and words[3] == "hotspot":
                    hotspot = (int(words[4]), int(words[5]))
            elif words[0] in ("colors", "rows"):
                section = words[0]
            elif section == "colors":
                char = line.strip()[0]
                value = line.strip()[1:].split()[0]
                colors[char] = None if value == "transparent" else (
                    int(value[0:2], 16), int(value[2:4], 16), int(value[4:6], 16))
            else:
                sys.exit("%s:%d: cannot read %r" % (path, number, line))
    if kind is None:
        sys.exit("%s: no bitmap, icon or cursor line" % path)
    if len(rows) != height:
        sys.exit("%s: %d rows, expected %d" % (path, len(rows), height))
    for i, row in enumerate(rows):
        if len(row) != width:
            sys.exit("%s: row %d has %d pixels, expected %d" % (path, i + 1, len(row), width))
        for c in row:
            if c not in colors:
                sys.exit("%s: row %d uses undeclared colour %r" % (path, i + 1, c))
    return kind, width, height, hotspot, colors, rows


def palette_of(colors, rows):
    used = []
    for row in rows:
        for c in row:
            rgb = colors[c] or (0, 0, 0)
            if rgb not in used:
                used.append(rgb)
    return used


def pack_rows(rows, bits, index_of, width):
    """Bottom-up pixel rows, each padded to 4 bytes."""
    out = bytearray()
    for row in reversed(rows):
        line = bytearray()
        if bits == 24:
            for c in row:
                r, g, b = index_of(c)
                line += bytes((b, g, r))
        else:
            acc, count = 0, 0
            for c in row:
                acc = (acc << bits) | index_of(c)
                count += bits
                if count == 8:
                    line.append(acc)
                    acc, count = 0, 0
            if count:
                line.append(acc << (8 - count))
        while len(line) % 4:
            line.append(0)
        out += line
    return bytes(out)


def dib(width, height, bits, palette, pixels, mask=b"", doubled=False):
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2 if doubled else height, 1, bits, 0,
                         len(pixels) + len(mask), 0, 0, len(palette), 0)
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette)
    return header + table + pixels + mask


def write_bitmap(width, height, colors, rows):
    palette = palette_of(colors, rows)
    bits = 4 if len(palette) <= 16 else 8 if len(palette) <= 256 else 24
    if bits == 24:
        body = dib(width, height, 24, [], pack_rows(rows, 24, lambda c: colors[c] or (0, 0, 0), width))
    else:
        body = dib(width, height, bits, palette,
                   pack_rows(rows, bits, lambda c: palette.index(colors[c] or (0, 0, 0)), width))
    offset = 14 + 40 + (0 if bits == 24 else 4 * len(palette))
    return struct.pack("<2sIHHI", b"BM", 14 + len(body), 0, 0, offset) + body


def mask_rows(rows, colors, width):
    return pack_rows(rows, 1, lambda c: 1 if colors[c] is None else 0, width)


def write_icon(width, height, colors, rows):
    palette = palette_of(colors, rows)
    if len(palette) > 16:
        sys.exit("icons are drawn with at most 16 colours")
    palette += [(0, 0, 0)] * (16 - len(palette))
    pixels = pack_rows(rows, 4, lambda c: palette.index(colors[c] or (0, 0, 0)), width)
    image = dib(width, height, 4, palette, pixels, mask_rows(rows, colors, width), doubled=True)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 16, 0, 1, 4, len(image), 22)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def write_cursor(width, height, hotspot, colors, rows):
    def white(c):
        rgb = colors[c]
        return 0 if rgb is None or rgb == (0, 0, 0) else 1
    pixels = pack_rows(rows, 1, white, width)
    image = dib(width, height, 1, [(0, 0, 0), (255, 255, 255)], pixels,
                mask_rows(rows, colors, width), doubled=True)
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, 2, 0, hotspot[0], hotspot[1],
                        len(image), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: mkpicture.py PICTURE.pic OUTPUT")
    kind, width, height, hotspot, colors, rows = parse(sys.argv[1])
    if kind == "bitmap":
        data = write_bitmap(width, height, colors, rows)
    elif kind == "icon":
        data = write_icon(width, height, colors, rows)
    else:
        data = write_cursor(width, height, hotspot, colors, rows)
    with open(sys.argv[2], "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
