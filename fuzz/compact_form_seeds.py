#!/usr/bin/env python3
"""Writes the seeds of fuzz_compact_forms: the expressions and assignments the compact forms take,
and the ones where they must give way to the record walk (indices outside, variables of another
kind, floating arithmetic, damaged evaluator types, texts cut at a buffer's end), each under the
entries that run them, and integer values as the conditions of if blocks.

    compact_form_seeds.py OUTPUT_FOLDER
"""
import os
import struct
import sys


def rec(op, payload=b""):
    return bytes([ord(op)]) + struct.pack("<H", len(payload)) + payload


def lit(v):
    return rec("L", struct.pack("<q", v))


def byte(v):
    return rec("B", struct.pack("<b", v))


def var(n, op="H", sigil=0):
    return rec(op, bytes([sigil]) + struct.pack("<H", n))


def elem(n, *indices):
    return var(n, "V") + b"".join(indices) + rec(")")


def text(t, delimiter=b'"'):
    return rec("M", delimiter + t + delimiter)


def ops(*names):
    return b"".join(rec(n) for n in names)


# Integer values: the shapes of one and two operands, longer ones, elements with a literal or a
# variable index, system elements, and what gives way (a double, a text, an index outside, an
# element of a two-dimensional array, a sigil, a value past the table).
INTS = [
    var(1000),
    byte(-1),
    var(1000) + var(1001) + ops("+"),
    lit(-(2**63)) + lit(-1) + ops("/"),
    var(1000) + lit(0) + ops("%"),
    var(1000) + lit(7) + ops("%", "R"),
    lit(12) + lit(10) + ops("A") + lit(3) + ops("O") + lit(5) + ops("^"),
    var(1001) + var(1000) + ops("<"),
    elem(1005, lit(2)),
    var(1005, "V") + var(1008) + rec(")"),
    elem(1005, lit(1)) + var(1000) + ops("+"),
    var(1000) + elem(1005, lit(3)) + ops("*") + elem(1005, lit(0)) + ops("-"),
    elem(53, lit(1)) + elem(53, lit(2)) + lit(2) + ops("*", "+"),
    elem(1005, lit(4)),
    elem(1005, lit(-1)),
    elem(1009, lit(1)),
    elem(1009, lit(2)),
    var(1005, "V") + var(1000) + rec(")"),
    var(1000) + var(1002) + ops("+"),
    var(1003),
    var(1099) + var(2000) + ops("+"),
    var(1000, sigil=ord("`")),
    elem(1006, lit(1)),
    # Indices worked out: in range, outside, of a double, beside a system element, nested.
    var(1005, "V") + var(1008) + lit(7) + ops("*") + lit(4) + ops("%") + rec(")"),
    var(1000) + var(1005, "V") + var(1008) + ops("R") + lit(4) + ops("+") + rec(")") + ops("+"),
    var(1005, "V") + var(1008) + lit(1) + ops("+") + rec(")"),
    var(1005, "V") + var(1002) + lit(0) + ops("+") + rec(")"),
    var(1009, "V") + lit(0) + lit(1) + ops("+") + rec(")"),
    elem(53, lit(1)) + var(1005, "V") + lit(1) + lit(1) + ops("+") + rec(")") + ops("+"),
    var(1005, "V") + var(1005, "V") + lit(1) + rec(")") + lit(0) + ops("+") + rec(")"),
    # The call's integers: a parameter and a return value, past a row's count, outside the array,
    # by a variable's index, beside script elements and a worked-out index.
    elem(60, lit(1)),
    elem(53, lit(2)) + lit(3) + ops("*"),
    elem(60, lit(2)) + elem(53, lit(3)) + ops("+"),
    elem(53, lit(4)),
    elem(53, lit(0)) + elem(60, lit(-1)) + ops("-"),
    var(60, "V") + var(1008) + rec(")") + elem(53, lit(1)) + ops("*"),
    elem(53, lit(1)) + elem(1005, lit(2)) + ops("+") + elem(62, lit(1)) + ops("+"),
    elem(1005, lit(1)) + elem(53, lit(2)) + var(1001) + ops("*", "-"),
    elem(1005, lit(4)) + elem(60, lit(1)) + ops("+"),
    var(1005, "V") + elem(53, lit(1)) + lit(3) + ops("%") + rec(")") + elem(60, lit(1)) + ops("+"),
]

# Texts joined left to right, numbers made text, a long text cut at the buffer's end, and what
# gives way or has no form.
TEXTS = [
    text(b"ab"),
    text(b"ab") + text(b"\x82\x22") + ops("+"),
    var(1003) + elem(1007, lit(1)) + ops("+"),
    var(1007, "V") + var(1008) + rec(")") + var(1003) + ops("+"),
    text(b"n") + var(1000) + ops("s", "+"),
    elem(1005, lit(2)) + ops("s") + text(b"x") + ops("+") + elem(53, lit(1)) + ops("s", "+"),
    elem(62, lit(1)) + text(b"!") + ops("+"),
    lit(-5) + ops("s") + var(1003) + ops("s", "+"),
    elem(1007, lit(2)) + var(1003) + ops("+"),
    var(1003) + elem(1007, lit(2)) + ops("+") + elem(1007, lit(3)) + ops("+"),
    var(1003) + var(1000) + ops("+"),
    var(1002) + ops("s"),
    elem(1007, lit(4)) + text(b"!") + ops("+"),
    text(b"a\\nb"),
    # One part alone, read where it is kept: a text variable, an element, one longer than a
    # buffer, the call's texts (given, never filled, past the row, longer than a buffer).
    var(1003),
    elem(1007, lit(1)),
    elem(1007, lit(2)),
    elem(62, lit(1)),
    elem(62, lit(2)),
    elem(55, lit(1)),
    elem(55, lit(2)),
    elem(55, lit(3)),
    elem(55, lit(4)),
    elem(55, lit(0)),
    var(55, "V") + var(1008) + rec(")"),
    # The call's texts joined, and a long one cut before the join.
    elem(55, lit(1)) + elem(53, lit(1)) + ops("s", "+"),
    elem(55, lit(3)) + text(b"z") + ops("+"),
    text(b"z") + elem(55, lit(3)) + ops("+"),
    elem(62, lit(1)) + elem(55, lit(1)) + ops("+") + elem(60, lit(1)) + ops("s", "+"),
]

# Assignments: target, value, operator.
ASSIGNMENTS = [
    (var(1000), var(1000) + var(1001) + ops("+"), 0),
    (var(1000), lit(7), 1),
    (var(1000), lit(0), 4),
    (var(1000), lit(-1), 5),
    (var(1000), elem(1005, lit(2)) + elem(53, lit(1)) + ops("*"), 8),
    (elem(1005, lit(1)), elem(1005, lit(1)) + var(1000) + ops("+"), 0),
    (var(1005, "V") + var(1008) + rec(")"), lit(5), 3),
    (elem(1005, lit(4)), lit(3), 0),
    (elem(1005, lit(-1)), lit(3), 0),
    (elem(53, lit(1)), lit(3), 0),
    (var(1002), lit(3), 0),
    (var(1003), text(b"x") + var(1003) + ops("+"), 1),
    (elem(1007, lit(2)), elem(1007, lit(2)), 1),
    (var(1000) + lit(1) + ops("+"), lit(3), 0),
    (var(1000), rec("F", struct.pack("<d", 2.5)), 0),
    (var(1000), var(1005, "V") + var(1008) + lit(7) + ops("*") + lit(4) + ops("%") + rec(")"), 1),
    (elem(1005, lit(1)), var(1005, "V") + var(1000) + lit(40) + ops("/") + rec(")"), 2),
    (var(1000), elem(60, lit(1)), 0),
    (elem(1005, lit(2)), elem(53, lit(1)) + elem(53, lit(2)) + lit(2) + ops("*", "+"), 1),
    (var(1000), elem(60, lit(5)), 1),
    (elem(1007, lit(1)), elem(62, lit(1)), 0),
    (elem(1007, lit(3)), elem(55, lit(3)), 0),
    (var(1003), var(1003) + elem(1007, lit(1)) + ops("+"), 0),
    (var(1003), var(1003), 1),
    (elem(1007, lit(1)), elem(1007, lit(1)) + elem(1007, lit(2)) + ops("+"), 0),
    # Texts joined onto their own variable: cut at the buffer's end, a text longer than a buffer
    # kept in part, the variable read again (which keeps the copy), numbers and the call's texts.
    (var(1003), var(1003) + elem(1007, lit(2)) + ops("+"), 0),
    (var(1004), var(1004) + text(b"z") + ops("+"), 0),
    (var(1003), var(1003) + var(1003) + ops("+"), 0),
    (var(1003), var(1003) + elem(53, lit(1)) + ops("s", "+") + elem(55, lit(3)) + ops("+"), 0),
    (var(1003), var(1003) + text(b"x") + ops("+") + var(1000) + ops("s", "+"), 0),
]


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    seeds = []
    for k, expr in enumerate(INTS):
        # Types 1 and 3 (integer arithmetic), 2 (floating), 0 (outside the evaluator's).
        for t in (1, 2, 0):
            seeds.append((f"int_{k}_{t}", bytes([0 | t << 2, k % 4]) + expr))
        # Size code 6: the call frame's getters left out.
        seeds.append((f"int_{k}_default_getters", bytes([0 | 1 << 2, 6 << 2 | k % 4]) + expr))
    # As the condition of an if block: with the debug corner checks, and with 1, 62 and 63 blocks
    # already open (the last one too deep); a parameter read through its getter among them.
    for k in list(range(8)) + [12]:
        for variant in (1, 2, 4, 6):
            seeds.append((f"if_{k}_{variant}", bytes([0 | 1 << 2, variant << 4 | k % 4]) + INTS[k]))
    for k, expr in enumerate(TEXTS):
        for t in (1, 4):
            seeds.append((f"text_{k}_{t}", bytes([1 | t << 2, k % 4]) + expr))
        # Into buffers of 2 and 4096 bytes.
        seeds.append((f"buffer_{k}", bytes([2, 2 << 2 | k % 4]) + expr))
        seeds.append((f"buffer_full_{k}", bytes([2, 4 << 2]) + expr))
    for k, (target, value, op) in enumerate(ASSIGNMENTS):
        for target_type, value_type in ((1, 1), (3, 2), (0, 1)):
            head = bytes([3 | target_type << 2 | value_type << 5, op << 4 | k % 4])
            seeds.append((f"assign_{k}_{target_type}{value_type}",
                          head + bytes([len(target)]) + target + value))
    # Right after another compact run (a plain variable read before), whose state the next one
    # starts from: element targets and elements in values, which change the indices it leaves.
    for k in (0, 5, 6, 8, 16, 18):
        target, value, op = ASSIGNMENTS[k]
        head = bytes([3 | 1 << 2 | 1 << 5, op << 4 | 1])
        seeds.append((f"assign_{k}_after_compact", head + bytes([len(target)]) + target + value))
    for name, data in seeds:
        with open(os.path.join(out, f"seed_{name}.bin"), "wb") as f:
            f.write(data)


main()
