#!/usr/bin/env python3
"""Draws Brenvale's window icon and writes it as an .ico with two 24 x 24 images: one with 256
colours (8 bits per pixel, with a palette) and one with 32-bit colour and alpha; then the same
picture at 36 x 36 and 48 x 48 in 32-bit colour, each pixel made 1.5 and 2 pixels wide, so that a
screen at 150 % and 200 % shows the icon sharp instead of stretched.
The picture: two folders, the back one blue (remote), the front one green (local), with a white
arrow from one to the other.
With --png SIZE it writes the same picture as a SIZE x SIZE PNG instead (for the desktop's icon
theme), each of its 24 x 24 pixels a square of SIZE / 24 pixels; SIZE is a multiple of 24.
usage: make-icon.py OUTPUT.ico
       make-icon.py --png SIZE OUTPUT.png"""
import struct, sys, zlib

SIZE = 24
TRANSPARENT = None
BLUE, BLUE_DARK = (52, 120, 206), (30, 78, 150)
GREEN, GREEN_DARK = (64, 168, 92), (36, 112, 58)
WHITE = (255, 255, 255)


def draw():
    img = [[TRANSPARENT] * SIZE for _ in range(SIZE)]

    def rect(x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                img[y][x] = colour

    def folder(x, y, w, h, fill, edge):
        rect(x, y, x + w // 3, y + 2, edge)        # tab
        rect(x, y + 2, x + w - 1, y + h - 1, edge)   # outline
        rect(x + 1, y + 3, x + w - 2, y + h - 2, fill)

    folder(1, 2, 15, 11, BLUE, BLUE_DARK)
    folder(8, 10, 15, 12, GREEN, GREEN_DARK)
    # arrow down and to the right, from the blue folder into the green one
    for i in range(5):
        rect(5 + i, 6 + i, 6 + i, 7 + i, WHITE)
    rect(8, 11, 11, 12, WHITE)
    rect(10, 8, 11, 12, WHITE)
    return img


def scaled(img, size):
    return [[img[y * SIZE // size][x * SIZE // size] for x in range(size)] for y in range(size)]


def and_mask(img):
    size = len(img)
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        bits = 0
        row = b""
        for x in range(size):
            bits = (bits << 1) | (1 if img[y][x] is TRANSPARENT else 0)
            if x % 8 == 7:
                row += bytes([bits])
                bits = 0
        if size % 8:
            row += bytes([bits << (8 - size % 8)])
        rows.append(row + b"\0" * ((4 - len(row) % 4) % 4))
    return b"".join(rows)


def header(size, bpp, colours):
    # BITMAPINFOHEADER; the height counts the XOR and the AND mask together
    return struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, 0, 0, 0, colours, 0)


def image_256(img):
    palette = [(0, 0, 0)]
    for row in img:
        for c in row:
            if c is not TRANSPARENT and c not in palette:
                palette.append(c)
    palette += [(0, 0, 0)] * (256 - len(palette))
    pal = b"".join(bytes([b, g, r, 0]) for (r, g, b) in palette)
    pixels = b"".join(
        bytes(0 if c is TRANSPARENT else palette.index(c) for c in img[y]) for y in range(SIZE - 1, -1, -1))
    return header(SIZE, 8, 256) + pal + pixels + and_mask(img)


def image_32(img):
    pixels = b"".join(
        b"".join(b"\0\0\0\0" if c is TRANSPARENT else bytes([c[2], c[1], c[0], 255]) for c in img[y])
        for y in range(len(img) - 1, -1, -1))
    return header(len(img), 32, 0) + pixels + and_mask(img)


def png(img, size):
    scale = size // SIZE

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b""
    for y in range(size):
        row = img[y // scale]
        rows += b"\0" + b"".join(
            b"\0\0\0\0" if row[x // scale] is TRANSPARENT else bytes(row[x // scale]) + b"\xff"
            for x in range(size))
    # 8-bit RGBA, no interlace
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main():
    img = draw()
    if sys.argv[1] == "--png":
        size = int(sys.argv[2])
        if size % SIZE != 0 or size <= 0:
            sys.exit("make-icon.py: the PNG size must be a multiple of %d" % SIZE)
        with open(sys.argv[3], "wb") as f:
            f.write(png(img, size))
        return
    images = [(image_256(img), SIZE, 0, 8), (image_32(img), SIZE, 0, 32)]
    images += [(image_32(scaled(img, size)), size, 0, 32) for size in (36, 48)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for data, size, colours, bpp in images:
        out += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bpp, len(data), offset)
        offset += len(data)
    out += b"".join(data for data, _, _, _ in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
