#!/usr/bin/env bash
# Measures what the README's commands install on a minimal Debian: makes a
# fresh minbase root of SUITE (default bookworm) with debootstrap in FOLDER
# (default build/packages-root), gives it this machine's apt sources, and
# runs tools/install_deps.sh in it three times, as tools/build_and_run.sh,
# as --tests and as tools/test.sh (--tests --windows --hosts) run it. After
# each it prints the packages installed and the sum of their Installed-Size,
# and what the stage added, to the stage before and to the build's. Runs as root; takes minutes and
# downloads some 2 GB. The root is removed at the end.
#     tools/measure_packages.sh [SUITE [FOLDER]]
set -euo pipefail
cd "$(dirname "$0")/.."
suite=${1:-bookworm}
root=${2:-build/packages-root}
root=$(realpath -m "$root")
mirror=$(python3 tools/debian_mirror.py)
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  mountpoint -q "$root/proc" || rm -rf --one-file-system "$root"
}
trap cleanup EXIT
rm -rf --one-file-system "$root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >/dev/null
# The archive's updates and security sources, as a fresh machine has them.
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  rm -f "$root/etc/apt/sources.list"
  sed "s/\bbookworm\b/$suite/g" /etc/apt/sources.list.d/debian.sources \
    >"$root/etc/apt/sources.list.d/debian.sources"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"
for point in proc dev dev/pts; do
  case $point in
    proc) mount -t proc proc "$root/proc" ;;
    *) mount --bind "/$point" "$root/$point" ;;
  esac
  mounted+=("$root/$point")
done
cp tools/install_deps.sh "$root/root/install_deps.sh"
measure() {
  chroot "$root" dpkg-query -W -f='${db:Status-Abbrev} ${Installed-Size}\n' |
    awk '$1 == "ii" { n++; kb += $2 } END { print n, kb }'
}
read -r packages kb < <(measure)
printf '%-28s %5d packages %6d MB\n' "minbase $suite" "$packages" $((kb / 1024))
for stage in "" "--tests" "--tests --windows --hosts"; do
  # shellcheck disable=SC2086
  chroot "$root" /root/install_deps.sh $stage >/dev/null 2>&1
  read -r now_packages now_kb < <(measure)
  [[ -z $stage ]] && build_packages=$now_packages build_kb=$now_kb
  printf '%-36s %5d packages %5d MB: +%d packages +%d MB, build +%d +%d MB\n' \
    "install_deps.sh ${stage:-(build)}" "$now_packages" $((now_kb / 1024)) \
    $((now_packages - packages)) $(((now_kb - kb) / 1024)) \
    $((now_packages - build_packages)) $(((now_kb - build_kb) / 1024))
  packages=$now_packages kb=$now_kb
done
