#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and uses what was installed from
# a directory of its own: the programs, the sample, the manual pages.
set -euo pipefail
build=$1 version=$2 built_tafel=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$work/root" cmake --install "$build" --prefix /usr/local > "$work/install.log"
prefix=$work/root/usr/local
doc=$prefix/share/doc/kinfold
for f in bin/kinfold bin/tafel share/man/man1/kinfold.1.gz share/man/man1/tafel.1.gz \
         share/bash-completion/completions/tafel share/bash-completion/completions/kinfold \
         share/doc/kinfold/README.md share/doc/kinfold/copyright \
         share/doc/kinfold/samples/MYTAFEL.TT share/doc/kinfold/samples/FAMILY/INDIV2.DAT \
         share/doc/kinfold/samples/FAMILY/NAME2.DAT share/doc/kinfold/samples/FAMILY/MARR2.DAT \
         share/doc/kinfold/samples/FAMILY.GED; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/kinfold" ] && [ -x "$prefix/bin/tafel" ] || fail "the programs are not executable"

mkdir "$work/cwd"
cd "$work/cwd"
[ "$("$prefix/bin/tafel" --version)" = "tafel (Kinfold) $version" ] || fail "tafel --version"
[ "$("$prefix/bin/kinfold" --version)" = "kinfold $version" ] || fail "kinfold --version"

# The installed sample gives what the built tafel makes of the sample in the
# source tree, byte for byte.
export SOURCE_DATE_EPOCH=788918400
"$prefix/bin/tafel" generate complete --dataset "$doc/samples/FAMILY" -o installed.tt ||
  fail "tafel generate complete on the installed sample"
"$built_tafel" generate complete --dataset "$source/samples/FAMILY" > built.tt
cmp -s installed.tt built.tt || fail "the installed sample generates other lines"
# Its GEDCOM export is the same family.
"$prefix/bin/tafel" generate complete --dataset "$doc/samples/FAMILY.GED" -o gedcom.tt ||
  fail "tafel generate complete on the installed GEDCOM sample"
cmp -s installed.tt gedcom.tt || fail "the installed GEDCOM sample generates other lines"
grep -q $'^Z [0-9][0-9]* ' installed.tt || fail "no count line in the generated tafel"
# The sample tafel is one to share: the checker finds nothing in it.
"$prefix/bin/tafel" check "$doc/samples/MYTAFEL.TT" > check.txt || fail "check: $(cat check.txt)"
for f in Tafel.Idx DEC.DAT EOL.DAT; do
  [ ! -e "$f" ] || fail "generation left its work file $f behind"
done

# The pages render without a warning, with every section a reader looks for.
for page in kinfold tafel; do
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings=w -E UTF-8 -P cat \
    -l "$prefix/share/man/man1/$page.1.gz" > "$page.txt" 2> "$page.err" ||
    fail "man -l $page.1.gz failed: $(cat "$page.err")"
  [ ! -s "$page.err" ] || fail "man -l $page.1.gz warns: $(cat "$page.err")"
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -q "^$section\$" "$page.txt" || fail "$page.1 has no $section section"
  done
done

if command -v mandoc > /dev/null; then
  for page in kinfold tafel; do
    zcat "$prefix/share/man/man1/$page.1.gz" > "$page.1"
    mandoc -T lint -W warning "$page.1" > "$page.lint" 2>&1 || fail "mandoc: $(cat "$page.lint")"
  done
fi

# Every command and option of tafel's usage is described in its page.
"$prefix/bin/tafel" --help > usage.txt
commands=$(sed -n 's/^ *\(usage:\)\{0,1\} *tafel \([a-z][a-z-]*\).*/\2/p' usage.txt | sort -u)
[ -n "$commands" ] || fail "no commands found in tafel --help"
for c in $commands; do
  grep -q "^       $c\b" tafel.txt || fail "tafel.1 does not describe the command $c"
  grep -qw "$c" "$prefix/share/bash-completion/completions/tafel" ||
    fail "the tafel completion does not offer $c"
done
options=$(grep -o -- '[[ |]-\{1,2\}[a-z][a-z-]*' usage.txt | tr -d '[ |' | sort -u)
[ -n "$options" ] || fail "no options found in tafel --help"
for o in $options; do
  grep -qw -- "$o" tafel.txt || fail "tafel.1 does not describe the option $o"
done
for key in Ctrl+N Ctrl+O Ctrl+S Ctrl+P Ctrl+X F4 F10 Insert Delete; do
  grep -q "$key" kinfold.txt || fail "kinfold.1 does not list the key $key"
done
"$prefix/bin/kinfold" --help | grep -q GEDCOM || fail "kinfold --help does not name GEDCOM"
grep -q 'GEDCOM' <(sed -n '/^       datasets/,/^       check/p' tafel.txt) ||
  fail "tafel.1 does not say that datasets lists GEDCOM files"
# Words between two "@" in the source reach the installed page as written.
grep -q '@I123@' tafel.txt || fail "the installed tafel.1 lost the xref @I123@"
for page in kinfold tafel; do
  grep -q '^LICENSE$' "$page.txt" || fail "$page.1 has no LICENSE section"
  grep -q 'MIT' "$page.txt" || fail "$page.1 does not name the MIT licence"
done
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no licence"
echo "installed into a temporary DESTDIR and used: ok"
