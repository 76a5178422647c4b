#!/usr/bin/env bash
# The Debian packages whose static libraries and start-up objects a program
# was linked from, read from the linker's map of that link (ld -Map): an
# archive counts when at least one of its members went into the program.
#   linked-libraries.sh MAPFILE
# Prints one line per file: SOURCE-PACKAGE SOURCE-VERSION BINARY-PACKAGE FILE,
# sorted. Fails when a file belongs to no installed package: such a library
# could not be named in Built-Using nor in the copyright file.
set -euo pipefail

map=$1
[[ -r $map ]] || { echo "linked-libraries.sh: no link map $map" >&2; exit 1; }

# Archive members ("/path/libx.a(member.o)") and objects loaded whole
# ("LOAD /path/crt1.o"), as GNU ld lists them; lld lists every input
# section that went in, "/path/libx.a(member.o):(.text)" or
# "/path/crt1.o:(.text)", so its map names only what was linked. The
# project's own archives are relative paths.
files=$(sed -nE 's#^(/[^ (]+\.a)\(.*#\1#p; s#^LOAD (/[^ ]+\.(o|a))$#\1#p;
                 s#^ +[0-9a-f]+ +[0-9a-f]+ +[0-9a-f]+ +[0-9]+ +(/[^ (:]+\.(a\([^)]*\)|o)):\(.*#\1#p' "$map" |
        sed -E 's#\(.*##' | sort -u)
for file in $files; do
    [[ $file == *.a && -z $(grep -m1 -F "$file(" "$map") ]] && continue
    real=$(realpath "$file")
    owner=$(dpkg -S "$real" 2>/dev/null | head -n1 | cut -d: -f1) ||
        true
    if [[ -z $owner ]]; then
        # A path through a merged /usr link is known to dpkg by its other name.
        alt=${real#/usr}
        [[ $alt == "$real" ]] && alt=/usr$real
        owner=$(dpkg -S "$alt" 2>/dev/null | head -n1 | cut -d: -f1) || true
    fi
    [[ -n $owner ]] || { echo "linked-libraries.sh: $real belongs to no installed package" >&2; exit 1; }
    dpkg-query -W -f='${source:Package} ${source:Version} ${Package} '"$real"'\n' "$owner"
done | sort -u
