#!/usr/bin/env bash
# Makes a Debian root with debootstrap in FOLDER/root, from the Debian
# archive that apt on this machine uses (tools/debian_mirror.py): the minbase
# variant with the locales package, and the locales named generated inside
# it with localedef: LANGUAGE_TERRITORY.CHARMAP (cs_CZ.CP1250), or NAME:CHARMAP
# for a name that does not say its set (cs_CZ:ISO-8859-2).
# The root is kept: FOLDER/root.stamp, written last, says what it was made
# of, and a root whose stamp says the same is used as it is. A root without
# it (an interrupted run) or with another is removed and made anew. Runs as
# root (debootstrap and chroot need it).
#     tools/make_debian_root.sh FOLDER SUITE LOCALE...
set -euo pipefail
folder=${1:?folder}
suite=${2:?suite}
shift 2
root=$folder/root
stamp=$folder/root.stamp
recipe="$suite minbase locales: $*"

if [[ -d $root && -f $stamp && $(<"$stamp") == "$recipe" ]]; then
  echo "Debian root $root is there ($recipe)"
  exit 0
fi
mirror=$(python3 "$(dirname "$0")/debian_mirror.py")

rm -f "$stamp"
if [[ -e $root ]]; then
  echo "Removing the unfinished or different root $root"
  # An interrupted debootstrap may leave /proc or /sys mounted inside it:
  # unmount them (the deepest first), and never cross into another file
  # system while removing.
  real=$(realpath "$root")
  awk -v r="$real/" 'index($5 "/", r) == 1 { print $5 }' /proc/self/mountinfo |
    sort -r | while read -r mount; do umount -l "$mount"; done
  rm -rf --one-file-system "$root"
fi
mkdir -p "$folder"
echo "Making the Debian $suite root $root (debootstrap, minbase)"
debootstrap --variant=minbase --include=locales "$suite" "$root" "$mirror"
# The downloaded packages (36 MB) are installed: no longer needed.
rm -f "$root"/var/cache/apt/archives/*.deb

# In parallel: localedef takes a second or more a locale, and locks the
# archive it adds to.
pids=()
for locale in "$@"; do
  name=${locale%%:*}
  charmap=${locale#*:}
  [[ $locale == *:* ]] || charmap=${locale#*.}
  chroot "$root" localedef -i "${name%%.*}" -f "$charmap" "$name" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  # localedef warns (exit 1) about details of some sources and still makes
  # the locale: what counts is that the locale is there afterwards.
  wait "$pid" || true
done
made=$(chroot "$root" locale -a)
for locale in "$@"; do
  # locale -a lists the name with its character set normalised.
  name=${locale%%:*}
  normal=$name
  if [[ $name == *.* ]]; then
    normal=${name%%.*}.$(tr -d -- '-_' <<<"${name#*.}" | tr '[:upper:]' '[:lower:]')
  fi
  if ! grep -qx -- "$normal" <<<"$made"; then
    echo "localedef made no locale $locale in $root" >&2
    exit 1
  fi
done
echo "$recipe" >"$stamp"
echo "Debian root $root made ($recipe)"
