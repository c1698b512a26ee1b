#!/usr/bin/env python3
"""The release program on the next Debian release (13, trixie, another C
library than the one it was linked with here): in a root made with
debootstrap it writes the same bytes on standard output and standard error,
and ends with the same exit code, as here, for a normal, a malformed and an
escaping input under each locale below; every run ends within a few
seconds; and it opens no shared object there (a static C library that
loaded the root's iconv or NSS modules would bring the root's C library
into the process, which hangs).

    other_release_test.py BUILD ROOT_FOLDER

BUILD is the release build folder (the program and its language file),
ROOT_FOLDER the folder where tools/make_debian_root.sh makes the root and
keeps it. The locales are made with localedef inside the root and, here,
into a temporary LOCPATH folder. Entering the root takes root (chroot):
this runs as root, or through sudo without a password; else every case is
skipped with the reason. One JUnit case a locale and input, and one a
locale for the files opened, written where NEJVETSI_JUNIT says.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, os.pardir, os.pardir, "tools")
SUITE = "trixie"
RELEASE = "Debian 13"
# The locales made in the root and here (name, character set), and the one
# both have already. A name that says its set is all the program needs; for
# cs_CZ it reads the locale's data with its own C library, the root's data
# of a later version of it.
MADE_LOCALES = (("cs_CZ.UTF-8", "UTF-8"), ("cs_CZ.ISO-8859-2", "ISO-8859-2"),
                ("cs_CZ.CP1250", "CP1250"),
                ("de_DE.ISO-8859-15", "ISO-8859-15"), ("cs_CZ", "ISO-8859-2"))
CHARMAPS = dict(MADE_LOCALES, **{"C.UTF-8": "UTF-8"})
LOCALES = ("C.UTF-8",) + tuple(name for name, _ in MADE_LOCALES)
INPUTS = (("normal", b"3 4.5\n\n"),
          ("malformed", b"abc 1\n"),
          ("escaping", b"abc 1e400\n"))
# A run takes milliseconds; one that has not ended after this hangs.
LIMIT_SECONDS = 5
PROGRAM_THERE = "/opt/nejvetsi/nejvetsi"
PROMPT = b"Zadej 2 cisla: "
MESSAGES = {"cs": "EInOutError: Neplatný číselný vstup\r\n",
            "de": "EInOutError: Invalid numeric input\r\n",
            "C": "EInOutError: Invalid numeric input\r\n"}
SYSTEM_PATH = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"
# A path the C library would load code from: a shared object, or anything
# of the iconv modules' folder (their list and cache included).
SHARED_OBJECT = re.compile(r"\.so(\.[0-9]+)*$|/gconv(/|$)")
OPENED = re.compile(r'\b(?:open|openat|openat2)\((?:[^,"]*, )?"([^"]*)"')


def terminal(text):
    """A line for the terminal, on descriptor 3 when tools/test.sh gave one."""
    try:
        os.write(3, (text + "\n").encode())
    except OSError:
        pass


class Run:
    """One run of the program: its bytes and exit code, or that it hung."""

    def __init__(self, command, stdin, environment, as_root=()):
        settings = [f"{k}={v}" for k, v in sorted(environment.items())]
        # timeout ends the whole process group (strace and the program
        # with it) from inside sudo too, where this process may not send
        # signals; TERM first, then KILL. sudo would drop the environment:
        # env sets it after.
        full = (list(as_root) + ["env", "-i"] + settings +
                ["timeout", "-k", "2", str(LIMIT_SECONDS)] + command)
        start = time.monotonic()
        try:
            result = subprocess.run(full, input=stdin, capture_output=True,
                                    timeout=LIMIT_SECONDS + 10)
            self.stdout, self.stderr = result.stdout, result.stderr
            self.code = result.returncode
        except subprocess.TimeoutExpired as expired:
            self.stdout, self.stderr = expired.stdout or b"", b""
            self.code = None
        self.seconds = time.monotonic() - start
        self.hung = (self.code is None or
                     (self.code in (124, 137) and
                      self.seconds >= LIMIT_SECONDS - 0.5))

    def describe(self):
        if self.hung:
            return f"hung: no end within {LIMIT_SECONDS} s (killed)"
        return (f"exit code {self.code}, standard output {self.stdout!r},"
                f" standard error {self.stderr!r}")


def opened_by_program(trace):
    """The paths opened after the program's own execve in an strace -f log
    (chroot itself is a dynamic program), or None when it never started."""
    started = False
    opened = []
    for line in trace.splitlines():
        if not started:
            started = (f'execve("{PROGRAM_THERE}"' in line and
                       line.rstrip().endswith("= 0"))
            continue
        match = OPENED.search(line)
        if match:
            opened.append(match.group(1))
    return opened if started else None


class OtherRelease:
    def __init__(self, build, root_folder):
        self.program = os.path.join(build, "nejvetsi")
        self.language_file = os.path.join(build, "nejvetsi.CSY")
        self.root_folder = os.path.abspath(root_folder)
        self.root = os.path.join(self.root_folder, "root")
        self.as_root = [] if os.geteuid() == 0 else ["sudo", "-n"]
        self.work = tempfile.mkdtemp()
        self.locpath = os.path.join(self.work, "locales")
        self.cases = []  # (name, failure or None, skip reason or None, log)

    def tool(self, name):
        return shutil.which(name, path=SYSTEM_PATH)

    def missing(self):
        """Why the test cannot run on this machine, or None."""
        for name, package in (("debootstrap", "debootstrap"),
                              ("strace", "strace"), ("chroot", "coreutils"),
                              ("timeout", "coreutils"),
                              ("localedef", "libc-bin")):
            if self.tool(name) is None:
                return f"{name} is missing (package {package})"
        for path in ("locales/cs_CZ", "locales/de_DE"):
            if not os.path.exists(os.path.join("/usr/share/i18n", path)):
                return f"no locale source /usr/share/i18n/{path} (package locales)"
        if self.as_root and (self.tool("sudo") is None or subprocess.run(
                ["sudo", "-n", "true"], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL).returncode != 0):
            return ("not root, and no sudo without a password (sudo -n): "
                    "debootstrap and chroot need root")
        mirror = subprocess.run([sys.executable,
                                 os.path.join(TOOLS, "debian_mirror.py")],
                                capture_output=True, text=True)
        if mirror.returncode != 0:
            return "no Debian archive to make the root from: " + \
                mirror.stderr.strip()
        for path in (self.program, self.language_file):
            if not os.path.exists(path):
                return f"{path} is not built"
        return None

    def make_root(self):
        print(f"--- the {RELEASE} root", flush=True)
        made = subprocess.run(
            self.as_root + [os.path.join(TOOLS, "make_debian_root.sh"),
                            self.root_folder, "trixie",
                            *(f"{n}:{c}" for n, c in MADE_LOCALES)])
        if made.returncode != 0:
            return f"tools/make_debian_root.sh failed ({made.returncode})"
        # A fresh copy of the program each time, its language file beside.
        for path, mode in ((self.program, "755"), (self.language_file, "644")):
            target = os.path.join(self.root + os.path.dirname(PROGRAM_THERE),
                                  os.path.basename(path))
            if subprocess.run(self.as_root + ["install", "-D", "-m", mode,
                                              path, target]).returncode:
                return f"{path} could not be copied into the root"
        return None

    def make_locales_here(self):
        os.mkdir(self.locpath)
        makers = [subprocess.Popen(
            ["localedef", "-i", name.split(".")[0], "-f", charmap,
             os.path.join(self.locpath, name)],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            for name, charmap in MADE_LOCALES]
        # localedef warns (exit 1) about details of some sources and still
        # makes the locale: what counts is that it is there.
        for maker, (name, _) in zip(makers, MADE_LOCALES):
            _, errors = maker.communicate(timeout=120)
            if not os.path.exists(os.path.join(self.locpath, name,
                                               "LC_CTYPE")):
                return (f"localedef made no locale {name} here: "
                        + errors.decode(errors="replace").strip())
        return None

    def run_here(self, locale, stdin):
        return Run([os.path.abspath(self.program)], stdin,
                   {"LC_ALL": locale, "LOCPATH": self.locpath,
                    "HOME": "/nonexistent", "PATH": "/usr/bin:/bin"})

    def run_there(self, locale, stdin, trace):
        return Run([self.tool("strace"), "-f", "-qq", "-s", "4096",
                    "-o", trace, "-e", "trace=execve,open,openat,openat2",
                    self.tool("chroot"), self.root, PROGRAM_THERE], stdin,
                   {"LC_ALL": locale, "HOME": "/nonexistent",
                    "PATH": "/usr/bin:/bin"}, self.as_root)

    def record(self, name, failure=None, skip=None, log=""):
        self.cases.append((name, failure, skip, log))
        word = "SKIP" if skip else "FAIL" if failure else "PASS"
        print(f"{word} {name}" + (f": {skip or failure}"
                                  if skip or failure else ""), flush=True)
        if failure and log:
            print("  " + log.rstrip().replace("\n", "\n  "), flush=True)

    def expected_malformed(self, locale):
        language = locale.split("_")[0] if "_" in locale else "C"
        codec = CHARMAPS[locale]
        return PROMPT + MESSAGES[language].encode(codec, "replace")

    def compare(self):
        jobs = {}
        # All at once: a run that hangs costs its time limit only once.
        runs = 2 * len(LOCALES) * len(INPUTS)
        with concurrent.futures.ThreadPoolExecutor(runs) as pool:
            for locale in LOCALES:
                for input_name, stdin in INPUTS:
                    trace = os.path.join(self.work,
                                         f"{locale}.{input_name}.trace")
                    jobs[locale, input_name] = (
                        pool.submit(self.run_here, locale, stdin),
                        pool.submit(self.run_there, locale, stdin, trace),
                        trace)
        hung = []
        for locale in LOCALES:
            opened = {}
            for input_name, _ in INPUTS:
                here_job, there_job, trace = jobs[locale, input_name]
                here, there = here_job.result(), there_job.result()
                name = f"{locale} {input_name}"
                log = (f"here:  {here.describe()} ({here.seconds:.2f} s)\n"
                       f"there: {there.describe()} ({there.seconds:.2f} s)\n")
                if here.hung or there.hung:
                    hung.append(name)
                    where = "here" if here.hung else f"in the {RELEASE} root"
                    self.record(name, f"hung {where}: no end within "
                                f"{LIMIT_SECONDS} s", log=log)
                elif (input_name == "malformed" and
                      here.stdout != self.expected_malformed(locale)):
                    self.record(name, "the locale is not in effect here: "
                                f"the message should be "
                                f"{self.expected_malformed(locale)!r}",
                                log=log)
                elif (here.stdout, here.stderr, here.code) != \
                        (there.stdout, there.stderr, there.code):
                    self.record(name, f"the {RELEASE} root gives other bytes "
                                "or another exit code", log=log)
                else:
                    self.record(name, log=log)
                try:
                    with open(trace, encoding="utf-8",
                              errors="replace") as f:
                        opened[input_name] = opened_by_program(f.read())
                except OSError:
                    opened[input_name] = None
            name = f"{locale} no shared object"
            # Every run looks for its setting and language files: a trace
            # without an open is no proof.
            untraced = [i for i, o in opened.items() if not o]
            loaded = {i: [p for p in o if SHARED_OBJECT.search(p)]
                      for i, o in opened.items() if o}
            loaded = {i: o for i, o in loaded.items() if o}
            if untraced:
                self.record(name, "the trace shows no start of the program "
                            "or no file it opened: " + ", ".join(untraced))
            elif loaded:
                paths = sorted({p for o in loaded.values() for p in o})
                self.record(name, f"opened in the root ({', '.join(loaded)}"
                            f" input): {', '.join(paths)}")
            else:
                self.record(name)
        if hung:
            terminal("  hung: " + ", ".join(hung))

    def all_cases(self):
        names = [f"{l} {i}" for l in LOCALES for i, _ in INPUTS]
        return names + [f"{l} no shared object" for l in LOCALES]

    def run(self):
        reason = self.missing()
        if reason:
            for name in self.all_cases():
                self.record(name, skip=reason)
            return
        failure = self.make_root() or self.make_locales_here()
        if failure:
            for name in self.all_cases():
                self.record(name, failure=failure)
            return
        self.compare()

    def write_junit(self, path):
        suite = ElementTree.Element(
            "testsuite", name=SUITE, tests=str(len(self.cases)),
            failures=str(sum(1 for c in self.cases if c[1] and not c[2])),
            skipped=str(sum(1 for c in self.cases if c[2])))
        for name, failure, skip, log in self.cases:
            case = ElementTree.SubElement(suite, "testcase", name=name,
                                          classname=SUITE)
            if skip:
                ElementTree.SubElement(case, "skipped", message=skip)
            elif failure:
                ElementTree.SubElement(case, "failure", message=failure)
            ElementTree.SubElement(case, "system-out").text = log
        ElementTree.ElementTree(suite).write(path, encoding="utf-8",
                                             xml_declaration=True)


def main(argv):
    test = OtherRelease(argv[1], argv[2])
    try:
        test.run()
    finally:
        shutil.rmtree(test.work, ignore_errors=True)
    if os.environ.get("NEJVETSI_JUNIT"):
        test.write_junit(os.environ["NEJVETSI_JUNIT"])
    failed = sum(1 for c in test.cases if c[1] and not c[2])
    skipped = sum(1 for c in test.cases if c[2])
    passed = len(test.cases) - failed - skipped
    print(f"{passed} passed, {failed} failed, {skipped} skipped")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
