#!/usr/bin/env python3
"""Draws Kelvora's icon (a framed photo: sky, sun, mountains) and writes
kelvora.ico (256, 128, 64, 48, 32 and 16 pixels, 32 bits per pixel) and the
PNG files of the desktop entry. Run it again after changing the drawing."""
import os
import struct
import zlib

SIZES = [256, 128, 64, 48, 32, 16]
HERE = os.path.dirname(os.path.abspath(__file__))


def colour_at(x, y):
    """The icon at point (x, y) of the unit square, as (r, g, b, a)."""
    r = 0.18  # corner radius of the rounded tile
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if not (0.14 < x < 0.86 and 0.2 < y < 0.8):
        return (32, 56, 110, 255)  # the tile
    if not (0.19 < x < 0.81 and 0.25 < y < 0.75):
        return (250, 250, 245, 255)  # the photo's white border
    if (x - 0.64) ** 2 + (y - 0.38) ** 2 < 0.06 ** 2:
        return (255, 206, 64, 255)  # sun
    if y > 0.75 - 0.9 * max(0.0, 0.22 - abs(x - 0.38)) or y > 0.75 - 0.7 * max(0.0, 0.2 - abs(x - 0.66)):
        return (46, 125, 70, 255)  # mountains
    return (120, 180, 230, 255)  # sky


def render(size, samples=4):
    """Rows of RGBA bytes, top row first, averaged over samples x samples points."""
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            a = acc[3]
            n = samples * samples
            if a:
                row += bytes([acc[0] // a, acc[1] // a, acc[2] // a, a // n])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def dib(size, rows):
    """A 32-bit icon image: header, bottom-up BGRA rows, then the AND mask."""
    pixels = b"".join(bytes(v for i in range(0, len(r), 4) for v in (r[i + 2], r[i + 1], r[i], r[i + 3]))
                      for r in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    images = {size: render(size) for size in SIZES}
    entries = b""
    data = b""
    offset = 6 + 16 * len(SIZES)
    for size in SIZES:
        image = dib(size, images[size])
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
        data += image
    with open(os.path.join(HERE, "kelvora.ico"), "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(SIZES)) + entries + data)
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for size in SIZES:
        with open(os.path.join(HERE, "icons", "kelvora-%d.png" % size), "wb") as f:
            f.write(png(size, images[size]))


if __name__ == "__main__":
    main()
