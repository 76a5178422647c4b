#!/usr/bin/env bash
# Installs the Debian packages the project needs, if any is missing, and
# brings the libraries that the static programs carry to the version
# Debian's security updates publish.
#   install-deps.sh [serve|test|format]     (default: test, the full list)
# As root it runs apt-get; otherwise it prints the one command to run and
# fails (an out-of-date library only gets a warning: the build itself
# refuses a known-vulnerable expat). Nothing is touched when everything is
# present and current.
set -euo pipefail

# Building and serving: the compiler, CMake, GoogleTest (the build configures
# the tests too), the XML parser and the web server; curl for a first look.
serve=(build-essential cmake libgtest-dev libexpat1-dev lighttpd curl)
# nginx for the balanced setup of persistent mode.
serve+=(nginx-light)
# The linker that lays out the static programs' code in the order of
# scripts/hot-symbols.txt, so that a request maps only the pages it runs.
serve+=(lld)
# The .deb (make package): CPack finds the programs to take the debugging
# symbols from with file.
serve+=(file)
# Testing and measuring: the real SOAP clients (Perl, Python), a headless
# browser driven from Node, the benchmark tools, the strict consumers (the
# XML Schema validators xmlschema and xmllint, WSDL4J with a JDK), and clang
# with its runtime libraries for the libFuzzer harnesses (python3 runs the
# load client).
test=("${serve[@]}" hyperfine valgrind libsoap-lite-perl python3-zeep chromium nodejs npm
      python3-xmlschema libxml2-utils libwsdl4j-java default-jdk-headless
      clang libclang-rt-14-dev python3)
# cgi-fcgi, a real FastCGI client; wrk for throughput through the servers;
# the FastCGI library for the benchmark's minimal reference responder only.
test+=(libfcgi-bin wrk libfcgi-dev)
# The generators of today's toolkits, in front of the document/literal
# port: JAX-WS wsimport, Mono's wsdl, suds, PHP's SoapClient, gSOAP and
# SOAP::WSDL's wsdl2perl.
test+=(jaxws libjaxws-java mono-devel python3-suds php-cli php-soap gsoap libgsoap-dev libsoap-wsdl-perl)
# Apache, to check the package with its stock CGI configuration.
test+=(apache2)
# The package's checks: lintian, systemd-analyze and systemd-socket-activate
# for the units, man (and col) to read the manual page as installed.
test+=(lintian systemd man-db bsdextrautils)
# The interoperability suite's clients are among the above: PHP's
# SoapClient, suds, gSOAP (wsdl2h, soapcpp2 and its library, which also
# builds the interop bench's reference service), Mono's wsdl and mcs, zeep
# and SOAP::Lite; Node's soap comes from npm.
# The source checks of `make test` (tests/style/): the layout tool, clang-tidy
# and shellcheck.
test+=(clang-format clang-tidy shellcheck)
# `make format`: the layout tool.
format=(clang-format)

# Linked into the static programs: a program carries the copy it was linked
# with, so being installed is not enough, it must be the current one.
static_libraries=(libexpat1-dev libc6-dev)
if command -v g++ >/dev/null; then
    static_libraries+=("libstdc++-$(g++ -dumpversion | cut -d. -f1)-dev")
fi

case ${1:-test} in
    serve) wanted=("${serve[@]}") ;;
    test) wanted=("${test[@]}") ;;
    format) wanted=("${format[@]}") ;;
    *) echo "usage: install-deps.sh [serve|test|format]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
    echo "install-deps.sh: not a Debian system; install these by hand: ${wanted[*]}" >&2
    exit 1
fi

# A package counts as present when it is installed or when an installed
# package provides it (a vendor's nodejs, for instance, ships npm itself).
provided=$(dpkg-query -W -f='${db:Status-Status}\t${Provides}\n' 2>/dev/null |
    awk -F'\t' '$1 == "installed" { n = split($2, p, /, */); for (i = 1; i <= n; i++) { sub(/ .*/, "", p[i]); print p[i] } }')
missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] && continue
    grep -qxF "$package" <<<"$provided" && continue
    missing+=("$package")
done

export DEBIAN_FRONTEND=noninteractive
# Another install may hold dpkg's lock: wait for it rather than fail.
apt=(apt-get -o DPkg::Lock::Timeout=600)
# The versions published are known from the package lists: as root, lists
# older than a day are read again first (a fresh machine's are as old as its
# image).
if ((EUID == 0)) && [[ -z $(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 -print -quit 2>/dev/null) ]]; then
    "${apt[@]}" update
fi
outdated=()
for package in "${static_libraries[@]}"; do
    installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$package" 2>/dev/null || true)
    [[ $installed == "installed "* ]] || continue
    candidate=$(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p')
    [[ -n $candidate && $candidate != "(none)" ]] || continue
    if dpkg --compare-versions "${installed#installed }" lt "$candidate"; then
        outdated+=("$package")
    fi
done
((${#missing[@]} == 0 && ${#outdated[@]} == 0)) && exit 0

if ((EUID == 0)); then
    ((${#missing[@]} == 0)) || echo "install-deps.sh: installing ${missing[*]}"
    ((${#outdated[@]} == 0)) || echo "install-deps.sh: updating ${outdated[*]}, linked into the programs"
    "${apt[@]}" update
    "${apt[@]}" install -y "${missing[@]}" "${outdated[@]}" </dev/null
elif ((${#missing[@]} == 0)); then
    echo "install-deps.sh: newer versions of ${outdated[*]} are published; the programs carry the old ones until" >&2
    echo "  sudo apt-get install ${outdated[*]}" >&2
else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
