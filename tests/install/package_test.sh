#!/usr/bin/env bash
# Builds the Debian package from the build and reads it back: its name, its
# control fields, its contents, and what lintian says when it is installed.
set -euo pipefail
build=$1 version=$2
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/kinfold_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kinfold ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
# The terminal library the program links, as the dynamic linker names it.
field Depends | grep -q 'libncursesw6' || fail "Depends lacks the ncurses runtime: $(field Depends)"
field Depends | grep -q 'libc6' || fail "Depends lacks libc6: $(field Depends)"
[ "$(field Recommends)" = cups-client ] || fail "Recommends: $(field Recommends)"
[ "$(field Description | wc -l)" -gt 3 ] || fail "no long description"
field Description | grep -q GEDCOM || fail "the description does not name GEDCOM"

dpkg-deb -c "$deb" > "$work/contents"
cat "$work/contents"
for path in usr/bin/kinfold usr/bin/tafel usr/share/man/man1/kinfold.1.gz \
            usr/share/man/man1/tafel.1.gz usr/share/bash-completion/completions/tafel \
            usr/share/bash-completion/completions/kinfold usr/share/doc/kinfold/copyright \
            usr/share/doc/kinfold/changelog.gz usr/share/doc/kinfold/README.md \
            usr/share/doc/kinfold/samples/MYTAFEL.TT \
            usr/share/doc/kinfold/samples/FAMILY/INDIV2.DAT usr/share/doc/kinfold/samples/FAMILY.GED; do
  grep -q " \./$path\$" "$work/contents" || fail "the package lacks /$path"
done
grep -q '^-rwxr-xr-x root/root .* \./usr/bin/tafel$' "$work/contents" ||
  fail "/usr/bin/tafel is not an executable of root"
! grep -q ' \./usr/local/' "$work/contents" || fail "the package installs into /usr/local"

if command -v lintian > /dev/null; then
  allow=()
  [ "$(id -u)" -ne 0 ] || allow=(--allow-root)
  lintian "${allow[@]}" --fail-on error,warning "$deb" | tee "$work/lintian.log"
  ! grep -q '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"
else
  echo "lintian is not installed: the package was not checked by it"
fi
echo "package $(basename "$deb"): ok"
