#!/usr/bin/env python3
"""Draws the two images of the form program's pages and writes them beside the pages:

  TIVRA_LISTA_THIN.JPG  960 x 85  the header strip behind the page title (baseline JPEG)
  BCK_BUTTON.GIF          3 x 26  the background of the page buttons (GIF89a)

Python standard library only; the output is deterministic. Run it from anywhere:

  python3 form/pages/tools/make_images.py [output directory]
"""

import heapq
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------------------------
# Drawing helpers


def clamp(value, low=0.0, high=1.0):
    return max(low, min(high, value))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre lies `distance` inside (+) an edge."""
    return clamp(distance + 0.5)


# ---------------------------------------------------------------------------------------------
# The header strip

STRIP_WIDTH, STRIP_HEIGHT = 960, 85
STRIP_BASE = hex_colour("#3562A3")  # the strip's background colour in the style sheet
STRIP_DARK = hex_colour("#1E3B6E")
STRIP_LIGHT = hex_colour("#5B86C4")
WHITE = (255, 255, 255)


def strip_pixel(x, y):
    # Dark on the left where the mark sits, the sheet's blue under the title, a lighter band
    # further right, and the sheet's blue again at the right end, where the strip's background
    # colour continues in wider windows.
    t = x / (STRIP_WIDTH - 1)
    if t < 0.45:
        colour = mix(STRIP_DARK, STRIP_BASE, t / 0.45)
    elif t < 0.75:
        colour = mix(STRIP_BASE, STRIP_LIGHT, (t - 0.45) / 0.30)
    else:
        colour = mix(STRIP_LIGHT, STRIP_BASE, (t - 0.75) / 0.25)
    # Everything drawn over the background fades out towards the right end.
    overlay = clamp((STRIP_WIDTH - 1 - x) / 160.0)

    # A soft shine over the upper half.
    colour = mix(colour, WHITE, overlay * 0.10 * clamp(1.0 - y / (STRIP_HEIGHT * 0.55)))

    # Two gentle waves running along the strip.
    for amplitude, period, phase, base_y, alpha in ((9.0, 310.0, 0.6, 58.0, 0.10),
                                                   (6.0, 220.0, 2.1, 70.0, 0.07)):
        wave_y = base_y + amplitude * math.sin(2 * math.pi * x / period + phase)
        if y > wave_y:
            colour = mix(colour, WHITE, overlay * alpha * coverage(y - wave_y))

    # A thin light line along the bottom edge.
    if y >= STRIP_HEIGHT - 2:
        colour = mix(colour, WHITE, overlay * 0.35)

    # The mark: a ring around a dot with two arcs of a signal leaving to the upper right.
    cx, cy = 92.0, 42.5
    d = math.hypot(x - cx, y - cy)
    ring = min(coverage(31.0 - d), coverage(d - 26.5))
    dot = coverage(7.0 - d)
    angle = math.atan2(cy - y, x - cx)
    arcs = 0.0
    if -0.2 < angle < math.pi / 2 + 0.2:
        fade = min(coverage((angle + 0.2) * d), coverage((math.pi / 2 + 0.2 - angle) * d))
        for radius in (13.0, 19.5):
            arcs = max(arcs, min(coverage(radius + 1.8 - d), coverage(d - (radius - 1.8)), fade))
    colour = mix(colour, WHITE, 0.92 * max(ring, dot, arcs))
    return colour


# ---------------------------------------------------------------------------------------------
# The button background: a light vertical gradient with a bright top line


BUTTON_WIDTH, BUTTON_HEIGHT = 3, 26


def button_row_colour(y):
    if y == 0:
        return (255, 255, 255)
    top, bottom = hex_colour("#F7F9FC"), hex_colour("#C9D3E3")
    t = (y - 1) / (BUTTON_HEIGHT - 2)
    return tuple(int(round(c)) for c in mix(top, bottom, t))


# ---------------------------------------------------------------------------------------------
# Baseline JPEG encoder (YCbCr 4:4:4, optimised Huffman tables)

ZIGZAG = sorted(((r, c) for r in range(8) for c in range(8)),
                key=lambda rc: (rc[0] + rc[1], rc[0] if (rc[0] + rc[1]) % 2 else rc[1]))

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32


def scaled_quant(table, quality):
    scale = 5000 / quality if quality < 50 else 200 - quality * 2
    return [int(clamp((q * scale + 50) // 100, 1, 255)) for q in table]


COS = [[(math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16)
        for x in range(8)] for u in range(8)]


def dct(block):
    rows = [[sum(COS[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
    return [[sum(COS[v][y] * rows[y][u] for y in range(8)) for u in range(8)] for v in range(8)]


def category(value):
    return abs(value).bit_length()


def value_bits(value):
    return value if value >= 0 else value + (1 << category(value)) - 1


def huffman_table(frequencies):
    """BITS and HUFFVAL of an optimal table with codes of at most 16 bits and no all-ones code."""
    freq = dict(frequencies)
    freq[256] = 1  # reserved symbol: keeps the all-ones code out of the real table
    if len(freq) == 1:
        freq[257] = 1
    heap = [(f, s, [s]) for s, f in freq.items()]
    heapq.heapify(heap)
    length = {s: 0 for s in freq}
    serial = 1000
    while len(heap) > 1:
        f1, _, s1 = heapq.heappop(heap)
        f2, _, s2 = heapq.heappop(heap)
        for s in s1 + s2:
            length[s] += 1
        serial += 1
        heapq.heappush(heap, (f1 + f2, serial, s1 + s2))

    bits = [0] * 64
    for s, n in length.items():
        bits[n] += 1
    i = 63
    while i > 16:
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
        i -= 1
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # drop the reserved symbol's code
    values = sorted((s for s in freq if s < 256), key=lambda s: (length[s], -freq[s], s))
    return bits[1:17], values


def huffman_codes(bits, values):
    codes, code, k = {}, 0, 0
    for n in range(1, 17):
        for _ in range(bits[n - 1]):
            codes[values[k]] = (code, n)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            self.count -= 8
            byte = (self.acc >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


def encode_jpeg(width, height, pixel, quality=92):
    quants = [scaled_quant(LUMA_QUANT, quality), scaled_quant(CHROMA_QUANT, quality)]
    # The tables above are in row order; the file stores them in zig-zag order.
    natural_quants = [[table[r * 8:r * 8 + 8] for r in range(8)] for table in quants]

    image = [[pixel(x, y) for x in range(width)] for y in range(height)]
    planes = [[[0.0] * width for _ in range(height)] for _ in range(3)]
    for y in range(height):
        for x in range(width):
            r, g, b = image[y][x]
            planes[0][y][x] = 0.299 * r + 0.587 * g + 0.114 * b - 128
            planes[1][y][x] = -0.168736 * r - 0.331264 * g + 0.5 * b
            planes[2][y][x] = 0.5 * r - 0.418688 * g - 0.081312 * b

    # Quantised blocks in scan order (per MCU: Y, Cb, Cr), edges padded by repetition.
    blocks = []
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for comp in range(3):
                block = [[planes[comp][min(by + y, height - 1)][min(bx + x, width - 1)]
                          for x in range(8)] for y in range(8)]
                coef = dct(block)
                q = natural_quants[0 if comp == 0 else 1]
                blocks.append((comp, [int(round(coef[r][c] / q[r][c])) for r, c in ZIGZAG]))

    # Symbols per block, counted for the tables, then written with them.
    symbol_lists = []
    previous_dc = [0, 0, 0]
    dc_freq = [{}, {}]
    ac_freq = [{}, {}]
    for comp, zz in blocks:
        table = 0 if comp == 0 else 1
        diff = zz[0] - previous_dc[comp]
        previous_dc[comp] = zz[0]
        symbols = [("dc", category(diff), diff)]
        run = 0
        for value in zz[1:]:
            if value == 0:
                run += 1
                continue
            while run > 15:
                symbols.append(("ac", 0xF0, None))
                run -= 16
            symbols.append(("ac", (run << 4) | category(value), value))
            run = 0
        if run:
            symbols.append(("ac", 0x00, None))
        for kind, symbol, _ in symbols:
            freq = dc_freq[table] if kind == "dc" else ac_freq[table]
            freq[symbol] = freq.get(symbol, 0) + 1
        symbol_lists.append((table, symbols))

    tables = {}
    for table in (0, 1):
        tables[("dc", table)] = huffman_table(dc_freq[table])
        tables[("ac", table)] = huffman_table(ac_freq[table])
    codes = {key: huffman_codes(*value) for key, value in tables.items()}

    writer = BitWriter()
    for table, symbols in symbol_lists:
        for kind, symbol, value in symbols:
            code, length = codes[(kind, table)][symbol]
            writer.write(code, length)
            size = symbol & 0x0F if kind == "ac" else symbol
            if size:
                writer.write(value_bits(value), size)
    writer.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = bytearray(b"\xFF\xD8")
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x48\x00\x48\x00\x00")
    for index, table in enumerate(quants):
        out += segment(0xDB, bytes([index]) + bytes(table[r * 8 + c] for r, c in ZIGZAG))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3)
                   + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for (kind, table), (bits, values) in sorted(tables.items(),
                                                key=lambda kv: (kv[0][1], kv[0][0] != "dc")):
        klass = 0 if kind == "dc" else 1
        out += segment(0xC4, bytes([(klass << 4) | table]) + bytes(bits) + bytes(values))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += writer.out
    out += b"\xFF\xD9"
    return bytes(out)


# ---------------------------------------------------------------------------------------------
# GIF89a encoder (global colour table, LZW with literal codes only)


def encode_gif(width, height, pixel):
    palette = []
    indices = []
    for y in range(height):
        for x in range(width):
            colour = pixel(x, y)
            if colour not in palette:
                palette.append(colour)
            indices.append(palette.index(colour))
    if len(palette) > 256:
        raise ValueError("a GIF holds at most 256 colours")
    table_bits = max(1, (len(palette) - 1).bit_length())
    palette += [(0, 0, 0)] * ((1 << table_bits) - len(palette))

    min_code_size = max(2, table_bits)
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    code_size = min_code_size + 1
    # Literal codes only, with a clear code often enough that the code size never grows.
    literals_per_clear = (1 << min_code_size) - 2
    codes = []
    for start in range(0, len(indices), literals_per_clear):
        codes.append(clear)
        codes += indices[start:start + literals_per_clear]
    codes.append(end)

    data = bytearray()
    acc = count = 0
    for code in codes:
        acc |= code << count
        count += code_size
        while count >= 8:
            data.append(acc & 0xFF)
            acc >>= 8
            count -= 8
    if count:
        data.append(acc & 0xFF)

    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF0 | (table_bits - 1), 0, 0)
    for colour in palette:
        out += bytes(colour)
    out += b"\x2C" + struct.pack("<HHHHB", 0, 0, width, height, 0)
    out.append(min_code_size)
    for start in range(0, len(data), 255):
        chunk = data[start:start + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3B"
    return bytes(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    with open(os.path.join(target, "TIVRA_LISTA_THIN.JPG"), "wb") as f:
        f.write(encode_jpeg(STRIP_WIDTH, STRIP_HEIGHT,
                            lambda x, y: tuple(int(round(c)) for c in strip_pixel(x, y))))
    with open(os.path.join(target, "BCK_BUTTON.GIF"), "wb") as f:
        f.write(encode_gif(BUTTON_WIDTH, BUTTON_HEIGHT, lambda x, y: button_row_colour(y)))


if __name__ == "__main__":
    main()
