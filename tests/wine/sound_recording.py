#!/usr/bin/env python3
"""Finds the bursts of one tone in a recording of the sound test.

Usage: sound_recording.py RECORDING.wav LOW_HZ HIGH_HZ

The recording (16-bit stereo) is read in 10 ms pieces of its left channel; a piece belongs to the
tone when it is loud (above -45 dBFS) and its pitch, counted by zero crossings, lies between LOW_HZ
and HIGH_HZ. Runs of such pieces are the bursts. A loaded sound server can drop a stretch of the
recording (which shortens a burst) or leave a short hole in the playback (which splits one): holes
of up to 40 ms are closed, and runs shorter than 30 ms are left out, so only what the sound itself
holds decides the count.

Prints the number of bursts, then the length of the first burst, the silence after it and the
length of the second, in milliseconds (0 for those that are missing).
"""
import array
import math
import sys
import wave

PIECE_MS = 10
CLOSED_HOLE = 4   # pieces
SHORTEST_RUN = 3  # pieces


def tone_pieces(path, low, high):
    with wave.open(path, "rb") as w:
        rate = w.getframerate()
        samples = array.array("h", w.readframes(w.getnframes()))
    left = samples[0::2]
    size = rate * PIECE_MS // 1000
    pieces = []
    for start in range(0, len(left) - size + 1, size):
        part = left[start:start + size]
        level = math.sqrt(sum(x * x for x in part) / size) / 32768
        crossings = sum(1 for j in range(1, size) if (part[j - 1] < 0) != (part[j] < 0))
        pitch = crossings / 2 * 1000 / PIECE_MS
        pieces.append(level > 10 ** (-45 / 20) and low <= pitch <= high)
    return pieces


def bursts(pieces):
    """(first piece, piece after the last) of each burst."""
    runs, start = [], None
    for i, inside in enumerate(pieces + [False]):
        if inside and start is None:
            start = i
        elif not inside and start is not None:
            runs.append([start, i])
            start = None
    closed = []
    for run in runs:
        if closed and run[0] - closed[-1][1] <= CLOSED_HOLE:
            closed[-1][1] = run[1]
        else:
            closed.append(run)
    return [run for run in closed if run[1] - run[0] >= SHORTEST_RUN]


def main():
    found = bursts(tone_pieces(sys.argv[1], float(sys.argv[2]), float(sys.argv[3])))
    first = (found[0][1] - found[0][0]) * PIECE_MS if found else 0
    gap = (found[1][0] - found[0][1]) * PIECE_MS if len(found) > 1 else 0
    second = (found[1][1] - found[1][0]) * PIECE_MS if len(found) > 1 else 0
    print(len(found), first, gap, second)


main()
