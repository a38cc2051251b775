# shellcheck shell=bash
# Helpers for running the Windows build under Wine on a headless Linux machine.
# Source this file; sourcing only defines functions.
#
#   qv_wine_setup            one-time machine setup: ja_JP.UTF-8 locale, cached Wine prefix
#   qv_env_start             private X display, PulseAudio server and wineserver; exports the environment
#   qv_env_stop              ends what qv_env_start started
#   qv_record_start FILE     records what is played (WAV, 44100 Hz, 16-bit stereo)
#   qv_record_stop
#   qv_screenshot FILE.png   picture of the whole X display
#
# qv_env_start exports DISPLAY, PULSE_SERVER, PULSE_RUNTIME_PATH, PULSE_CLIENTCONFIG, WINEPREFIX (the
# session's copy of the prefix), LC_ALL, WINEDEBUG=-all, WINEDLLOVERRIDES=winedbg.exe=d and QV_ENV_DIR
# (the session's state folder, which child processes use to find the session); qv_env_stop restores them.
# Settings: QV_CACHE (default /var/cache/qvengine) holds the prefix; QV_LOCALE (default ja_JP.UTF-8);
# QV_SCREEN (default 1280x1024x24) is the virtual display's size and depth; QV_DISPLAY_MODES (default none)
# lists sizes such as "1280x720 1024x768" that the display offers as display modes beside its own.
# Every wait below is bounded, and no daemon keeps the caller's standard streams open: callers such as
# ctest wait for those streams to close.

_qv_wine() { printf '%s\n' "${QV_WINE:-/usr/lib/wine/wine64}"; }
# The plain binary: Debian's wineserver wrapper puts -p0 in front of every call.
_qv_wineserver() {
    if [[ -x /usr/lib/wine/wineserver64 ]]; then printf '%s\n' /usr/lib/wine/wineserver64; else printf '%s\n' wineserver; fi
}
_qv_cache() { printf '%s\n' "${QV_CACHE:-/var/cache/qvengine}"; }
_qv_log() { printf 'qv: %s\n' "$*" >&2; }
# Progress notes; QV_QUIET=1 keeps only the errors.
_qv_info() { [[ -n ${QV_QUIET:-} ]] || _qv_log "$@"; }

# No pipelines with early-exiting readers in here: callers may run with pipefail.
_qv_have_locale() {
    local all
    all=$(locale -a 2>/dev/null) || true
    grep -qix -e "$1" -e "${1/UTF-8/utf8}" <<<"$all"
}

# Wine picks code page 932 only when this glibc locale exists and LC_ALL names it. A locale made only with
# localedef is dropped by the next locale-gen, so it goes into /etc/locale.gen.
_qv_locale_setup() {
    local want=${QV_LOCALE:-ja_JP.UTF-8}
    if _qv_have_locale "$want"; then return 0; fi
    if [[ $(id -u) -ne 0 ]]; then
        _qv_log "locale $want is missing; as root: uncomment it in /etc/locale.gen and run locale-gen"
        return 1
    fi
    if ! command -v locale-gen >/dev/null; then
        _qv_log "locale-gen not found (Debian package: locales)"
        return 1
    fi
    if grep -qE "^[#[:space:]]*${want//./\\.}[[:space:]]+UTF-8" /etc/locale.gen 2>/dev/null; then
        sed -i -E "s/^[#[:space:]]*(${want//./\\.}[[:space:]]+UTF-8)/\\1/" /etc/locale.gen
    else
        printf '%s UTF-8\n' "$want" >>/etc/locale.gen
    fi
    timeout 300 locale-gen </dev/null >/dev/null || { _qv_log "locale-gen failed"; return 1; }
    _qv_have_locale "$want" || { _qv_log "locale $want still missing"; return 1; }
}

# Registry settings every prefix needs, as a REGEDIT5 file (UTF-16LE), so the Japanese value names survive.
#  - Managed=N: without a window manager, each hidden or destroyed managed window costs 2 s.
#  - ShowCrashDialog=0: a crash dialog on a display nobody looks at blocks for ever.
#  - Font replacements: games ask for the MS Japanese faces by name; IPA Gothic has the glyphs. Mincho
#    requests also go to IPA Gothic: a sans face with every glyph beats a fallback without them.
_qv_prefix_reg() {
    local g=IPAGothic pg=IPAPGothic
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        printf '"%s"="%s"\r\n' \
            'ＭＳ ゴシック' "$g" 'ＭＳ Ｐゴシック' "$pg" 'ＭＳ 明朝' "$g" 'ＭＳ Ｐ明朝' "$pg" \
            'MS Gothic' "$g" 'MS PGothic' "$pg" 'MS UI Gothic' "$pg" 'MS Mincho' "$g" 'MS PMincho' "$pg"
        printf '\r\n'
    } | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; }
}

# Wine's symbol font draws the symbols on the windows' caption buttons; without it they show as
# the letters "0 1 r". Debian's fonts-wine has it, but Wine finds it only in the prefix's Fonts
# folder. Copied under another name and renamed, so a session copying the prefix meanwhile sees
# the whole file or none.
_qv_symbol_font() {
    local fonts=$1/drive_c/windows/Fonts font=/usr/share/wine/fonts/marlett.ttf
    [[ -f $fonts/marlett.ttf ]] && return 0
    if [[ ! -f $font ]]; then
        _qv_log "$font not found (Debian package: fonts-wine): caption buttons show letters"
        return 0
    fi
    mkdir -p "$fonts" && cp "$font" "$fonts/marlett.ttf.qvtmp" && mv -f "$fonts/marlett.ttf.qvtmp" "$fonts/marlett.ttf"
}

# Idempotent one-time setup. A warm run only checks the locale, the stamp and the symbol font.
qv_wine_setup() {
    _qv_locale_setup || return 1
    local wine cache prefix stamp want
    wine=$(_qv_wine)
    [[ -x $wine ]] || { _qv_log "$wine not found (Debian packages: wine wine64)"; return 1; }
    cache=$(_qv_cache)
    prefix=$cache/wineprefix
    stamp=$prefix/.qv-stamp
    # Bump the recipe number when the prefix recipe changes; a prefix with another stamp is rebuilt.
    want="recipe=1 $("$wine" --version 2>/dev/null)"
    if [[ -f $stamp && $(<"$stamp") == "$want" ]]; then _qv_symbol_font "$prefix"; return; fi

    mkdir -p "$cache" || return 1
    (
        # Serialise concurrent setups; the second one finds the stamp.
        exec 9>"$cache/.setup.lock"
        flock -w 600 9 || { _qv_log "timed out waiting for another qv_wine_setup"; exit 1; }
        if [[ -f $stamp && $(<"$stamp") == "$want" ]]; then exit 0; fi
        local ws log t0=$SECONDS
        ws=$(_qv_wineserver)
        log=$cache/wineprefix-setup.log
        _qv_info "creating Wine prefix $prefix (once, about 15 s)"
        # Whatever is there lacks a matching stamp: half made or from an older recipe.
        WINEPREFIX=$prefix timeout 30 "$ws" -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
        # The settings go to Wine only; LC_ALL in this shell would draw a warning if the shell is older
        # than the locale.
        wine=(env WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=winedbg.exe=d
            LC_ALL="${QV_LOCALE:-ja_JP.UTF-8}" "$wine")
        ws=(env WINEPREFIX="$prefix" "$ws")
        # No display during setup: add-on installers would otherwise show dialogs nobody can answer.
        unset DISPLAY WAYLAND_DISPLAY
        : >"$log"
        if ! timeout 300 "${wine[@]}" wineboot -i </dev/null >>"$log" 2>&1 9>&-; then
            _qv_log "wineboot failed, see $log"; timeout 30 "${ws[@]}" -k; exit 1
        fi
        timeout 120 "${ws[@]}" -w || { _qv_log "wineserver did not finish, see $log"; timeout 30 "${ws[@]}" -k; exit 1; }
        _qv_prefix_reg >"$prefix/qv-settings.reg"
        if ! timeout 120 "${wine[@]}" regedit /S "Z:${prefix//\//\\}\\qv-settings.reg" </dev/null >>"$log" 2>&1 9>&-; then
            _qv_log "regedit failed, see $log"; timeout 30 "${ws[@]}" -k; exit 1
        fi
        timeout 120 "${ws[@]}" -w || { _qv_log "wineserver did not finish, see $log"; timeout 30 "${ws[@]}" -k; exit 1; }
        _qv_symbol_font "$prefix" || exit 1
        printf '%s\n' "$want" >"$stamp"
        _qv_info "Wine prefix ready in $((SECONDS - t0)) s"
    )
}

# Polls "$@" every 0.05 s for up to $1 seconds; returns its status.
_qv_wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.05
    done
}

# True when PID is alive and its command line contains NAME (guards against reused PIDs).
_qv_pid_is() {
    local pid=$1 name=$2
    [[ -n $pid && -r /proc/$pid/cmdline ]] || return 1
    local cmdline
    cmdline=$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) || return 1
    [[ $cmdline == *"$name"* ]]
}

_qv_pid_gone() { ! _qv_pid_is "$@"; }

# Ends the process in pidfile $1 (expected command $2): TERM, up to 5 s, then KILL.
_qv_kill_pidfile() {
    local file=$1 name=$2 pid
    [[ -f $file ]] || return 0
    pid=$(<"$file")
    if _qv_pid_is "$pid" "$name"; then
        kill -TERM "$pid" 2>/dev/null || true
        _qv_wait_for 5 _qv_pid_gone "$pid" "$name" || kill -KILL "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}

# Starts a daemon in its own session so terminal signals aimed at a test leave it alone; writes its PID.
# Usage: _qv_daemon PIDFILE LOGFILE command args...
_qv_daemon() {
    local pidfile=$1 logfile=$2; shift 2
    # In a subshell job control is off, so the background job is no group leader and setsid runs
    # the command in place: $! is the daemon's own PID.
    ( setsid "$@" </dev/null >>"$logfile" 2>&1 & printf '%s\n' $! >"$pidfile" )
}

# The session's Wine prefix: a hard-linked copy of the cached prefix (about 20 ms), so that each session
# gets its own wineserver (keyed by the prefix directory) and parallel or stale sessions cannot meet.
# The files Wine rewrites (registry, ini files) are real copies, so the cached prefix never changes.
_qv_session_prefix() {
    local base=$1 dest=$2
    cp -al "$base" "$dest" 2>/dev/null || return 1
    local f
    for f in "$dest"/*.reg "$dest"/drive_c/windows/*.ini; do
        [[ -f $f ]] || continue
        cp -p "$f" "$f.qvtmp" && mv -f "$f.qvtmp" "$f"
    done
}

_qv_pulse_ready() {
    [[ -S $1/pulse/native ]] &&
        PULSE_SERVER="unix:$1/pulse/native" PULSE_CLIENTCONFIG="$1/pulse-client.conf" timeout 5 pactl info >/dev/null 2>&1
}
_qv_file_bigger() { [[ -f $1 ]] && (($(stat -c %s "$1") > $2)); }

# Adds each WIDTHxHEIGHT to the RandR output of display $1, so programs list it as a display mode and
# can switch to it. The timings only have to be plausible: a virtual display shows no signal. Needs
# Xvfb's -noreset: a server that resets when its last client leaves forgets the modes.
_qv_add_display_modes() {
    local display=$1 size w h output
    shift
    output=$(DISPLAY=$display timeout 10 xrandr --current </dev/null | awk '$2 == "connected" && o == "" { o = $1 } END { print o }')
    [[ -n $output ]] || { _qv_log "no RandR output on $display"; return 1; }
    for size in "$@"; do
        [[ $size =~ ^([0-9]+)x([0-9]+)$ ]] || { _qv_log "QV_DISPLAY_MODES: '$size' is not WIDTHxHEIGHT"; return 1; }
        w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
        if ! { DISPLAY=$display timeout 10 xrandr --newmode "$size" $(((w + 160) * (h + 30) * 60 / 1000000)) \
            "$w" $((w + 48)) $((w + 80)) $((w + 160)) "$h" $((h + 3)) $((h + 8)) $((h + 30)) </dev/null &&
            DISPLAY=$display timeout 10 xrandr --addmode "$output" "$size" </dev/null; }; then
            _qv_log "could not add display mode $size"; return 1
        fi
    done
}

qv_env_start() {
    if [[ -n ${QV_ENV_DIR:-} && -f ${QV_ENV_DIR:-}/env ]]; then
        _qv_log "environment already running in $QV_ENV_DIR"
        return 0
    fi
    local wine ws cache base dir t0=$SECONDS
    wine=$(_qv_wine)
    ws=$(_qv_wineserver)
    cache=$(_qv_cache)
    base=$cache/wineprefix
    if [[ ! -f $base/.qv-stamp ]]; then
        _qv_log "no Wine prefix in $base: run qv_wine_setup first"
        return 1
    fi
    local tool
    local modes=()
    read -ra modes <<<"${QV_DISPLAY_MODES:-}"
    local tools=(Xvfb pulseaudio pacat parec pactl xwd python3 setsid flock)
    ((${#modes[@]} == 0)) || tools+=(xrandr)
    for tool in "${tools[@]}"; do
        command -v "$tool" >/dev/null || { _qv_log "$tool not found"; return 1; }
    done
    mkdir -p "$cache/sessions" || return 1
    # Sessions whose starting shell is gone were never stopped (killed job): end them.
    local old owner
    for old in "$cache"/sessions/qv-env.*; do
        [[ -f $old/owner ]] || continue
        owner=$(<"$old/owner")
        [[ -n $owner && -d /proc/$owner ]] && continue
        _qv_info "ending abandoned session $old"
        qv_env_stop "$old"
    done
    dir=$(mktemp -d "$cache/sessions/qv-env.XXXXXX") || return 1
    chmod 700 "$dir"
    printf '%s\n' "$BASHPID" >"$dir/owner"  # this shell; $$ would name the parent of a subshell

    # X display: Xvfb picks a free display number itself and writes it once it accepts connections.
    _qv_daemon "$dir/xvfb.pid" "$dir/xvfb.log" \
        Xvfb -displayfd 3 -screen 0 "${QV_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$dir/display"
    if ! _qv_wait_for 15 grep -q '[0-9]' "$dir/display"; then
        _qv_log "Xvfb did not start, see $dir/xvfb.log"; qv_env_stop "$dir"; return 1
    fi
    local display
    display=":$(tr -dc '0-9' <"$dir/display")"
    # Before Wine starts: Wine reads the display's modes once.
    if ((${#modes[@]})) && ! _qv_add_display_modes "$display" "${modes[@]}"; then
        qv_env_stop "$dir"; return 1
    fi

    # PulseAudio with a null sink whose monitor can be recorded. No D-Bus, no X: those would start helpers.
    mkdir -p "$dir/pulse" "$dir/pulse-state"
    cat >"$dir/pulse.pa" <<EOF
load-module module-null-sink sink_name=qv_null rate=44100 channels=2 sink_properties=device.description=qv_null
set-default-sink qv_null
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$dir/pulse/native
EOF
    printf 'autospawn = no\n' >"$dir/pulse-client.conf"
    local pulse_env=(env -u DISPLAY DBUS_SESSION_BUS_ADDRESS=disabled: PULSE_RUNTIME_PATH="$dir/pulse"
        PULSE_STATE_PATH="$dir/pulse-state" PULSE_CLIENTCONFIG="$dir/pulse-client.conf"
        PULSE_SERVER="unix:$dir/pulse/native")
    _qv_daemon "$dir/pulse.pid" "$dir/pulse.log" "${pulse_env[@]}" \
        pulseaudio -n -F "$dir/pulse.pa" --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --realtime=no --high-priority=no --disallow-exit --log-target=stderr
    if ! _qv_wait_for 15 _qv_pulse_ready "$dir"; then
        _qv_log "PulseAudio did not start, see $dir/pulse.log"; qv_env_stop "$dir"; return 1
    fi
    # A low-latency stream of silence keeps the sink running, so recordings keep their first second.
    _qv_daemon "$dir/silence.pid" "$dir/silence.log" "${pulse_env[@]}" \
        sh -c 'exec pacat --playback --raw --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
            --device=qv_null --client-name=qv-silence </dev/zero'

    # Private copy of the prefix (see _qv_session_prefix); a full copy would take too long, so a
    # cache on another file system falls back to sharing the cached prefix.
    local prefix=$dir/wineprefix
    if ! _qv_session_prefix "$base" "$prefix"; then
        rm -rf "$prefix"
        prefix=$base
        _qv_log "sharing $base: sessions on it must not overlap"
    fi

    printf '%s\n' "$prefix" >"$dir/prefix"
    # Wine finds its server under $TMPDIR: a Wine process started with another TMPDIR would start a
    # second server for the same prefix. wine_run.sh and qv_env_stop use this value.
    printf '%s\n' "${TMPDIR:-/tmp}" >"$dir/tmpdir"
    # What qv_env_stop puts back in this shell.
    local var
    for var in DISPLAY PULSE_SERVER PULSE_RUNTIME_PATH PULSE_CLIENTCONFIG WINEPREFIX LC_ALL WINEDEBUG \
        WINEDLLOVERRIDES QV_ENV_DIR QV_WINE_TMPDIR; do
        if [[ -n ${!var+set} ]]; then printf 'export %s=%q\n' "$var" "${!var}"; else printf 'unset %s\n' "$var"; fi
    done >"$dir/restore"
    {
        printf 'export DISPLAY=%q\n' "$display"
        printf 'export PULSE_SERVER=%q\n' "unix:$dir/pulse/native"
        printf 'export PULSE_RUNTIME_PATH=%q\n' "$dir/pulse"
        printf 'export PULSE_CLIENTCONFIG=%q\n' "$dir/pulse-client.conf"
        printf 'export WINEPREFIX=%q\n' "$prefix"
        printf 'export LC_ALL=%q\n' "${QV_LOCALE:-ja_JP.UTF-8}"
        printf 'export WINEDEBUG=-all\n'
        printf 'export WINEDLLOVERRIDES=winedbg.exe=d\n'
        printf 'export QV_ENV_DIR=%q\n' "$dir"
        printf 'export QV_WINE_TMPDIR=%q\n' "${TMPDIR:-/tmp}"
    } >"$dir/env.tmp"
    # shellcheck source=/dev/null
    source "$dir/env.tmp" 2>/dev/null  # bash warns when LC_ALL names a locale made after it started

    # A persistent wineserver, then Wine's services (explorer, services.exe, ...). Those outlive the
    # process that starts them and inherit its streams, hence the detached streams and own session.
    if ! timeout 30 "$ws" -p </dev/null >>"$dir/wine.log" 2>&1; then
        _qv_log "wineserver did not start"; qv_env_stop; return 1
    fi
    if ! timeout 60 setsid "$wine" cmd /c exit </dev/null >>"$dir/wine.log" 2>&1; then
        _qv_log "Wine did not start, see $dir/wine.log"; qv_env_stop; return 1
    fi
    mv "$dir/env.tmp" "$dir/env"
    _qv_info "environment up in $((SECONDS - t0)) s: DISPLAY=$DISPLAY WINEPREFIX=$WINEPREFIX"
}

# qv_env_stop [DIR]: DIR defaults to this shell's session.
qv_env_stop() {
    local dir=${1:-${QV_ENV_DIR:-}}
    [[ -n $dir && -d $dir ]] || return 0
    local prefix='' tmp=${TMPDIR:-/tmp} ws
    ws=$(_qv_wineserver)
    [[ -f $dir/prefix ]] && prefix=$(<"$dir/prefix")
    [[ -f $dir/tmpdir ]] && tmp=$(<"$dir/tmpdir")
    _qv_kill_pidfile "$dir/record.pid" parec
    # Wine first: its windows need the X server while they close.
    if [[ -n $prefix && -d $prefix ]]; then
        WINEPREFIX=$prefix TMPDIR=$tmp timeout 15 "$ws" -k </dev/null >/dev/null 2>&1 || true
        WINEPREFIX=$prefix TMPDIR=$tmp timeout 10 "$ws" -w </dev/null >/dev/null 2>&1 || true
        # The server's socket folder (named after the prefix's device and inode) would stay behind.
        if [[ $prefix == "$dir"/* && -r $prefix/wineserver ]]; then
            local dev ino sdir
            read -r dev ino < <(stat -c '%d %i' "$prefix")
            printf -v sdir '%s/%s/server-%x-%x' "$tmp" "$(<"$prefix/wineserver")" "$dev" "$ino"
            [[ -d $sdir && ! -S $sdir/socket ]] && rm -rf "$sdir"
        fi
    fi
    _qv_kill_pidfile "$dir/silence.pid" pacat
    _qv_kill_pidfile "$dir/pulse.pid" pulseaudio
    _qv_kill_pidfile "$dir/xvfb.pid" Xvfb
    if [[ ${QV_ENV_DIR:-} == "$dir" ]]; then
        if [[ -f $dir/restore ]]; then
            # shellcheck source=/dev/null
            source "$dir/restore" 2>/dev/null
        else
            unset QV_ENV_DIR DISPLAY PULSE_SERVER PULSE_RUNTIME_PATH PULSE_CLIENTCONFIG WINEPREFIX
        fi
    fi
    case $dir in
        "$(_qv_cache)"/sessions/qv-env.*) rm -rf "$dir" ;;
    esac
    return 0
}

# Records the null sink (everything played in this environment) into a WAV file until qv_record_stop.
qv_record_start() {
    local file=${1:?usage: qv_record_start FILE.wav}
    local dir=${QV_ENV_DIR:-}
    [[ -n $dir && -f $dir/env ]] || { _qv_log "qv_record_start: no environment (qv_env_start)"; return 1; }
    qv_record_stop
    rm -f "$file"
    _qv_daemon "$dir/record.pid" "$dir/record.log" env PULSE_SERVER="unix:$dir/pulse/native" \
        PULSE_CLIENTCONFIG="$dir/pulse-client.conf" \
        parec --device=qv_null.monitor --file-format=wav --format=s16le --rate=44100 --channels=2 \
        --latency-msec=20 --client-name=qv-record "$file"
    # Return only once samples arrive, so nothing played afterwards is missed.
    if ! _qv_wait_for 10 _qv_file_bigger "$file" 4096; then
        _qv_log "recording did not start, see $dir/record.log"; qv_record_stop; return 1
    fi
}

# Stops the recording; parec writes the final WAV header when it gets SIGTERM.
qv_record_stop() {
    local dir=${QV_ENV_DIR:-}
    [[ -n $dir ]] || return 0
    _qv_kill_pidfile "$dir/record.pid" parec
}

# Writes a PNG of the whole display (xwd; the conversion is done here so no image tool is needed).
qv_screenshot() {
    local file=${1:?usage: qv_screenshot FILE.png}
    [[ -n ${DISPLAY:-} ]] || { _qv_log "qv_screenshot: DISPLAY is not set"; return 1; }
    if ! timeout 20 xwd -root -silent -display "$DISPLAY" </dev/null | timeout 20 python3 -c '
import struct, sys, zlib
data = sys.stdin.buffer.read()
if len(data) < 100:
    sys.exit("qv_screenshot: xwd gave no picture")
(hsize, _ver, fmt, _depth, w, h, _xoff, byte_order, _unit, _bit_order, _pad, bpp, bpl, _cls,
 rmask, gmask, bmask, _bits, _centries, ncolors) = struct.unpack(">20I", data[:80])
if fmt != 2 or bpp not in (24, 32):
    sys.exit("qv_screenshot: unsupported xwd picture (format %d, %d bits per pixel)" % (fmt, bpp))
img = data[hsize + 12 * ncolors:]
step, order = bpp // 8, ("little" if byte_order == 0 else "big")
def shift(mask):
    return (mask & -mask).bit_length() - 1
shifts = [(shift(m), m) for m in (rmask, gmask, bmask)]
rows = bytearray()
for y in range(h):
    line = img[y * bpl: y * bpl + w * step]
    rows.append(0)
    if (step, order, rmask, gmask, bmask) == (4, "little", 0xFF0000, 0xFF00, 0xFF):
        px = bytearray(w * 3)
        px[0::3], px[1::3], px[2::3] = line[2::4], line[1::4], line[0::4]
        rows += px
    else:
        for x in range(w):
            v = int.from_bytes(line[x * step:(x + 1) * step], order)
            rows += bytes(((v & m) >> s) & 0xFF for s, m in shifts)
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                        + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
' >"$file.tmp"; then
        rm -f "$file.tmp"
        _qv_log "qv_screenshot failed"
        return 1
    fi
    mv -f "$file.tmp" "$file"
}
