#!/usr/bin/env bash
# One FastCGI instance of Hello.cgi for a group of tests.
#   fastcgi-instance.sh start DIR PROGRAM   starts PROGRAM --fastcgi DIR/responder.sock
#   fastcgi-instance.sh stop DIR            SIGTERM; fails unless the instance
#                                           was still running, exited 0 and
#                                           wrote nothing on standard error
set -euo pipefail

action=$1
dir=$2
case $action in
start)
    program=$3
    # An instance left by an earlier start (a repeated run) goes first.
    if [[ -s $dir/pid ]] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
        kill -TERM "$(cat "$dir/pid")" 2>/dev/null || true
        for _ in $(seq 1 100); do [[ -s $dir/status ]] && break; sleep 0.05; done
    fi
    rm -rf "$dir"
    mkdir -p "$dir"
    # Detached from the test's output, so that the test can end while the
    # instance serves the others; the exit status is kept for the stop step.
    setsid bash -c '"$1" --fastcgi "$2/responder.sock" --workers 2 2>"$2/stderr" </dev/null >/dev/null &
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
    if ! kill -TERM "$pid" 2>/dev/null; then
        echo "fastcgi-instance.sh: the instance ($pid) died during the tests" >&2
        cat "$dir/status" "$dir/stderr" >&2 2>/dev/null || true
        exit 1
    fi
    for _ in $(seq 1 400); do
        [[ -s $dir/status ]] && break
        sleep 0.05
    done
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
