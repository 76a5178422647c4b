#!/usr/bin/env bash
# Finishes the packages CPack built, in place:
#   the .deb     gets the Built-Using field (CPack has none), written at build
#                time from the link; its programs lose the .comment section
#                (compiler version strings, of no use at run time);
#   the .ddeb    (debugging symbols) gets checksums of its own files (CPack
#                writes build-tree paths), files that are not executable,
#                its documentation as a link to the program's package's, and
#                the name of the source it was built from.
#   finish-packages.sh BUILT_USING_FILE PACKAGE...
set -euo pipefail

built_using=$(<"$1")
shift
[[ -n $built_using ]] || { echo "finish-packages.sh: empty Built-Using" >&2; exit 1; }

md5sums() {  # the checksums of every file of the tree but its control files
    (cd "$1" && find . -path ./DEBIAN -prune -o -type f -print | sed 's#^\./##' | LC_ALL=C sort | xargs -r md5sum)
}

declare -A seen=()
for package in "$@"; do
    [[ -n ${seen[$package]:-} ]] && continue
    seen[$package]=1
    tree=$package.tree
    rm -rf "$tree"
    dpkg-deb -R "$package" "$tree"
    control=$tree/DEBIAN/control
    case $package in
        *.deb)
            grep -v '^Built-Using:' "$control" | sed "s/^Description:/Built-Using: $built_using\n&/" >"$control.new"
            mv "$control.new" "$control"
            while IFS= read -r -d '' file; do
                [[ $(head -c4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]] || continue
                objcopy --remove-section=.comment "$file"
            done < <(find "$tree" -path "$tree/DEBIAN" -prune -o -type f -perm -u+x -print0)
            # The same list of files as CPack's, with their new sums.
            (cd "$tree" && cut -c35- DEBIAN/md5sums | xargs -r md5sum) >"$package.md5sums"
            mv "$package.md5sums" "$tree/DEBIAN/md5sums"
            ;;
        *.ddeb)
            name=$(sed -n 's/^Package: //p' "$control")
            find "$tree/usr/lib/debug" -type f -exec chmod 644 {} +
            mkdir -p "$tree/usr/share/doc"
            ln -sfn "${name%-dbgsym}" "$tree/usr/share/doc/$name"
            md5sums "$tree" >"$package.md5sums"
            mv "$package.md5sums" "$tree/DEBIAN/md5sums"
            # Built from the same source as the program's package, which
            # lets lintian see that the documentation link stays inside it.
            grep -q '^Source:' "$control" || sed -i "s/^Package: .*/&\nSource: ${name%-dbgsym}/" "$control"
            ;;
    esac
    chmod 644 "$tree/DEBIAN/md5sums" "$control"
    dpkg-deb --root-owner-group -b "$tree" "$package" >/dev/null
    rm -rf "$tree"
done
