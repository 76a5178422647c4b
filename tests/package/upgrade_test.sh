#!/usr/bin/env bash
# An upgrade of the package reaches the running service. In a throwaway
# root, dpkg installs the .deb, the service runs as its unit says (started
# by systemd-socket-activate on a socket of the test's, from the root's
# program), and dpkg upgrades it to a newer version while a client keeps
# asking SayHello. The maintainer scripts run in the root with Debian's own
# deb-systemd-helper and deb-systemd-invoke; systemctl is a stand-in that
# records its calls and reloads the running service as systemd would, by
# the unit's ExecReload with MAINPID set. Checked: the first installation
# asks nothing of the service, the upgrade reloads it (SIGHUP: every worker
# replaced by one started from the new program, the supervisor kept), and
# every request before, during and after is answered in full.
#   upgrade_test.sh BUILD_DIR SAYHELLO_ENVELOPE
set -euo pipefail

build=$(realpath "$1")
envelope=$(realpath "$2")
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work upgrade

if ((EUID != 0)); then
    echo "upgrade_test.sh: not root, dpkg cannot install into a throwaway root"
    exit 77
fi
for tool in dpkg-deb cgi-fcgi systemd-socket-activate deb-systemd-invoke deb-systemd-helper perl; do
    command -v "$tool" >/dev/null || { echo "upgrade_test.sh: $tool is not installed" >&2; exit 1; }
done

# The package, and a newer version of it.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >/dev/null)
old=$(ls "$work"/cpack/hello-soap_*_amd64.deb)
version=$(dpkg-deb -f "$old" Version)
dpkg-deb -R "$old" "$work/newer"
sed -i "s/^Version: .*/Version: $version+upgrade1/" "$work/newer/DEBIAN/control"
new=$work/hello-soap-newer.deb
dpkg-deb --root-owner-group -b "$work/newer" "$new" >/dev/null

# The root: a shell, Perl with its base modules for Debian's helpers, kill,
# and systemd's stand-in.
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info" "$root/bin" "$root/usr/bin" "$root/tmp" \
         "$root/run/systemd/system"
: >"$root/var/lib/dpkg/status"
mkdir -p "$root/dev"
mknod -m 666 "$root/dev/null" c 1 3
copy() {  # copy FILE...: each file and the libraries it loads, at the same paths in the root
    local file lib
    for file in "$@"; do
        mkdir -p "$root$(dirname "$file")"
        cp -L "$file" "$root$file"
        for lib in $(ldd "$file" 2>/dev/null | grep -oE '/[^ ]+'); do
            [[ -e $root$lib ]] && continue
            mkdir -p "$root$(dirname "$lib")"
            cp -L "$lib" "$root$lib"
        done
    done
}
copy /bin/dash "$(type -P perl)" "$(type -P kill)" "$(type -P deb-systemd-invoke)" "$(type -P deb-systemd-helper)"
mv "$root/bin/dash" "$root/bin/sh"
[[ -e $root/bin/kill ]] || cp "$root$(type -P kill)" "$root/bin/kill"
mkdir -p "$root/usr/lib/x86_64-linux-gnu"
cp -a /usr/lib/x86_64-linux-gnu/perl-base "$root/usr/lib/x86_64-linux-gnu/"
cat >"$root/usr/bin/systemctl" <<'EOF'
#!/bin/sh
# systemd's stand-in: records each call; reloads the running service through
# its unit's ExecReload, with MAINPID set, as systemd does.
echo "$*" >>/systemctl.log
MAINPID=
[ -s /run/hello-soap.mainpid ] && read -r MAINPID </run/hello-soap.mainpid
running() { [ -n "$MAINPID" ] && kill -0 "$MAINPID" 2>/dev/null; }
case " $* " in
*" try-reload-or-restart "*hello-soap.service*|*" reload "*hello-soap.service*)
    running || exit 0
    while IFS= read -r line; do
        case $line in ExecReload=*) eval "${line#ExecReload=}" ;; esac
    done </lib/systemd/system/hello-soap.service ;;
*" is-active "*hello-soap.service*) running ;;
esac
exit 0
EOF
chmod 755 "$root/usr/bin/systemctl"
: >"$root/systemctl.log"

run_dpkg() { LC_ALL=C dpkg --root="$root" --log="$work/dpkg.log" --force-unsafe-io "$@" >>"$work/dpkg.out" 2>&1; }
run_dpkg -i "$old" || { fail "dpkg -i: $(cat "$work/dpkg.out")"; exit 1; }
[[ -z $(grep -E 'reload|restart|start' "$root/systemctl.log" || true) ]] ||
    fail "the first installation asked the service manager: $(cat "$root/systemctl.log")"
program=$root/usr/lib/cgi-bin/hello/Hello.cgi

# The service as its unit runs it, from the root's program.
unit=$root/lib/systemd/system/hello-soap.service
environment=()
while IFS= read -r line; do environment+=(-E "$line"); done < <(sed -n 's/^Environment=//p' "$unit")
socket=$work/hello.sock
systemd-socket-activate -l "$socket" "${environment[@]}" -- "$program" </dev/null >"$work/service.out" \
    2>"$work/service.err" &
service=$!
started+=("$service")
for _ in $(seq 1 100); do [[ -S $socket ]] && break; sleep 0.05; done
echo "$service" >"$root/run/hello-soap.mainpid"

request=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 SCRIPT_NAME=/Hello.cgi SERVER_NAME=localhost
         SERVER_PORT=80 HTTP_HOST=localhost REQUEST_METHOD=POST PATH_INFO=/soap/IHello CONTENT_TYPE=text/xml
         CONTENT_LENGTH="$(stat -c %s "$envelope")" 'HTTP_SOAPACTION="urn:HelloIntf-IHello#SayHello"')
env -i "${request[@]}" "$build/Hello.cgi" <"$envelope" >"$work/expected"
grep -q '>Hello World!<' "$work/expected" || { fail "SayHello: $(cat "$work/expected")"; exit 1; }
env -i "${request[@]}" cgi-fcgi -bind -connect "$socket" <"$envelope" >"$work/first" || fail "the first request failed"
cmp -s "$work/first" "$work/expected" || { fail "the service's answer differs from CGI's"; exit 1; }

# The service's workers: its children, and the program each runs.
workers() { ps -o pid= --ppid "$service" | tr -d ' ' | sort; }
for _ in $(seq 1 100); do [[ -n $(workers) ]] && break; sleep 0.05; done
before=$(workers)
[[ -n $before ]] || { fail "the service has no workers"; exit 1; }

# A client that asks without a pause until told to stop; every answer is
# compared.
(
    asked=0 lost=0
    while [[ ! -e $work/stop ]]; do
        asked=$((asked + 1))
        if ! env -i "${request[@]}" cgi-fcgi -bind -connect "$socket" <"$envelope" >"$work/answer" 2>/dev/null ||
            ! cmp -s "$work/answer" "$work/expected"; then
            lost=$((lost + 1))
            cp "$work/answer" "$work/lost-answer" 2>/dev/null || true
        fi
    done
    echo "$asked $lost" >"$work/client"
) &
client=$!
started+=("$client")
sleep 0.5

run_dpkg -i "$new" || fail "dpkg -i of the newer version: $(cat "$work/dpkg.out")"
grep -qx 'try-reload-or-restart hello-soap.service' "$root/systemctl.log" ||
    fail "the upgrade did not reload hello-soap.service: $(cat "$root/systemctl.log")"

# Every old worker gone, the new ones running the new program, the
# supervisor the same process.
replaced=""
for _ in $(seq 1 100); do
    now=$(workers)
    if [[ -n $now && -z $(comm -12 <(echo "$before") <(echo "$now")) ]]; then
        replaced=yes
        break
    fi
    sleep 0.1
done
[[ -n $replaced ]] || fail "the workers were not replaced after the upgrade: before $before, now $(workers)"
inode=$(stat -c %i "$program")
for pid in $(workers); do
    exe=$(readlink "/proc/$pid/exe" || true)
    [[ $exe == "$program" && $(stat -L -c %i "/proc/$pid/exe") == "$inode" ]] ||
        fail "worker $pid runs $exe, not the upgraded program"
done
kill -0 "$service" 2>/dev/null || fail "the service ended in the upgrade: $(cat "$work/service.err")"
sleep 0.5
touch "$work/stop"
wait "$client"
forget "$client"
read -r asked lost <"$work/client"
((lost == 0)) || fail "$lost of $asked requests lost in the upgrade: $(cat "$work/lost-answer" 2>/dev/null)"
((asked >= 20)) || fail "only $asked requests asked during the upgrade"
echo "upgrade: reloaded by the maintainer scripts, workers from the new program, $asked requests, $lost lost"

kill -TERM "$service" 2>/dev/null || true
wait "$service" || fail "the service did not exit 0 on SIGTERM"
forget "$service"
exit $((failures > 0))
