#!/usr/bin/env bash
# The main window's size handlers under Wine: microseconds per step of a drag of the frame and per
# size message, beside a window without the handlers and the 60 Hz frame, and the frame-buffer
# reallocations per 100 drag steps (bench/win/sizing_bench.cpp). Needs the x86_64 build
# (scripts/build.sh win64); runs in the Wine environment of the caller, or starts one.
exec bash "$(dirname "$0")/wine_program.sh" sizing_bench
