# shellcheck shell=bash
# The blocks the shell tests share. Sourced, not run:
#   . "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
#   make_work NAME     work=a new scratch directory hello-NAME-XXXXXX
#   started+=("$pid")  a process the test starts: sent SIGTERM and waited
#                      for on exit, before the scratch directory goes
#   forget PID         a started process the test has stopped itself
#   fail MESSAGE       reports a failed check; failures counts them
#   free_port          a loopback port nothing answers on (yet)
#   start_front CONFIGURE COMMAND... / stop_front   see below
#   apache_head PORT MODULE...  the start of a scratch Apache configuration
# The caller sets -euo pipefail itself.

started=()
failures=0
work=""

cleanup() {
    local pid
    for pid in "${started[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [[ -n $work ]]; then rm -rf "$work"; fi
}

make_work() {  # make_work NAME
    work=$(mktemp -d "${TMPDIR:-/tmp}/hello-$1-XXXXXX")
    trap cleanup EXIT
}

# A process already waited for is no longer signalled on exit: its id may
# belong to another process by then.
forget() {  # forget PID
    local pid kept=()
    for pid in "${started[@]}"; do [[ $pid == "$1" ]] || kept+=("$pid"); done
    started=("${kept[@]}")
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

free_port() {  # a loopback port nothing answers on
    local p
    for _ in $(seq 1 50); do
        # Below the system's ephemeral ports: one that a finished client
        # connection holds in TIME_WAIT cannot be bound.
        p=$((20000 + RANDOM % 12000))
        (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
    done
    return 1
}

# start_front CONFIGURE COMMAND...: runs `CONFIGURE PORT` (which writes the
# front server's configuration for PORT), then COMMAND in the background,
# output to $work/front.log, until the server answers on PORT. A port that
# looked free may be taken before the server binds it (other tests run
# beside this one): another is tried. Sets front (the process) and port.
start_front() {
    local configure=$1
    shift
    for _ in $(seq 1 10); do
        port=$(free_port)
        "$configure" "$port"
        "$@" </dev/null >>"$work/front.log" 2>&1 &
        front=$!
        started+=("$front")
        for _ in $(seq 1 100); do
            curl -s -o /dev/null "http://127.0.0.1:$port/" && return 0
            kill -0 "$front" 2>/dev/null || break
            sleep 0.05
        done
        stop_front
    done
    return 1
}
stop_front() {
    kill -TERM "$front" 2>/dev/null || true
    wait "$front" 2>/dev/null || true
    forget "$front"
}

# apache_head PORT MODULE...: writes the start of an Apache configuration
# that keeps everything in $work, listens on 127.0.0.1:PORT and loads the
# MODULEs (mod_MODULE.so). As root, the workers run as nobody.
apache_head() {
    local port=$1 mod modules=/usr/lib/apache2/modules user=""
    shift
    ((EUID == 0)) && user=$'User nobody\nGroup nogroup'
    echo "ServerRoot $work"
    echo "DefaultRuntimeDir $work"
    echo "PidFile $work/apache2.pid"
    echo "ErrorLog $work/apache-error.log"
    echo "ServerName localhost"
    echo "Listen 127.0.0.1:$port"
    echo "$user"
    for mod in "$@"; do echo "LoadModule ${mod}_module $modules/mod_$mod.so"; done
}
