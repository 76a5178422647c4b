#!/usr/bin/env bash
# The parts of the package that depend on what the program was linked from,
# derived from the linker's map of the program (scripts/linked-libraries.sh):
#   OUTDIR/built-using   the Built-Using field's value, one line
#   OUTDIR/copyright     the machine-readable copyright file: the project,
#                        then one paragraph per linked library
#   package-metadata.sh MAPFILE SOURCE_DIR OUTDIR
# A library whose source package has no file in packaging/licenses/ fails
# the build: the package must not ship without its notice.
set -euo pipefail

map=$1
source_dir=$2
out=$3
mkdir -p "$out"
linked=$("$source_dir/scripts/linked-libraries.sh" "$map")

built_using=""
{
    cat "$source_dir/packaging/copyright.head"
    for source in $(cut -d' ' -f1 <<<"$linked" | sort -u); do
        version=$(awk -v s="$source" '$1 == s { print $2; exit }' <<<"$linked")
        notice=$source_dir/packaging/licenses/${source%-[0-9]*}
        if [[ ! -r $notice ]]; then
            echo "package-metadata.sh: Hello.cgi links files of $source, which has no notice in packaging/licenses/" >&2
            exit 1
        fi
        files=$(awk -v s="$source" '$1 == s { n = split($4, p, "/"); printf " %s", p[n] }' <<<"$linked")
        packages=$(awk -v s="$source" '$1 == s { print $3 }' <<<"$linked" | sort -u | paste -sd, - | sed 's/,/, /g')
        built_using+="${built_using:+, }$source (= $version)"
        echo
        echo "Files:$files"
        cat "$notice"
        echo "Comment: Linked statically into Hello.cgi from $packages,"
        echo " built from the Debian source package $source $version."
    done
} >"$out/copyright.new"
mv "$out/copyright.new" "$out/copyright"
echo "$built_using" >"$out/built-using"
