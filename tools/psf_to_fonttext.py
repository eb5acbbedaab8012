#!/usr/bin/env python3
"""psf_to_fonttext.py - imports an 8x16 Linux console font (PSF1/PSF2 with a
Unicode table) into the pack's editable font text: 256 glyphs in code page
437 order, 16 rows of 8 dots ('#' set, '.' clear). Glyphs the console font
lacks are written as blanks marked "MISSING" to be drawn by hand.

Used once to start platform/pc/data/font.txt from console-setup's Terminus Font
(Uni2-TerminusBoldVGA16.psf.gz, SIL Open Font License 1.1); the text file is
the source from then on.

    tools/psf_to_fonttext.py /usr/share/consolefonts/Uni2-TerminusBoldVGA16.psf.gz > font.txt
"""
import gzip
import struct
import sys

CP437_LOW = [0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
             0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
             0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC]


def cp437_unicode():
    high = bytes(range(128, 256)).decode('cp437')
    return CP437_LOW + list(range(32, 127)) + [0x2302] + [ord(c) for c in high]


def load_psf(path):
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    table = {}
    if data[:2] == b'\x36\x04':
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
        pos = 4 + count * height
        for i in range(count):
            while True:
                (u,) = struct.unpack_from('<H', data, pos)
                pos += 2
                if u == 0xFFFF:
                    break
                if u != 0xFFFE:
                    table.setdefault(u, i)
    else:
        _, _, header, _, count, size, height, width = struct.unpack_from('<8I', data)
        if width != 8:
            raise SystemExit('need an 8 dot wide font')
        glyphs = [data[header + i * size:header + (i + 1) * size] for i in range(count)]
        for i, entry in enumerate(data[header + count * size:].split(b'\xff')[:count]):
            for ch in entry.split(b'\xfe')[0].decode('utf-8', 'replace'):
                table.setdefault(ord(ch), i)
    if height != 16:
        raise SystemExit('need a font 16 rows high')
    return glyphs, table


# Box drawing: (up, down, left, right), 0 none, 1 single, 2 double.
BOXES = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0), 0xB7: (0, 2, 1, 0),
    0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0), 0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0),
    0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0), 0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1),
    0xC2: (0, 1, 1, 1), 0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2), 0xCB: (0, 2, 2, 2),
    0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2), 0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1),
    0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1), 0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2),
    0xD6: (0, 2, 0, 1), 0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}
CX, CY, GAP = 3, 7, 2


def arm_lines(arm, side_before, side_after, perp_before, perp_after, opposite, centre, near_sign):
    """Spans (offset, start, end) along one arm toward the centre.
    arm: type of this arm; perp_before/after: the perpendicular arms on the
    negative / positive offset side; opposite: the arm across the centre."""
    del side_before, side_after
    spans = []
    through_perp = perp_before and perp_after
    perp_double = 2 in (perp_before, perp_after)
    offsets = [0] if arm == 1 else [-GAP, GAP]
    for o in offsets:
        if arm == 1:
            if perp_double:
                reach = -GAP if through_perp else GAP  # stop at the near line, or run to the far one
            else:
                reach = 0
        else:
            same = perp_before if o < 0 else perp_after
            other = perp_after if o < 0 else perp_before
            if same == 2:
                reach = -GAP
            elif same == 1:
                reach = 0
            elif opposite == arm:
                reach = GAP
            elif other == 2:
                reach = GAP
            else:
                reach = 0
        spans.append((o, centre + near_sign * reach))
    return spans


def box_glyph(up, down, left, right):
    grid = [[0] * 8 for _ in range(16)]
    # horizontal arms: left runs from x=0 to its end, right from its start to x=7
    for o, end in arm_lines(left, 0, 0, up, down, right, CX, 1) if left else []:
        for x in range(0, min(7, end) + 1):
            grid[CY + o][x] = 1
    for o, start in arm_lines(right, 0, 0, up, down, left, CX, -1) if right else []:
        for x in range(max(0, start), 8):
            grid[CY + o][x] = 1
    for o, end in arm_lines(up, 0, 0, left, right, down, CY, 1) if up else []:
        for y in range(0, min(15, end) + 1):
            grid[y][CX + o] = 1
    for o, start in arm_lines(down, 0, 0, left, right, up, CY, -1) if down else []:
        for y in range(max(0, start), 16):
            grid[y][CX + o] = 1
    return bytes(sum(0x80 >> x for x in range(8) if row[x]) for row in grid)


def block_glyph(byte):
    rows = []
    for y in range(16):
        if byte == 0xB0:
            rows.append(0x22 if y % 2 == 0 else 0x88)
        elif byte == 0xB1:
            rows.append(0xAA if y % 2 == 0 else 0x55)
        elif byte == 0xB2:
            rows.append(0xDD if y % 2 == 0 else 0x77)
        elif byte == 0xDB:
            rows.append(0xFF)
        elif byte == 0xDC:
            rows.append(0xFF if y >= 8 else 0)
        elif byte == 0xDD:
            rows.append(0xF0)
        elif byte == 0xDE:
            rows.append(0x0F)
        else:
            rows.append(0xFF if y < 8 else 0)
    return bytes(rows)


def main():
    glyphs, table = load_psf(sys.argv[1])
    print('# 8x16 font, code page 437 order: 256 glyphs of 16 rows, 8 dots, "#" set.')
    print('# A Modified Version of Terminus Font (SIL Open Font License 1.1): see')
    print('# FONT-LICENSE.txt beside this file. Glyphs marked "drawn" are our own.')
    for byte, u in enumerate(cp437_unicode()):
        index = table.get(u) if byte else None
        rows = glyphs[index] if index is not None else bytes(16)
        mark = '' if index is not None or byte == 0 else ' MISSING'
        if byte in BOXES:
            rows, mark = box_glyph(*BOXES[byte]), ' drawn'
        elif byte in (0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF):
            rows, mark = block_glyph(byte), ' drawn'
        print(f'glyph 0x{byte:02X} U+{u:04X}{mark}')
        for r in rows:
            print(''.join('#' if r & (0x80 >> x) else '.' for x in range(8)))


if __name__ == '__main__':
    main()
