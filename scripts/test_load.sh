#!/usr/bin/env bash
# Keeps the machine busy the way parallel builds do, for the tests to run beside:
#   bash scripts/test_load.sh start N   starts N load processes (replacing any left running)
#   bash scripts/test_load.sh stop      ends them
# Busy loops alone leave the tests' timing as it is on a quiet machine; what slows Wine and the
# display server is memory traffic and file-system work. So half of the processes copy two 128 MB
# buffers back and forth, and the other half write a 64 MB file, flush it to disk, drop it from the
# page cache, read it back, then write, flush and delete small files.
# The processes belong to the shell that started them (QV_LOAD_OWNER, default the calling shell):
# each one ends by itself soon after that shell is gone, so a killed test run leaves no load behind.
# Their ids are kept in out/test-load/pids (QV_LOAD_DIR), and "stop" ends only those.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
dir=${QV_LOAD_DIR:-$repo/out/test-load}
pids=$dir/pids
marker=qv-test-load

# Start time of a process in clock ticks since boot: tells the owner from a later process that
# reuses its id.
start_time() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  read -ra fields <<<"$stat"
  printf '%s\n' "${fields[19]}"
}

stop() {
  [ -f "$pids" ] || return 0
  local pid cmdline left=()
  while read -r pid; do
    cmdline=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
    [[ $cmdline == *"$marker"* ]] || continue
    kill -TERM "$pid" 2>/dev/null && left+=("$pid")
  done <"$pids"
  # Up to 5 s for them to go (a file being flushed finishes first), then KILL.
  local deadline=$((SECONDS + 5))
  for pid in "${left[@]}"; do
    while [ -d "/proc/$pid" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
  rm -f "$pids"
  rm -rf "$dir"/work.*
}

start() {
  local count=$1 owner=${QV_LOAD_OWNER:-$PPID} owner_start i kind
  owner_start=$(start_time "$owner") || { echo "test_load.sh: no process $owner to belong to" >&2; exit 2; }
  stop
  mkdir -p "$dir"
  cat >"$dir/load.py" <<'PY'
import os, sys

kind, owner, owner_start, work = sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]

def owner_alive():
    try:
        with open("/proc/%d/stat" % owner) as f:
            return f.read().rsplit(") ", 1)[1].split()[19] == owner_start
    except (OSError, IndexError):
        return False

def copy_memory():
    a = bytearray(os.urandom(1 << 20)) * 128
    b = bytearray(len(a))
    while owner_alive():
        for _ in range(4):
            b[:] = a
            a[:] = b

def touch_files():
    chunk = os.urandom(1 << 20)
    big = os.path.join(work, "big")
    while owner_alive():
        fd = os.open(big, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        for _ in range(64):
            os.write(fd, chunk)
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
        fd = os.open(big, os.O_RDONLY)
        while os.read(fd, 1 << 20):
            pass
        os.close(fd)
        for i in range(32):
            small = os.path.join(work, "small%d" % i)
            fd = os.open(small, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
            os.write(fd, chunk[:4096])
            os.fsync(fd)
            os.close(fd)
            os.unlink(small)

os.makedirs(work, exist_ok=True)
try:
    copy_memory() if kind == "memory" else touch_files()
finally:
    for name in os.listdir(work):
        os.unlink(os.path.join(work, name))
    os.rmdir(work)
PY
  : >"$pids"
  for ((i = 0; i < count; i++)); do
    kind=memory
    ((i % 2 == 0)) || kind=files
    # Own session, so a terminal's signals go to the test run, whose trap ends these; streams
    # detached, so nobody waiting for the run's output waits for these.
    ( setsid python3 "$dir/load.py" "$marker" "$kind" "$owner" "$owner_start" "$dir/work.$i" \
        </dev/null >>"$dir/load.log" 2>&1 & printf '%s\n' $! >>"$pids" )
  done
  echo "test load: $count processes ($(( (count + 1) / 2 )) copying memory, $((count / 2)) on files)"
}

case ${1:-} in
  start)
    [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 start N (N > 0) | stop" >&2; exit 2; }
    start "$2" ;;
  stop) stop ;;
  *) echo "usage: $0 start N | stop" >&2; exit 2 ;;
esac
