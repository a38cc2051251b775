#!/usr/bin/env bash
# Runs a Windows program under Wine:   scripts/wine_run.sh prog.exe [args...]
# CTest uses it as CMAKE_CROSSCOMPILING_EMULATOR. The program's exit status, standard output and standard
# error pass through. QV_TIMEOUT (seconds, default 600) bounds the run: the program's process group is
# ended and the status is 124. The default is far above any program's normal time, since on a loaded
# machine Wine's start-up alone can take 20 s and more; callers that expect an end set their own. Without a running environment (qv_env_start: DISPLAY and WINEPREFIX),
# a private one is started for this run and stopped afterwards.
set -u

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source-path=SCRIPTDIR source=wine_env.sh
source "$here/wine_env.sh"

if (($# < 1)); then
    echo "usage: $0 prog.exe [args...]" >&2
    exit 2
fi
exe=$1
shift
limit=${QV_TIMEOUT:-600}
if ! [[ $limit =~ ^[0-9]+$ ]] || ((limit == 0)); then
    echo "wine_run.sh: QV_TIMEOUT must be a positive number of seconds, not '$limit'" >&2
    exit 2
fi
if [[ $exe == */* && ! -f $exe ]]; then
    echo "wine_run.sh: $exe: no such file" >&2
    exit 127
fi

if [[ -z ${QV_ENV_DIR:-} && (-z ${WINEPREFIX:-} || -z ${DISPLAY:-}) ]]; then
    QV_QUIET=1 qv_wine_setup || exit 1
    QV_QUIET=1 qv_env_start || exit 1
    trap 'qv_env_stop' EXIT
fi

# The TMPDIR the session's wineserver was started with; another one would start a second server.
if [[ -n ${QV_WINE_TMPDIR:-} ]]; then
    export TMPDIR=$QV_WINE_TMPDIR
fi
# Always these, whoever set up the environment: code page 932, no debugger (a crash then exits 5 instead
# of 0-or-5 or a dialog that blocks), and no Wine debug chatter in the program's output.
export LC_ALL=${QV_LOCALE:-ja_JP.UTF-8}
export WINEDEBUG=${WINEDEBUG:--all}
case ";${WINEDLLOVERRIDES:-};" in
    *";winedbg.exe=d;"*) ;;
    ";;") export WINEDLLOVERRIDES=winedbg.exe=d ;;
    *) export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d" ;;
esac

# timeout runs the program in a process group of its own and signals that whole group when time is up.
# It runs in the background so that a signal to this script can end it at once; stdin is passed on
# explicitly because a background job would otherwise read /dev/null.
started=$SECONDS
timeout --kill-after=5 "$limit" "$(_qv_wine)" "$exe" "$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' INT TERM HUP
while :; do
    wait "$child"
    rc=$?
    # wait returns early (status > 128) when a trapped signal arrives; the child is then ending.
    kill -0 "$child" 2>/dev/null || break
done
trap - INT TERM HUP

if { ((rc == 124)) || ((rc == 137)); } && ((SECONDS - started >= limit)); then
    echo "wine_run.sh: timed out after ${limit} s: $exe $*" >&2
    exit 124
fi
exit "$rc"
