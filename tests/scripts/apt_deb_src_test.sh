#!/usr/bin/env bash
# scripts/apt-deb-src on apt configurations in both formats, with apt-get
# replaced by a stand-in that records its calls: the deb-src entries it
# makes copy the deb entries' URIs, suites, components and keys; it adds
# nothing where a deb-src entry exists; remove takes away what add made.
set -euo pipefail
script=$1/scripts/apt-deb-src
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "apt-get $*" >> "%s/apt.log"\n' "$work" > "$work/bin/apt-get"
chmod +x "$work/bin/apt-get"
export PATH=$work/bin:$PATH

fail() { echo "FAILED: $*" >&2; exit 1; }

# A machine with one entry of each format, a comment and a disabled stanza.
etc=$work/etc
mkdir -p "$etc/sources.list.d"
printf '# deb http://commented.invalid/ x main\ndeb [signed-by=/k.gpg] http://one.invalid/archive bookworm main contrib\n' \
  > "$etc/sources.list"
printf 'Types: deb\nURIs: http://two.invalid/archive\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /k2.gpg\n\nTypes: deb\nEnabled: no\nURIs: http://off.invalid/\nSuites: x\nComponents: main\n' \
  > "$etc/sources.list.d/debian.sources"
added=$(APT_ETC=$etc "$script" add)
[ "$added" = "$etc/sources.list.d/tileconv-deb-src.list
$etc/sources.list.d/tileconv-deb-src.sources" ] || fail "add printed '$added'"
[ "$(cat "$etc/sources.list.d/tileconv-deb-src.list")" = "deb-src [signed-by=/k.gpg] http://one.invalid/archive bookworm main contrib" ] ||
  fail "one-line entry: $(cat "$etc/sources.list.d/tileconv-deb-src.list")"
[ "$(cat "$etc/sources.list.d/tileconv-deb-src.sources")" = "Types: deb-src
URIs: http://two.invalid/archive
Suites: bookworm bookworm-updates
Components: main
Signed-By: /k2.gpg" ] || fail "deb822 entry: $(cat "$etc/sources.list.d/tileconv-deb-src.sources")"
grep -qx 'apt-get update -qq' "$work/apt.log" || fail "no apt-get update after add"

# With those entries in place, add makes nothing more.
[ -z "$(APT_ETC=$etc "$script" add)" ] || fail "add made a second entry"
# remove takes them away and updates apt's indexes.
: > "$work/apt.log"
# shellcheck disable=SC2086
APT_ETC=$etc "$script" remove $added
[ ! -e "$etc/sources.list.d/tileconv-deb-src.list" ] && [ ! -e "$etc/sources.list.d/tileconv-deb-src.sources" ] ||
  fail "remove left an entry"
grep -qx 'apt-get update -qq' "$work/apt.log" || fail "no apt-get update after remove"

# A deb-src entry of the machine's own, in either format, is left as it is.
for entry in 'deb-src http://one.invalid/archive bookworm main' 'Types: deb deb-src'; do
  mine=$work/mine
  rm -rf "$mine" && mkdir -p "$mine/sources.list.d"
  printf '%s\n' "$entry" > "$mine/sources.list.d/own.sources"
  [ -z "$(APT_ETC=$mine "$script" add)" ] || fail "add made an entry beside '$entry'"
done
echo "apt-deb-src passed"
