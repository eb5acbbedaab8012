#!/usr/bin/env python3
"""hscsong.py - builds an HSC-Tracker module from a readable song source.

Usage: hscsong.py SOURCE OUT.hsc              (writes the module; the build
       embeds its bytes with bbspack_embed)
       hscsong.py --listing SOURCE           (prints the patterns as a tracker grid)

Source format (one statement a line; a word starting with '#' starts a comment):

  speed N            ticks per row minus one; written as effect FN into row 0
                     of every pattern (on a channel cell that is free)
  patterns N         the module's pattern count (unused ones stay empty)

  instrument NUMBER NAME
    mod  KEY=VALUE... FLAGS...   modulator operator
    car  KEY=VALUE... FLAGS...   carrier operator
         keys: mult 0-15, tl 0-63 (attenuation, 0 loudest), ksl 0-3,
               ar dr sl rr 0-15, wave 0-3; flags: am vib sustain ksr
    feedback 0-7
    connection fm|add
    finetune 0-15     added to the F-number of every note
  end

  track NAME TOKENS... end   a run of rows, one token each (may span lines):
    .  or  -          nothing new on this row ('-' reads as "still sounding")
    C-4 C#4 Db4       a note (octave 0-7); the player's instrument sounds it
    ==                key off
    @NAME             instrument change (takes the row; no note)
    TOKEN:XX          the row's effect byte in hex (e.g. C-4:c8 volume, .:21 slide)
    _N                N empty rows
    [ TOKENS ]N       the tokens N times
    |                 ignored: a bar line for the reader

  pattern NAME
    CHANNEL REF...    channel 1-9: tracks laid end to end; REF is NAME,
                      NAME+SEMITONES, NAME-SEMITONES, NAME*COUNT, NAME>ROWS
                      (delayed by ROWS, its end cut off: an echo) or _ROWS.
                      @NAME puts an instrument change on the next row, which
                      must be empty. Less than 64 rows repeat to fill.
  end

  order NAME...       the order list (0xFF ends it; the player loops there)
"""

import re
import sys

ROWS = 64
CHANNELS = 9
INSTRUMENTS = 128
ORDER_BYTES = 51
NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
KEY_OFF = 0x7F
OPERATOR_KEYS = {"mult": 15, "tl": 63, "ksl": 3, "ar": 15, "dr": 15, "sl": 15, "rr": 15,
                 "wave": 3}
OPERATOR_FLAGS = {"am": 0x80, "vib": 0x40, "sustain": 0x20, "ksr": 0x10}


class SongError(Exception):
    pass


class Operator:
    def __init__(self):
        self.values = {key: 0 for key in OPERATOR_KEYS}
        self.flags = 0

    def characteristic(self):  # 0x20: AM VIB EG KSR MULT
        return self.flags | self.values["mult"]

    def level(self):  # 0x40: bits 6-7 key scale level, 0-5 attenuation
        # The register's key-scale bits run 00 none, 10 1.5 dB, 01 3 dB, 11 6 dB
        # per octave; the source counts them 0-3.
        ksl = [0, 2, 1, 3][self.values["ksl"]]
        return (ksl << 6) | self.values["tl"]

    def attack_decay(self):  # 0x60
        return (self.values["ar"] << 4) | self.values["dr"]

    def sustain_release(self):  # 0x80
        return (self.values["sl"] << 4) | self.values["rr"]


class Instrument:
    def __init__(self, number, name):
        self.number = number
        self.name = name
        self.mod = Operator()
        self.car = Operator()
        self.feedback = 0
        self.additive = False
        self.finetune = 0

    def to_bytes(self):
        def stored_level(value):
            # The player flips bit 7 of the level bytes where bit 6 is set
            # when it loads a module; store them so that the chip gets ours.
            return value ^ ((value & 0x40) << 1)

        return bytes([
            self.car.characteristic(), self.mod.characteristic(),
            stored_level(self.car.level()), stored_level(self.mod.level()),
            self.car.attack_decay(), self.mod.attack_decay(),
            self.car.sustain_release(), self.mod.sustain_release(),
            (self.feedback << 1) | (1 if self.additive else 0),
            self.car.values["wave"], self.mod.values["wave"],
            self.finetune << 4,
        ])


class Cell:
    """One row of one channel: note byte and effect byte as the module holds them."""

    def __init__(self, note=0, effect=0, text="."):
        self.note = note
        self.effect = effect
        self.text = text


def parse_note(token):
    m = re.fullmatch(r"([A-G])([-#b])([0-7])", token)
    if not m:
        return None
    semitone = NOTE_NAMES[m.group(1)] + {"-": 0, "#": 1, "b": -1}[m.group(2)]
    value = int(m.group(3)) * 12 + semitone
    if not 0 <= value < 96:
        raise SongError(f"note {token} out of range")
    return value


class Song:
    def __init__(self):
        self.speed = None
        self.pattern_count = None
        self.instruments = {}
        self.tracks = {}
        self.patterns = []  # (name, [9 lists of Cell])
        self.order = []

    # -- tracks --------------------------------------------------------------

    def parse_tokens(self, tokens, where):
        cells = []
        i = 0
        while i < len(tokens):
            token = tokens[i]
            i += 1
            if token == "|":
                continue
            if token == "[":
                depth, j = 1, i
                while j < len(tokens) and depth:
                    if tokens[j] == "[":
                        depth += 1
                    elif re.fullmatch(r"\]\d+", tokens[j]):
                        depth -= 1
                    j += 1
                if depth:
                    raise SongError(f"{where}: '[' without ']N'")
                inner = self.parse_tokens(tokens[i:j - 1], where)
                count = int(tokens[j - 1][1:])
                cells.extend(Cell(c.note, c.effect, c.text) for _ in range(count) for c in inner)
                i = j
                continue
            m = re.fullmatch(r"_(\d+)", token)
            if m:
                cells.extend(Cell() for _ in range(int(m.group(1))))
                continue
            body, _, effect_text = token.partition(":")
            effect = 0
            if effect_text:
                if not re.fullmatch(r"[0-9a-fA-F]{2}", effect_text):
                    raise SongError(f"{where}: bad effect in {token}")
                effect = int(effect_text, 16)
            if body in (".", "-"):
                cells.append(Cell(0, effect, token))
            elif body == "==":
                cells.append(Cell(KEY_OFF, effect, token))
            elif body.startswith("@"):
                if effect_text:
                    raise SongError(f"{where}: an instrument change has no effect")
                cells.append(Cell(0x80, None, token))  # instrument resolved later
                cells[-1].instrument = body[1:]
            else:
                value = parse_note(body)
                if value is None:
                    raise SongError(f"{where}: cannot read '{token}'")
                cells.append(Cell(value + 1, effect, token))
        return cells

    def resolve(self, ref, where):
        if re.fullmatch(r"_\d+", ref):
            return [Cell() for _ in range(int(ref[1:]))]
        m = re.fullmatch(r"([A-Za-z0-9_]+)(?:([+-]\d+))?(?:\*(\d+))?(?:>(\d+))?", ref)
        if not m or m.group(1) not in self.tracks:
            raise SongError(f"{where}: unknown track '{ref}'")
        shift = int(m.group(2) or 0)
        count = int(m.group(3) or 1)
        delay = int(m.group(4) or 0)
        out = [Cell() for _ in range(delay)]
        for _ in range(count):
            for cell in self.tracks[m.group(1)]:
                note = cell.note
                if 1 <= note <= 96 and shift:
                    note += shift
                    if not 1 <= note <= 96:
                        raise SongError(f"{where}: {ref} leaves the note range")
                copy = Cell(note, cell.effect, cell.text)
                if hasattr(cell, "instrument"):
                    copy.instrument = cell.instrument
                out.append(copy)
        return out[:len(out) - delay] if delay else out

    # -- the source ------------------------------------------------------------

    def parse(self, text):
        lines = [(n + 1, re.split(r"(?:^|\s)#", line, maxsplit=1)[0].split())
                 for n, line in enumerate(text.splitlines())]
        lines = [(n, words) for n, words in lines if words]
        i = 0
        while i < len(lines):
            n, words = lines[i]
            where = f"line {n}"
            head = words[0]
            if head == "speed":
                self.speed = int(words[1])
                i += 1
            elif head == "patterns":
                self.pattern_count = int(words[1])
                i += 1
            elif head == "order":
                self.order.extend(words[1:])
                i += 1
            elif head == "track":
                # Tokens run from after the name to the word "end", across lines.
                tokens = words[2:]
                while not tokens or tokens[-1] != "end":
                    i += 1
                    if i == len(lines):
                        raise SongError(f"{where}: track without end")
                    tokens += lines[i][1]
                i += 1
                if len(words) < 2 or words[1] in self.tracks:
                    raise SongError(f"{where}: track without a name or named twice")
                self.tracks[words[1]] = self.parse_tokens(tokens[:-1], f"{where} (track {words[1]})")
            elif head in ("instrument", "pattern"):
                body = []
                i += 1
                while i < len(lines) and lines[i][1] != ["end"]:
                    body.append(lines[i])
                    i += 1
                if i == len(lines):
                    raise SongError(f"{where}: {head} without end")
                i += 1
                getattr(self, "parse_" + head)(words, body, where)
            else:
                raise SongError(f"{where}: unknown statement '{head}'")

    def parse_instrument(self, words, body, where):
        number = int(words[1])
        name = words[2]
        if not 0 <= number < INSTRUMENTS or name in (i.name for i in self.instruments.values()):
            raise SongError(f"{where}: bad or repeated instrument")
        inst = Instrument(number, name)
        for n, line in body:
            key = line[0]
            if key in ("mod", "car"):
                op = getattr(inst, key)
                for item in line[1:]:
                    if item in OPERATOR_FLAGS:
                        op.flags |= OPERATOR_FLAGS[item]
                        continue
                    k, _, v = item.partition("=")
                    if k not in OPERATOR_KEYS or not v.isdigit() or int(v) > OPERATOR_KEYS[k]:
                        raise SongError(f"line {n}: bad operator setting '{item}'")
                    op.values[k] = int(v)
            elif key == "feedback":
                inst.feedback = int(line[1]) & 7
            elif key == "connection":
                inst.additive = line[1] == "add"
            elif key == "finetune":
                inst.finetune = int(line[1]) & 15
            else:
                raise SongError(f"line {n}: unknown instrument setting '{key}'")
        self.instruments[number] = inst

    def parse_pattern(self, words, body, where):
        channels = [None] * CHANNELS
        for n, line in body:
            ch = int(line[0]) - 1
            if not 0 <= ch < CHANNELS or channels[ch] is not None:
                raise SongError(f"line {n}: bad or repeated channel")
            cells = []
            pending = None
            for ref in line[1:]:
                if ref.startswith("@"):
                    pending = ref[1:]
                    continue
                more = self.resolve(ref, f"line {n}")
                if pending is not None:
                    if not more or more[0].note or more[0].effect:
                        raise SongError(f"line {n}: no empty row for @{pending}")
                    more[0] = Cell(0x80, None, "@" + pending)
                    more[0].instrument = pending
                    pending = None
                cells.extend(more)
            if pending is not None:
                raise SongError(f"line {n}: @{pending} at the end of the channel")
            if not cells or len(cells) > ROWS or ROWS % len(cells):
                raise SongError(f"line {n}: channel has {len(cells)} rows, not a divisor of 64")
            channels[ch] = [Cell(c.note, c.effect, c.text) if not hasattr(c, "instrument") else c
                            for c in (cells * (ROWS // len(cells)))]
        channels = [c if c is not None else [Cell() for _ in range(ROWS)] for c in channels]
        self.patterns.append((words[1], channels))

    # -- the module ------------------------------------------------------------

    def finish(self):
        by_name = {inst.name: inst.number for inst in self.instruments.values()}
        for name, channels in self.patterns:
            for ch, cells in enumerate(channels):
                for row, cell in enumerate(cells):
                    if hasattr(cell, "instrument"):
                        if cell.instrument not in by_name:
                            raise SongError(f"pattern {name}: unknown instrument {cell.instrument}")
                        cells[row] = Cell(0x80, by_name[cell.instrument], cell.text)
            if self.speed is not None:
                free = [cells for cells in reversed(channels)
                        if cells[0].note < 0x80 and cells[0].effect == 0]
                if not free:
                    raise SongError(f"pattern {name}: no free cell in row 0 for the speed")
                free[0][0] = Cell(free[0][0].note, 0xF0 | self.speed, free[0][0].text + ":F")

    def to_bytes(self):
        self.finish()
        count = self.pattern_count or len(self.patterns)
        if len(self.patterns) > count:
            raise SongError(f"{len(self.patterns)} patterns, more than {count}")
        names = [name for name, _ in self.patterns]
        order = []
        for name in self.order:
            if name not in names:
                raise SongError(f"order: unknown pattern {name}")
            order.append(names.index(name))
        if len(order) >= ORDER_BYTES:
            raise SongError("order list too long")
        out = bytearray()
        for number in range(INSTRUMENTS):
            inst = self.instruments.get(number)
            out += inst.to_bytes() if inst else bytes(12)
        out += bytes(order) + bytes([0xFF] * (ORDER_BYTES - len(order)))
        for index in range(count):
            channels = self.patterns[index][1] if index < len(self.patterns) else None
            for row in range(ROWS):
                for ch in range(CHANNELS):
                    cell = channels[ch][row] if channels else Cell()
                    out += bytes([cell.note, cell.effect])
        return bytes(out)

    def listing(self):
        self.finish()
        names = {inst.number: inst.name for inst in self.instruments.values()}
        sharps = ["C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"]

        def show(cell):
            if cell.note & 0x80:
                return "@" + names.get(cell.effect, str(cell.effect))
            if cell.note == KEY_OFF:
                text = "=="
            elif cell.note:
                value = cell.note - 1
                text = f"{sharps[value % 12]}{value // 12}"
            else:
                text = "." if cell.text != "-" else "-"
            return text + (f":{cell.effect:02x}" if cell.effect else "")

        lines = []
        for index, (name, channels) in enumerate(self.patterns):
            lines.append(f"pattern {index} {name}")
            for row in range(ROWS):
                cells = " ".join(f"{show(channels[ch][row])[:8]:8}" for ch in range(CHANNELS))
                lines.append(f"{row:02d} {cells}")
        return "\n".join(lines)


def main(argv):
    try:
        if len(argv) == 3 and argv[1] == "--listing":
            song = Song()
            song.parse(open(argv[2], encoding="utf-8").read())
            print(song.listing())
            return 0
        if len(argv) != 3:
            print(__doc__.split("\n\n")[1], file=sys.stderr)
            return 2
        song = Song()
        song.parse(open(argv[1], encoding="utf-8").read())
        data = song.to_bytes()
        with open(argv[2], "wb") as f:
            f.write(data)
        return 0
    except (SongError, OSError, ValueError, IndexError) as e:
        print(f"hscsong: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
