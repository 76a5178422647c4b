#!/usr/bin/env bash
# The installed program works: `cmake --install` into a scratch root, and the
# .deb built by CPack unpacked into another (dpkg -x); each installed
# Hello.cgi answers as the built one does, as a CGI program and as a
# FastCGI responder (asked through cgi-fcgi, a real FastCGI client).
# The .deb is what a Debian administrator expects: lintian finds nothing
# without an override that gives its reason; copyright, changelog, manual
# page, conffiles, systemd units (systemd-analyze verify) and web server
# snippets are in it; installed into a throwaway root with dpkg, it is
# removed and purged cleanly; and Apache's stock configuration serves it,
# with and without the package's snippet, a body over the limit included.
#   package_test.sh BUILD_DIR
set -euo pipefail

build=$(realpath "$1")
# shellcheck source=../support/test-lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/../support/test-lib.sh"
make_work package

cgi_env=(SERVER_PROTOCOL=HTTP/1.1 GATEWAY_INTERFACE=CGI/1.1 REQUEST_METHOD=GET PATH_INFO=/wsdl/IHello
         SCRIPT_NAME=/cgi-bin/hello/Hello.cgi SERVER_NAME=localhost SERVER_PORT=80 HTTP_HOST=localhost)
env -i "${cgi_env[@]}" "$build/Hello.cgi" >"$work/expected" </dev/null
grep -q 'location="http://localhost/cgi-bin/hello/Hello.cgi/soap/IHello"' "$work/expected" ||
    { echo "package_test.sh: unexpected answer from the built program" >&2; cat "$work/expected" >&2; exit 1; }

# check ROOT WHAT: the program and the examples under ROOT, and its answers.
check() {
    local root=$1 what=$2
    local program=$root/usr/lib/cgi-bin/hello/Hello.cgi
    [[ -x $program ]] || { fail "$what: no executable $program"; return; }
    for f in README.md docs/persistent-mode.md docs/package.md examples/apache-cgi.conf examples/lighttpd-fastcgi.conf examples/nginx-balanced.conf \
             examples/apache-proxy-fcgi.conf examples/lighttpd-balanced.conf; do
        [[ -s $root/usr/share/doc/hello-soap/$f ]] || fail "$what: /usr/share/doc/hello-soap/$f missing"
    done
    # A program that names a dynamic loader is not the static one.
    [[ $(readelf -l "$program") != *"program interpreter"* ]] || fail "$what: Hello.cgi is not statically linked"
    env -i "${cgi_env[@]}" "$program" >"$work/got" </dev/null || fail "$what: CGI run failed"
    cmp -s "$work/got" "$work/expected" || fail "$what: CGI answer differs from the built program's"

    "$program" --fastcgi "$work/responder.sock" </dev/null 2>"$work/responder.err" &
    responder=$!
    started+=("$responder")
    for _ in $(seq 1 100); do [[ -S $work/responder.sock ]] && break; sleep 0.05; done
    env -i "${cgi_env[@]}" cgi-fcgi -bind -connect "$work/responder.sock" >"$work/got" </dev/null ||
        fail "$what: cgi-fcgi failed"
    cmp -s "$work/got" "$work/expected" || fail "$what: FastCGI answer differs from the CGI answer"
    kill -TERM "$responder"
    wait "$responder" || fail "$what: the responder did not exit 0 on SIGTERM"
    forget "$responder"
    rm -f "$work/responder.sock"
}

DESTDIR=$work/destdir cmake --install "$build" --prefix /usr >/dev/null
check "$work/destdir" "cmake --install"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >/dev/null)
deb=$(ls "$work"/cpack/hello-soap_*_amd64.deb)
dpkg-deb -f "$deb" Package | grep -qx hello-soap || fail "package name"
contents=$(dpkg-deb -c "$deb")
grep -q '\./usr/lib/cgi-bin/hello/Hello\.cgi$' <<<"$contents" || fail "the .deb does not hold /usr/lib/cgi-bin/hello/Hello.cgi"
dpkg -x "$deb" "$work/root"
check "$work/root" ".deb"

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
envelope=$source_dir/bench/SayHello.xml
root=$work/root
version=$(dpkg-deb -f "$deb" Version)

# lintian: nothing but what an override, with its reason, accepts.
ddeb=$(ls "$work"/cpack/hello-soap-dbgsym_*_amd64.ddeb 2>/dev/null || true)
[[ -n $ddeb ]] || fail "no debugging-symbols package (hello-soap-dbgsym .ddeb)"
if command -v lintian >/dev/null; then
    report=$(lintian -EvIL +pedantic "$deb" $ddeb 2>&1 || true)
    unaccepted=$(grep -E '^[EWIPX]: ' <<<"$report" || true)
    [[ -z $unaccepted ]] && echo "package: lintian -EvIL +pedantic reports nothing beyond its overrides" ||
        fail "lintian: $unaccepted"
    # Each override follows a comment that gives its reason.
    awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next }
         { if (!reason) { print "no reason given for: " $0; bad = 1 } }
         END { exit bad }' "$root/usr/share/lintian/overrides/hello-soap" || fail "a lintian override without its reason"
else
    fail "lintian is not installed (scripts/install-deps.sh test)"
fi
ddeb_tree=$work/ddeb
[[ -n $ddeb ]] && dpkg -x "$ddeb" "$ddeb_tree"
build_id=$(readelf -n "$root/usr/lib/cgi-bin/hello/Hello.cgi" | sed -n 's/.*Build ID: //p')
[[ -n $build_id && -s $ddeb_tree/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug ]] ||
    fail "the debugging symbols of Hello.cgi (build id $build_id) are not in the .ddeb"

# The copyright file names the project and, for each source package in
# Built-Using (the libraries linked into the static program), that library.
doc=$root/usr/share/doc/hello-soap
built_using=$(dpkg-deb -f "$deb" Built-Using)
[[ -n $built_using ]] || fail "no Built-Using field"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not machine-readable"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright: no licence for the project"
words() { tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//'; }
[[ $(awk '/^License: Expat$/ { on = 1; next } on && /^ / { if ($0 != " .") print; next } on { exit }' "$doc/copyright" | words) == \
   $(sed -n '/^Permission is hereby granted/,$p' "$source_dir/LICENSE" | words) ]] ||
    fail "copyright: the project's licence is not the LICENSE file's"
entries=0
IFS=',' read -ra using <<<"$built_using"
for entry in "${using[@]}"; do
    [[ $entry =~ ^\ *([a-z0-9.+-]+)\ \(=\ ([^\)]+)\)$ ]] || { fail "Built-Using entry '$entry'"; continue; }
    entries=$((entries + 1))
    grep -qF "Debian source package ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}." "$doc/copyright" ||
        fail "copyright: no paragraph for ${BASH_REMATCH[1]} ${BASH_REMATCH[2]}, which Built-Using names"
done
for library in glibc gcc- expat; do
    grep -q "\(^\|, \)$library" <<<"$built_using" || fail "Built-Using does not name $library: $built_using"
done
(($(grep -c '^Files: ' "$doc/copyright") == entries + 1)) || fail "copyright: not one paragraph per Built-Using entry"
# --version names the same packages as Built-Using: what went in.
versions=$("$root/usr/lib/cgi-bin/hello/Hello.cgi" --version </dev/null)
for library in expat glibc; do
    said=$(sed -nE "s/.*, paquet Debian $library ([^ ]+)\$/\1/p" <<<"$versions")
    [[ -n $said ]] || fail "--version does not name the $library package: $versions"
    grep -qF "$library (= $said)" <<<"$built_using" ||
        fail "--version names $library $said, Built-Using does not: $built_using"
done
# The changelog and the manual page, which names every option and
# environment variable that the program's code names.
[[ $(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -S Version) == "$version" ]] ||
    fail "changelog.gz: no entry for version $version"
page=$(zcat "$root/usr/share/man/man8/Hello.cgi.8.gz" | MANWIDTH=200 man -l - 2>/dev/null | col -b || true)
[[ -n $page ]] || fail "no manual page Hello.cgi(8)"
for name in $(grep -rhoE '"(HELLO_[A-Z_]+|--[a-z][a-z-]+)"' "$source_dir/src" | tr -d '"' | sort -u); do
    grep -qF -- "$name" <<<"$page" || fail "Hello.cgi(8) does not document $name, which the program reads"
done
for word in EXIT FILES ENVIRONMENT OPTIONS Hello_WSDLADMIN.INI; do
    grep -qF -- "$word" <<<"$page" || fail "Hello.cgi(8) lacks $word"
done
# The port-list file: a conffile under /etc, without entries, and a link to
# it beside the program.
conffiles=$(dpkg-deb --ctrl-tarfile "$deb" | tar -xOf - ./conffiles | sort)
expected_conffiles=$(printf '%s\n' /etc/apache2/conf-available/hello-soap.conf /etc/hello-soap/Hello_WSDLADMIN.INI \
                     /etc/nginx/snippets/hello-soap.conf)
[[ $conffiles == "$expected_conffiles" ]] || fail "conffiles: $conffiles"
[[ $(readlink "$root/usr/lib/cgi-bin/hello/Hello_WSDLADMIN.INI") == /etc/hello-soap/Hello_WSDLADMIN.INI ]] ||
    fail "no link to /etc/hello-soap/Hello_WSDLADMIN.INI beside the program"
grep -q '^\[' "$root/etc/hello-soap/Hello_WSDLADMIN.INI" && fail "the shipped port-list file has a section"
# The systemd units: what systemd-analyze verify says of them (nothing, on
# copies that name the unpacked program), and what they promise.
units=$root/lib/systemd/system
if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/units"
    cp "$units/hello-soap.socket" "$work/units/"
    sed "s#/usr/lib/cgi-bin/hello/Hello.cgi#$root/usr/lib/cgi-bin/hello/Hello.cgi#" "$units/hello-soap.service" \
        >"$work/units/hello-soap.service"
    verify=$(systemd-analyze verify --man=no "$work/units/hello-soap.socket" "$work/units/hello-soap.service" 2>&1) ||
        fail "systemd-analyze verify failed: $verify"
    [[ -z $verify ]] && echo "package: systemd-analyze verify accepts hello-soap.socket and hello-soap.service" ||
        fail "systemd-analyze verify: $verify"
else
    fail "systemd-analyze is not installed"
fi
for setting in ListenStream=/run/hello-soap/hello.sock SocketGroup=www-data SocketMode=0660 WantedBy=sockets.target; do
    grep -qx "$setting" "$units/hello-soap.socket" || fail "hello-soap.socket lacks $setting"
done
for setting in Restart=on-failure DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes PrivateTmp=yes \
               Requires=hello-soap.socket; do
    grep -qx "$setting" "$units/hello-soap.service" || fail "hello-soap.service lacks $setting"
done
# The README's socket is the one the socket unit creates.
readme_socket=$(cat "$source_dir/README.md" "$source_dir/docs/persistent-mode.md" |
    grep -oE -- '--fastcgi /[^ ]+\.sock' | head -n1 | cut -d' ' -f2)
[[ $readme_socket == /run/hello-soap/hello.sock ]] || fail "the documentation names the socket $readme_socket, not the unit's"
[[ -s $root/etc/apache2/conf-available/hello-soap.conf && -s $root/etc/nginx/snippets/hello-soap.conf ]] ||
    fail "the Apache or nginx snippet is missing"

# dpkg into a throwaway root (a shell in it for the maintainer scripts):
# install, a changed conffile kept on remove, everything gone on purge.
if ((EUID == 0)) && command -v unshare >/dev/null; then
    target=$work/target
    mkdir -p "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/info" "$target/bin" "$target/proc" "$target/tmp"
    : >"$target/var/lib/dpkg/status"
    cp /bin/dash "$target/bin/sh"
    for lib in $(ldd /bin/dash | grep -oE '/[^ ]+'); do
        mkdir -p "$target$(dirname "$lib")"
        cp -L "$lib" "$target$lib"
    done
    run_dpkg() { dpkg --root="$target" --log="$work/dpkg.log" --force-unsafe-io "$@" >>"$work/dpkg.out" 2>&1; }
    if run_dpkg -i "$deb"; then
        [[ -x $target/usr/lib/cgi-bin/hello/Hello.cgi && -f $target/etc/hello-soap/Hello_WSDLADMIN.INI ]] ||
            fail "dpkg -i: files missing"
        # The installed program reads the administrator's port list through the link.
        printf '[IHello]\nIHelloPort=https://hello.example.org/soap/IHello\n' >"$target/etc/hello-soap/Hello_WSDLADMIN.INI"
        answer=$(env -i "${cgi_env[@]}" "$(command -v unshare)" --mount --pid --fork --mount-proc="$target/proc" \
                 "$(command -v chroot)" "$target" /usr/lib/cgi-bin/hello/Hello.cgi </dev/null 2>&1 || true)
        if grep -q '^unshare: ' <<<"$answer"; then
            echo "package: no mount namespace here, the port list of the installed program is not checked"
        else
            grep -q 'location="https://hello.example.org/soap/IHello"' <<<"$answer" ||
                fail "the installed program does not read /etc/hello-soap/Hello_WSDLADMIN.INI: $answer"
        fi
        run_dpkg -r hello-soap || fail "dpkg -r failed: $(cat "$work/dpkg.out")"
        [[ -e $target/usr/lib/cgi-bin/hello ]] && fail "dpkg -r left /usr/lib/cgi-bin/hello: $(ls -A "$target/usr/lib/cgi-bin/hello")"
        grep -q 'hello.example.org' "$target/etc/hello-soap/Hello_WSDLADMIN.INI" 2>/dev/null ||
            fail "dpkg -r did not keep the changed port-list file"
        run_dpkg -P hello-soap || fail "dpkg -P failed: $(cat "$work/dpkg.out")"
        left=$(find "$target" \( -path "$target/var" -o -path "$target/proc" -o -path "$target/tmp" \) -prune -o \
               \( -type f -o -type l \) -print | grep -vxF -e "$target/bin/sh" -e "$target/lib/x86_64-linux-gnu/libc.so.6" \
               -e "$target/lib64/ld-linux-x86-64.so.2" || true)
        for dir in etc/hello-soap usr/lib/cgi-bin/hello usr/share/doc/hello-soap; do
            [[ -e $target/$dir ]] && left+=" $dir/"
        done
        [[ -z $left ]] && echo "package: dpkg installs, removes (keeping the changed conffile) and purges it cleanly" ||
            fail "dpkg -P left: $left"
    else
        fail "dpkg -i into a throwaway root failed: $(cat "$work/dpkg.out")"
    fi
else
    echo "package: not root, the dpkg install, remove and purge are not checked"
fi

# Apache with Debian's stock serve-cgi-bin configuration and mod_cgid, as
# after `a2enmod cgid`, once as it comes and once with the package's
# conf-available snippet (a2enconf hello-soap). Only the CGI directory is
# moved into the scratch root, since the package is unpacked there.
apache=/usr/sbin/apache2
stock=/etc/apache2/conf-available/serve-cgi-bin.conf
refusal=$'Requ\xeate trop volumineuse (413)'
apache_check() {  # apache_check LABEL INCLUDE...
    local label=$1 before=$failures apache_pid="" port url code
    shift
    for _ in $(seq 1 10); do
        port=$((20000 + RANDOM % 40000))
        {
            apache_head "$port" mpm_event authz_core alias env cgid
            echo "ScriptSock $work/cgid.sock"
            for conf in "$@"; do echo "Include $conf"; done
        } >"$work/apache2.conf"
        "$apache" -f "$work/apache2.conf" -DFOREGROUND </dev/null >>"$work/apache-error.log" 2>&1 &
        apache_pid=$!
        for _ in $(seq 1 100); do
            curl -s -o /dev/null "http://127.0.0.1:$port/" && break
            kill -0 "$apache_pid" 2>/dev/null || break
            sleep 0.05
        done
        kill -0 "$apache_pid" 2>/dev/null && break
        wait "$apache_pid" 2>/dev/null || true
        apache_pid=""
    done
    if [[ -z $apache_pid ]]; then
        fail "Apache ($label) did not start"
        cat "$work/apache-error.log" >&2 || true
        return
    fi
    url=http://127.0.0.1:$port/cgi-bin/hello/Hello.cgi
    wsdl=$(curl -s "$url/wsdl/IHello" || true)
    grep -q "location=\"$url/soap/IHello\"" <<<"$wsdl" || fail "Apache ($label): WSDL of IHello: $wsdl"
    soap=$(curl -s -H 'Content-Type: text/xml' -H 'SOAPAction: "urn:HelloIntf-IHello#SayHello"' \
        --data-binary @"$envelope" "$url/soap/IHello" || true)
    grep -q '>Hello World!<' <<<"$soap" || fail "Apache ($label): SayHello: $soap"
    # A body over the limit: mod_cgid writes all of it before it reads the
    # answer, so the program must read it for the 413 to arrive.
    code=0
    curl -s -o "$work/big.out" -w '%{http_code}' -H 'Content-Type: text/xml' \
        --data-binary @<(head -c 2097152 /dev/zero) "$url/soap/IHello" >"$work/big.code" || code=$?
    if ((code != 0)); then
        fail "Apache ($label): a 2 MiB body got no answer (curl exit $code)"
    elif [[ $(<"$work/big.code") != 413 ]]; then
        fail "Apache ($label): a 2 MiB body got $(<"$work/big.code"), not 413"
    elif [[ $label == stock ]] && ! grep -qF "$refusal" "$work/big.out"; then
        fail "Apache ($label): the 413 is not the program's: $(head -c 300 "$work/big.out")"
    fi
    kill -TERM "$apache_pid"
    wait "$apache_pid" 2>/dev/null || true
    if ((failures == before)); then
        echo "package: Apache ($label) runs it at $url: WSDL, SayHello, and 413 for a 2 MiB body"
    else
        cat "$work/apache-error.log" >&2 || true
    fi
}
if [[ -x $apache && -r $stock ]]; then
    chmod 755 "$work"
    conf=$(<"$stock")
    printf '%s\n' "${conf//\/usr\/lib\/cgi-bin/$root/usr/lib/cgi-bin}" >"$work/serve-cgi-bin.conf"
    conf=$(<"$root/etc/apache2/conf-available/hello-soap.conf")
    printf '%s\n' "${conf//\/usr\/lib\/cgi-bin/$root/usr/lib/cgi-bin}" >"$work/hello-soap.conf"
    apache_check stock "$work/serve-cgi-bin.conf"
    apache_check "stock and hello-soap.conf" "$work/serve-cgi-bin.conf" "$work/hello-soap.conf"
else
    echo "package: apache2 not installed, the check with its stock serve-cgi-bin configuration is skipped"
fi
# The snippets for the persistent mode, nginx's and Apache's, in front of
# the packaged program on the socket they name.
"$here/snippets_test.sh" "$deb" "$envelope" || fail "the web server snippets (snippets_test.sh)"

((failures == 0)) || exit 1
echo "package: installed program answers as built, in both modes"
