#!/usr/bin/env bash
# One FastCGI instance of Hello.cgi for a group of tests.
#   fastcgi-instance.sh start DIR PROGRAM   starts PROGRAM --fastcgi DIR/responder.sock
#   fastcgi-instance.sh stop DIR            SIGTERM; fails unless the instance
#                                           was still running, ended with all
#                                           its workers within the bound,
#                                           exited 0 and wrote nothing on
#                                           standard error
# Whatever of the instance is still running at the bound is killed, so that
# no process outlives the tests, and the stop fails.
set -euo pipefail

action=$1
dir=$2
# Seconds a stop may take: a sound instance with no client left ends at once.
bound=20

# The processes of the instance still running: the shell that waits for it,
# the instance and its workers. They share the process group of that shell;
# the command line (which names DIR) or the program tells them from
# processes that were given the same numbers after them.
members() {
    [[ -s $dir/group ]] || return 0
    local group program p g s command
    group=$(cat "$dir/group")
    program=$(cat "$dir/program" 2>/dev/null || true)
    ps -e -o pid=,pgid=,stat= | while read -r p g s; do
        [[ $g == "$group" && $s != Z* ]] || continue
        command=$(tr '\0' ' ' <"/proc/$p/cmdline" 2>/dev/null || true)
        if [[ $command == *"$dir"* || (-n $program && $(readlink "/proc/$p/exe" 2>/dev/null) == "$program") ]]; then
            echo "$p"
        fi
    done
}

# Waits up to $bound seconds for every process of the instance to end; then
# kills those left. False when one had to be killed.
await_members() {
    local deadline=$((SECONDS + bound)) left
    while ((SECONDS < deadline)); do
        [[ -z $(members) ]] && return 0
        sleep 0.05
    done
    for _ in 1 2 3; do
        left=$(members)
        [[ -z $left ]] && break
        # shellcheck disable=SC2086
        kill -KILL $left 2>/dev/null || true
        sleep 0.1
    done
    return 1
}

case $action in
start)
    program=$3
    # An instance left by an earlier start (a repeated run) goes first.
    if [[ -s $dir/pid && $'\n'$(members)$'\n' == *$'\n'$(cat "$dir/pid")$'\n'* ]]; then
        kill -TERM "$(cat "$dir/pid")" 2>/dev/null || true
    fi
    await_members || true
    rm -rf "$dir"
    mkdir -p "$dir"
    realpath "$program" >"$dir/program"
    # Detached from the test's output, so that the test can end while the
    # instance serves the others; the exit status is kept for the stop step.
    setsid bash -c 'echo $$ >"$2/group"
                    "$1" --fastcgi "$2/responder.sock" --workers 2 2>"$2/stderr" </dev/null >/dev/null &
                    echo $! >"$2/pid"; wait $!; echo $? >"$2/status"' _ "$program" "$dir" \
        </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 400); do
        [[ -S $dir/responder.sock && -s $dir/pid ]] && exit 0
        sleep 0.05
    done
    echo "fastcgi-instance.sh: $program did not start listening" >&2
    cat "$dir/stderr" >&2 2>/dev/null || true
    exit 1
    ;;
stop)
    pid=$(cat "$dir/pid")
    # Stopped already by an earlier stop (a repeated run): nothing to do.
    if [[ -e $dir/stopped && $(cat "$dir/status" 2>/dev/null) == 0 ]]; then exit 0; fi
    touch "$dir/stopped"
    if [[ $'\n'$(members)$'\n' != *$'\n'$pid$'\n'* ]]; then
        echo "fastcgi-instance.sh: the instance ($pid) died during the tests" >&2
        cat "$dir/status" "$dir/stderr" >&2 2>/dev/null || true
        await_members || echo "fastcgi-instance.sh: its workers were still running: killed" >&2
        exit 1
    fi
    kill -TERM "$pid" 2>/dev/null || true
    if ! await_members; then
        if [[ -s $dir/status ]]; then
            echo "fastcgi-instance.sh: the instance ($pid) ended, but not all its workers within ${bound} s of SIGTERM: killed" >&2
        else
            echo "fastcgi-instance.sh: the instance ($pid) did not end within ${bound} s of SIGTERM: killed" >&2
        fi
        cat "$dir/stderr" >&2 2>/dev/null || true
        exit 1
    fi
    status=$(cat "$dir/status" 2>/dev/null || echo "none")
    if [[ $status != 0 || -s $dir/stderr ]]; then
        echo "fastcgi-instance.sh: the instance ended with status $status" >&2
        cat "$dir/stderr" >&2 || true
        exit 1
    fi
    ;;
*)
    echo "usage: fastcgi-instance.sh start DIR PROGRAM | stop DIR" >&2
    exit 2
    ;;
esac
