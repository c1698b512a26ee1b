#!/usr/bin/env bash
# Tries the README's two commands on another Debian release as a new user
# would: in a fresh Debian root of SUITE (trixie, bookworm, ...), made with
# debootstrap from the Debian archive that apt on this machine uses, with a
# clean clone of this repository's HEAD in /nejvetsi, it runs
# tools/build_and_run.sh and then tools/test.sh there as root, with no
# standard input, and prints the closing lines of each, the time each took
# and the versions of the compilers, wine, the C library and cmake found in
# the root. A developer's tool, not part of the test command: the test
# command's packages (about 5 GB) are installed in the root, and the whole
# test command runs there.
#
# The root is made anew at every run, in FOLDER/root (the previous run's
# removed first), and stays after the run for a look at it: the logs are in
# FOLDER/*.log and FOLDER/root/nejvetsi/build/test-logs/. /proc, /sys, /dev,
# /dev/pts and a tmpfs on /dev/shm are mounted in the root while the
# commands run and unmounted on exit, also on failure or interruption (the
# processes still running in the root are ended first). Runs as root
# (debootstrap, chroot and mount need it). The exit code is 0 when both
# commands passed.
#     tools/try_readme_on_release.sh SUITE [FOLDER]   FOLDER: build/readme-SUITE
set -uo pipefail
suite=${1:?usage: $0 SUITE [FOLDER]}
repo=$(cd "$(dirname "$0")/.." && pwd)
folder=${2:-$repo/build/readme-$suite}
if [[ $(id -u) -ne 0 ]]; then
  echo "$0: runs as root (debootstrap, chroot and mount need it)" >&2
  exit 2
fi
mkdir -p "$folder"
folder=$(realpath "$folder")
root=$folder/root

# Every mount below the root, the deepest first.
mounts_below() {
  awk -v r="$1/" 'index($5 "/", r) == 1 { print $5 }' /proc/self/mountinfo |
    sort -r
}
# The processes whose root is the chroot or a folder in it (a wineserver
# that outlives the test command, the test command itself when this script
# is interrupted, a chroot of its own): ended by their ids, so that nothing
# holds the mounts.
end_processes_in_root() {
  local link pid there
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    there=$(readlink "$link" 2>/dev/null) || continue
    if [[ $there == "$root" || $there == "$root"/* ]]; then
      kill -KILL "$pid" 2>/dev/null
    fi
  done
  return 0
}
unmount_all() {
  end_processes_in_root
  local mount
  while read -r mount; do
    [[ -n $mount ]] || continue
    umount "$mount" 2>/dev/null || umount -l "$mount"
  done < <(mounts_below "$root")
}
remove_root() {
  unmount_all
  rm -rf --one-file-system "$root"
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_all=$SECONDS
echo "== A fresh Debian $suite root in $root (debootstrap, minbase)"
remove_root
rm -f "$folder/root.stamp"
if ! "$repo/tools/make_debian_root.sh" "$folder" "$suite" \
     >"$folder/debootstrap.log" 2>&1; then
  tail -n 20 "$folder/debootstrap.log" >&2
  echo "tools/make_debian_root.sh failed; see $folder/debootstrap.log" >&2
  exit 1
fi
echo "-- made in $((SECONDS - start_all)) s"
# The names the root resolves with are this machine's.
cp -L /etc/resolv.conf "$root/etc/resolv.conf"

echo "== A clean clone of HEAD ($(git -C "$repo" rev-parse --short HEAD)) in $root/nejvetsi"
head=$(git -C "$repo" rev-parse HEAD)
git clone --quiet --no-hardlinks --no-checkout "$repo" "$root/nejvetsi" &&
  git -C "$root/nejvetsi" checkout --quiet --detach "$head" || exit 1

mount -t proc proc "$root/proc" &&
  mount -t sysfs sysfs "$root/sys" &&
  mount --bind /dev "$root/dev" && mount --make-private "$root/dev" &&
  mount --bind /dev/pts "$root/dev/pts" &&
  mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || exit 1

# A login's environment, nothing of this one's.
in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb USER=root LOGNAME=root \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}
status=0
# run_command NAME COMMAND LINES: runs it in the root's copy of the sources,
# then prints the last LINES lines it wrote, and before them the lines that
# name a failure.
run_command() {
  local log=$folder/$1.log begin=$SECONDS code
  echo "== $2 (in the root, standard input /dev/null; log: $log)"
  # In the background, so that a signal to this script is taken at once
  # (the exit trap then ends what runs in the root).
  in_root /bin/bash -c "cd /nejvetsi && $2" </dev/null >"$log" 2>&1 &
  wait $!
  code=$?
  echo "-- exit code $code after $((SECONDS - begin)) s; its closing lines:"
  { head -n -"$3" "$log" | grep -E '^ *FAILED|failed; see' || true
    tail -n "$3" "$log"; } | tr -d '\r' | sed 's/^/   /'
  [[ $code -eq 0 ]] || status=1
}
run_command build_and_run tools/build_and_run.sh 2
run_command test tools/test.sh 1

echo "== Found in the root"
version() {  # version LABEL COMMAND...: the first line the command prints
  local label=$1 line
  shift
  line=$(in_root "$@" 2>/dev/null </dev/null | head -n 1)
  echo "   $label: ${line:-not found}"
}
version gcc gcc --version
version clang clang --version
version wine wine --version
version glibc ldd --version
version cmake cmake --version
echo "   Debian: $(cat "$root/etc/debian_version")"
echo "== $((SECONDS - start_all)) s in all; exit code $status"
exit "$status"
