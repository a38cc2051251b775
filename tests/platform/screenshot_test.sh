#!/usr/bin/env bash
# Proves that windows of a Windows program show on the harness's X display and can be captured:
# runs window_check.exe, takes screenshots while its window is up, and checks that the window's client
# area (320x240, one known colour) is in the picture and that X got the Shift-JIS title as UTF-8.
# Usage: screenshot_test.sh path/to/window_check.exe
# Uses the running environment (qv_env_start) or starts one for itself.
set -u
exe=${1:?usage: screenshot_test.sh path/to/window_check.exe}
repo=${QV_REPO:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
# shellcheck source-path=SCRIPTDIR/../../scripts source=wine_env.sh
source "$repo/scripts/wine_env.sh"

own_env=0
work=$(mktemp -d "${TMPDIR:-/tmp}/qv-shot.XXXXXX")
child=
cleanup() {
    [[ -n $child ]] && kill "$child" 2>/dev/null
    ((own_env)) && qv_env_stop
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "screenshot_test: FAIL: $*" >&2
    [[ -f $work/out.txt ]] && sed 's/^/  window_check: /' "$work/out.txt" >&2
    # Kept beside the test program, in the build tree, for a look after the run.
    local kept
    kept=$(dirname "$exe")/screenshot_test.failed
    rm -rf "$kept" && cp -r "$work" "$kept" && echo "screenshot_test: screenshots kept in $kept" >&2
    exit 1
}

if [[ -z ${QV_ENV_DIR:-} ]]; then
    if ! { qv_wine_setup && qv_env_start; }; then fail "could not start the environment"; fi
    own_env=1
fi

# Holds its window until the file "close" appears (at most 2 minutes): the screenshots wait for the
# window, never the window for a fixed time. Every wait below is for a state, with a deadline far
# above its normal time.
QV_TIMEOUT=${QV_TIMEOUT:-180} "$repo/scripts/wine_run.sh" "$exe" 120000 "Z:$work/close" >"$work/out.txt" 2>&1 &
child=$!
end=$((SECONDS + 60))
until grep -q '^shown' "$work/out.txt" 2>/dev/null; do
    kill -0 "$child" 2>/dev/null || fail "window_check ended before showing its window"
    ((SECONDS < end)) || fail "window_check did not show its window within 60 s"
    sleep 0.1
done

# X has the title in UTF-8 (xwininfo prints it in the locale's encoding, UTF-8 here).
end=$((SECONDS + 60))
until tree=$(LC_ALL=C.UTF-8 timeout 30 xwininfo -root -tree 2>&1) && grep -q '"表示テスト ウィンドウ"' <<<"$tree"; do
    if ((SECONDS >= end)); then
        printf '%s\n' "$tree" >"$work/xwininfo.txt"
        fail "no X window titled 表示テスト ウィンドウ within 60 s (see xwininfo.txt)"
    fi
    sleep 0.3
done

ok=0
attempt=0
end=$((SECONDS + 60))
while ((SECONDS < end)); do
    attempt=$((attempt + 1))
    qv_screenshot "$work/shot.png" || fail "qv_screenshot failed"
    if python3 - "$work/shot.png" <<'EOF'; then
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG file")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or ctype not in (2, 6):
        sys.exit("unsupported PNG (depth %d, colour type %d)" % (depth, ctype))
    bpp = 3 if ctype == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows

w, h, bpp, rows = read_png(sys.argv[1])
colour = bytes((0xD4, 0x2A, 0x9C))  # window_check.cpp's kColour
count, xs, ys = 0, [], []
for y, row in enumerate(rows):
    hits, i = [], row.find(colour)
    while i >= 0:
        if i % bpp == 0:
            hits.append(i // bpp)
        i = row.find(colour, i + 1)
    if hits:
        count += len(hits)
        ys.append(y)
        xs += [hits[0], hits[-1]]
box = (max(xs) - min(xs) + 1, max(ys) - min(ys) + 1) if ys else (0, 0)
print("screenshot %dx%d: %d pixels of the window colour, in a %dx%d box" % (w, h, count, box[0], box[1]))
good = (w, h) == (1280, 1024) and box == (320, 240) and count >= 0.95 * 320 * 240
sys.exit(0 if good else 1)
EOF
        ok=1
        break
    fi
    kill -0 "$child" 2>/dev/null || break
    sleep 0.3
done
touch "$work/close"
((ok)) || fail "the window's 320x240 client area in colour #D42A9C is not in $attempt screenshots (the last: shot.png)"

wait "$child"
rc=$?
child=
((rc == 0)) || fail "window_check exited with $rc"
echo "screenshot_test: ok"
