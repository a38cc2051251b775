#!/usr/bin/env python3
"""Checks the text arrays a game loaded against Python's own reading of the same files.

Usage: text_array_check.py HEADLESS_LOG CSV...  The game loaded CSV number k into variable
1000 + 2k (a string array) and counted it into element 0 of variable 1001 + 2k. Each file is read
by a plain rendering of the engine's field scan and, unless its name is given as "scan:NAME", by
the csv module too (the release tables hold no quotes, so its rows are the engine's fields, with
one empty field more for the line end that ends the file). Exits 1 on a difference.
"""
import csv
import sys

MAX_FIELD = 4095


def is_lead(c):
    return 0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC


def cut(field):
    if len(field) <= MAX_FIELD:
        return field
    pos = 0
    while pos < len(field):
        step = 2 if is_lead(field[pos]) and pos + 1 < len(field) else 1
        if pos + step > MAX_FIELD:
            break
        pos += step
    return field[:pos]


def scan(data):
    """The fields of the bytes, and whether they end in a line of text without a comma."""
    fields, start, pos = [], 0, 0
    dq = sq = field_text = line_comma = line_text = False
    while pos < len(data):
        c = data[pos]
        if is_lead(c):
            field_text = line_text = True
            pos += 2 if pos + 1 < len(data) else 1
            continue
        if c in (0x0D, 0x0A):
            if line_comma:
                fields.append(cut(data[start:pos]))
            elif not line_text:
                fields.append(b"")
            pos += 2 if c == 0x0D and data[pos + 1:pos + 2] == b"\n" else 1
            start = pos
            dq = field_text = line_comma = line_text = False
            continue
        if c == 0x22:
            dq = not dq
        elif c == 0x27:
            sq = not sq
        elif c == 0x2C and not dq and not sq:
            fields.append(cut(data[start:pos]))
            start, field_text, line_comma = pos + 1, False, True
        elif c in (0x20, 0x09):
            if not field_text:
                start = pos + 1
        else:
            field_text = line_text = True
        pos += 1
    return fields, line_text and not line_comma


def dumped(log, number):
    """The values of variable NUMBER in the variable dump, unescaped."""
    prefix = b"var\tnumber=%d\t" % number
    for line in log.split(b"\n"):
        if line.startswith(prefix):
            raw = line.split(b"\tvalues=", 1)[1]
            values, cur, i = [], bytearray(), 0
            escapes = {ord("\\"): b"\\", ord("t"): b"\t", ord("r"): b"\r", ord("n"): b"\n",
                       ord("|"): b"|"}
            while i < len(raw):
                if is_lead(raw[i]) and i + 1 < len(raw):  # a second byte is never escaped
                    cur += raw[i:i + 2]
                    i += 2
                elif raw[i] == ord("\\") and i + 1 < len(raw):
                    cur += escapes.get(raw[i + 1], raw[i:i + 2])
                    i += 2
                elif raw[i] == ord("|"):
                    values.append(bytes(cur))
                    cur = bytearray()
                    i += 1
                else:
                    cur.append(raw[i])
                    i += 1
            values.append(bytes(cur))
            return values
    sys.exit("variable %d is not in the dump" % number)


def main():
    log = open(sys.argv[1], "rb").read()
    failed = False
    for k, path in enumerate(sys.argv[2:]):
        scan_only = path.startswith("scan:")
        path = path[5:] if scan_only else path
        data = open(path, "rb").read()
        loaded, _ = scan(data + b"\r\n")
        if not scan_only:
            with open(path, newline="", encoding="ascii") as f:
                rows = [field.encode() for row in csv.reader(f) for field in row]
        counted, open_line = scan(data)
        engine = dumped(log, 1000 + 2 * k)
        engine_count = int(dumped(log, 1001 + 2 * k)[0])
        checks = [] if scan_only else [("csv module", rows + [b""] == loaded)]
        checks += [
            ("loaded fields", engine[:len(loaded)] == loaded),
            ("elements past the fields untouched", set(engine[len(loaded):]) <= {b"-"}),
            ("count", engine_count == len(counted) + 1 == len(loaded) + open_line),
        ]
        for what, ok in checks:
            print("%s: %s: %s (%d fields)" % ("ok" if ok else "FAILED", path, what, len(loaded)))
            failed |= not ok
    sys.exit(1 if failed else 0)


main()
