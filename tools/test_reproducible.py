#!/usr/bin/env python3
"""Builds the programs and packages a second time, from a copy of the
sources in another folder, and compares them byte for byte with those of the
presets' own builds: the Linux program, its language file and its .deb
(release), and both Windows programs, their language files and their .zip
files (mingw, mingw64). Only the program targets and the packages are built
in the copy, not the tests.

The copy lies at a path of another length, and is packed under another
umask and another time zone; neither build sets SOURCE_DATE_EPOCH, so both
take the time of the last commit. Beside the comparisons: no file of either
build holds either folder's path, every time stamp in the packages is that
time, the PE headers hold none, and the time the packaging takes is the one
source_date_epoch.cmake describes, in each of its three cases.

    tools/test_reproducible.py
With NEJVETSI_JUNIT set, the results go there as JUnit XML, one case a
check; every check's result is printed.
"""
import glob
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile
from xml.sax.saxutils import quoteattr

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), os.pardir))
WORK = os.path.join(ROOT, "build", "reproducible")
# A longer path than the sources' own, so that a path in a file moves what
# follows it too.
COPY = os.path.join(WORK, "sources-copied-to-a-folder-of-another-length")
JOBS = str(os.cpu_count() or 2)

# preset, program, package pattern; each Windows preset's wine prefix
# (made by its own build) serves the copy's build too.
PRESETS = (
    ("release", "nejvetsi", "nejvetsi_*.deb"),
    ("mingw", "nejvetsi.exe", "nejvetsi-*-win32.zip"),
    ("mingw64", "nejvetsi.exe", "nejvetsi-*-win64.zip"),
)
LANGUAGE_FILE = "nejvetsi.CSY"


def run(command, cwd=ROOT, env=None):
    print("$ " + " ".join(command), flush=True)
    subprocess.run(command, cwd=cwd, env=env, check=True,
                   stdout=sys.stdout, stderr=subprocess.STDOUT)


def epoch_env():
    """The environment without SOURCE_DATE_EPOCH: the builds take it."""
    environment = dict(os.environ)
    environment.pop("SOURCE_DATE_EPOCH", None)
    return environment


def build_preset(source, preset, extra=(), env=None):
    """Configures (when needed) and builds the preset's program in source,
    and makes its package in a folder of its own; returns the build folder
    and the package."""
    build = os.path.join(source, "build", preset)
    if extra or not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        run(["cmake", "--preset", preset] + list(extra), cwd=source, env=env)
    run(["cmake", "--build", "--preset", preset, "-j", JOBS, "--target",
         "nejvetsi"], cwd=source, env=env)
    packages = os.path.join(build, "reproducible-packages")
    shutil.rmtree(packages, ignore_errors=True)
    run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
         "-B", packages], cwd=build, env=env)
    return build, packages


def copy_sources():
    """The files of the checkout (tracked, and new ones not ignored) as they
    are in the working tree, copied to COPY."""
    shutil.rmtree(COPY, ignore_errors=True)
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout.split(b"\0")
    for name in filter(None, listed):
        name = os.fsdecode(name)
        source = os.path.join(ROOT, name)
        if not os.path.isfile(source):
            continue  # deleted in the working tree
        target = os.path.join(COPY, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target)


def expected_epoch():
    """What the packaging takes: the last commit's time."""
    return int(subprocess.run(["git", "log", "-1", "--format=%ct"], cwd=ROOT,
                              check=True, capture_output=True,
                              text=True).stdout)


class Checks:
    def __init__(self):
        self.cases = []  # (name, problem or None)

    def check(self, name, problem):
        self.cases.append((name, problem))
        print(("FAIL " if problem else "ok   ") + name, flush=True)
        if problem:
            print("     " + problem.replace("\n", "\n     "), flush=True)

    def failed(self):
        return [name for name, problem in self.cases if problem]

    def write_junit(self, path):
        cases = []
        for name, problem in self.cases:
            failure = ("" if problem is None else
                       "<failure message=%s/>" % quoteattr(problem))
            cases.append('<testcase name=%s status="run">%s</testcase>'
                         % (quoteattr(name), failure))
        with open(path, "w", encoding="utf-8") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                    '<testsuite name="reproducible" tests="%d" failures="%d">'
                    "\n%s\n</testsuite>\n"
                    % (len(self.cases), len(self.failed()), "\n".join(cases)))


def package_members(package):
    """(name, bytes, time) of every member of a .deb's data or a .zip."""
    if package.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", package],
                              check=True, capture_output=True).stdout
        with tarfile.open(fileobj=io.BytesIO(data)) as archive:
            for member in archive.getmembers():
                body = (archive.extractfile(member).read()
                        if member.isfile() else b"")
                yield member.name, body, member.mtime
    else:
        with zipfile.ZipFile(package) as archive:
            for info in archive.infolist():
                yield info.filename, archive.read(info), info.date_time


def ar_member_times(package):
    """The time in each member header of the ar archive that a .deb is."""
    with open(package, "rb") as f:
        data = f.read()
    times, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        times.append(int(header[16:28]))
        size = int(header[48:58])
        at += 60 + size + size % 2
    return times


def pe_time_stamp(path):
    with open(path, "rb") as f:
        image = f.read(4096)
    header = int.from_bytes(image[0x3C:0x40], "little")
    return int.from_bytes(image[header + 8:header + 12], "little")


# A folder's path counts as held where it stands as a path of its own: at
# the start, or after a character that ends a word or a string (a NUL, a
# blank, a quote, an equals sign, a colon in a list of paths), and before
# none of a file name's characters. Elsewhere it is the tail of another path
# (a folder /nejvetsi in /usr/share/nejvetsi, ${HOME}/nejvetsi or
# /nejvetsi.CSY), not the folder.
PATH_STARTS_AFTER = frozenset(b"\0\t\n\r \"'`=:;,(<[")
NAME_CHARACTERS = frozenset(
    b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-+~")


def holds_path(data, form, unit):
    """Whether data holds form (a path encoded in units of unit bytes: 1
    for UTF-8, 2 for UTF-16-LE) as a path of its own."""
    start = data.find(form)
    while start >= 0:
        end = start + len(form)
        before = data[start - unit] if start >= unit else None
        after = data[end] if end + unit <= len(data) else None
        # UTF-16-LE: a character below 256 has a zero high byte.
        if unit == 2 and before is not None and data[start - 1] != 0:
            before = -1
        if unit == 2 and after is not None and data[end + 1] != 0:
            after = None
        if ((before is None or before in PATH_STARTS_AFTER)
                and after not in NAME_CHARACTERS):
            return True
        start = data.find(form, start + 1)
    return False


def paths_in(name, data, folders):
    """The folders whose path data holds, as bytes or as UTF-16."""
    found = []
    for folder in folders:
        if (holds_path(data, folder.encode(), 1)
                or holds_path(data, folder.encode("utf-16-le"), 2)):
            found.append("%s holds %s" % (name, folder))
    return found


def check_dates(checks, preset, package, epoch):
    problems = []
    if package.endswith(".deb"):
        for stamp in ar_member_times(package):
            if stamp != epoch:
                problems.append("ar member time %d" % stamp)
        for name, _, stamp in package_members(package):
            if stamp != epoch:
                problems.append("%s: %d" % (name, stamp))
    else:
        # Local times in the zip, two seconds a step: those of UTC.
        wanted = time.gmtime(epoch - epoch % 2)[:6]
        for name, _, stamp in package_members(package):
            if tuple(stamp) != wanted:
                problems.append("%s: %s, want %s" % (name, stamp, wanted))
    checks.check("%s: every time in %s is the last commit's"
                 % (preset, os.path.basename(package)),
                 "\n".join(problems) or None)


def check_epoch_cases(checks, epoch):
    """source_date_epoch.cmake's three cases, as cpack meets them."""
    script = os.path.join(ROOT, "cmake", "source_date_epoch.cmake")
    with open(script, encoding="utf-8") as f:
        fallback = int(re.search(r"NEJVETSI_FALLBACK_SOURCE_DATE_EPOCH (\d+)",
                                 f.read()).group(1))
    outside = tempfile.mkdtemp()  # no checkout
    cases = (({}, ROOT, epoch), ({"SOURCE_DATE_EPOCH": "1234567890"}, ROOT,
                                 1234567890), ({}, outside, fallback))
    problems = []
    for extra, folder, wanted in cases:
        environment = epoch_env()
        environment.update(extra)
        told = subprocess.run(
            ["cmake", "-DSOURCE_DIR=" + folder, "-P", script], cwd=outside,
            env=environment, capture_output=True, text=True)
        if told.returncode != 0 or told.stderr.strip() != str(wanted):
            problems.append("%s in %s: %r, want %d"
                            % (extra, folder, told.stderr.strip(), wanted))
    shutil.rmtree(outside)
    checks.check("the packaging's time: SOURCE_DATE_EPOCH, else the last "
                 "commit's, else the fixed one", "\n".join(problems) or None)


def main():
    checks = Checks()
    epoch = expected_epoch()
    check_epoch_cases(checks, epoch)

    first = {}
    for preset, _, _ in PRESETS:
        first[preset] = build_preset(ROOT, preset, env=epoch_env())

    copy_sources()
    # Another umask and another time zone (a rule, so that no time zone
    # data is needed) for the copy's packaging.
    environment = epoch_env()
    environment["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3"
    os.umask(0o002)
    second = {}
    for preset, _, _ in PRESETS:
        extra = ["-DNEJVETSI_TESTS=OFF", "-DNEJVETSI_BENCH=OFF"]
        prefix = os.path.join(first[preset][0], "wineprefix")
        if preset != "release":
            extra.append("-DNEJVETSI_WINEPREFIX=" + prefix)
        second[preset] = build_preset(COPY, preset, extra, env=environment)
    os.umask(0o022)

    folders = [ROOT, COPY]
    for preset, program, pattern in PRESETS:
        (build_a, packages_a), (build_b, packages_b) = first[preset], second[preset]
        found = [sorted(glob.glob(os.path.join(p, pattern)))
                 for p in (packages_a, packages_b)]
        if len(found[0]) != 1 or len(found[1]) != 1:
            checks.check("%s: one package each" % preset,
                         "packages: %s" % found)
            continue
        package_a, package_b = found[0][0], found[1][0]
        pairs = [(program, os.path.join(build_a, program),
                  os.path.join(build_b, program)),
                 (LANGUAGE_FILE, os.path.join(build_a, LANGUAGE_FILE),
                  os.path.join(build_b, LANGUAGE_FILE)),
                 (os.path.basename(package_a), package_a, package_b)]
        for name, a, b in pairs:
            with open(a, "rb") as f, open(b, "rb") as g:
                same = f.read() == g.read()
            checks.check("%s: %s is the same from both folders" % (preset, name),
                         None if same else "%s and %s differ" % (a, b))

        held = []
        for _, a, b in pairs[:2]:
            for path in (a, b):
                with open(path, "rb") as f:
                    held += paths_in(path, f.read(), folders)
        for package in (package_a, package_b):
            for name, body, _ in package_members(package):
                held += paths_in("%s:%s" % (package, name), body, folders)
        checks.check("%s: no file holds a build's folder" % preset,
                     "\n".join(held) or None)

        check_dates(checks, preset, package_a, epoch)
        if program.endswith(".exe"):
            stamp = pe_time_stamp(os.path.join(build_a, program))
            checks.check("%s: no time stamp in %s's PE header"
                         % (preset, program),
                         None if stamp == 0 else "time stamp %d" % stamp)

    if os.environ.get("NEJVETSI_JUNIT"):
        checks.write_junit(os.environ["NEJVETSI_JUNIT"])
    failed = checks.failed()
    print("%d checked, %d failed" % (len(checks.cases), len(failed)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
