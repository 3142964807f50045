#!/usr/bin/env python3
"""Draws the package's logo (a key on a blue field with a transparent
border) and writes it as an RGBA PNG, and, when a second path is given, the
same drawing as the 24-bit bitmap the installer's dialog paints (the border
on the dialog's face colour): make_logo.py OUT.png [OUT.bmp]"""
import struct, sys, zlib

W, H = 160, 120
def pixel(x, y):
    if x < 4 or y < 4 or x >= W - 4 or y >= H - 4:
        return (0, 0, 0, 0)                      # transparent border
    cx, cy = 52, 60
    if (x - cx) ** 2 + (y - cy) ** 2 <= 22 ** 2 and (x - cx) ** 2 + (y - cy) ** 2 >= 10 ** 2:
        return (250, 200, 40, 255)               # the key's ring
    if 72 <= x <= 130 and 56 <= y <= 64:
        return (250, 200, 40, 255)               # its shaft
    if (110 <= x <= 116 or 122 <= x <= 128) and 64 <= y <= 78:
        return (250, 200, 40, 255)               # its teeth
    return (20, 70 + y // 3, 160, 255)           # blue field

rows = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(W)) for y in range(H))
def chunk(tag, data):
    return struct.pack('>I', len(data)) + tag + data + struct.pack('>I', zlib.crc32(tag + data))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) +
       chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
open(sys.argv[1], 'wb').write(png)

if len(sys.argv) > 2:
    FACE = (240, 240, 240)
    def opaque(x, y):
        r, g, b, a = pixel(x, y)
        return (r, g, b) if a else FACE
    stride = (W * 3 + 3) & ~3
    # Bottom-up rows of blue, green, red.
    body = b''.join(b''.join(bytes(opaque(x, y)[::-1]) for x in range(W)).ljust(stride, b'\0')
                    for y in reversed(range(H)))
    header = struct.pack('<2sIHHI', b'BM', 54 + len(body), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    open(sys.argv[2], 'wb').write(header + info + body)
