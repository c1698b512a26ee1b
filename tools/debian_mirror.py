#!/usr/bin/env python3
"""Prints the Debian archive that apt on this machine uses: the URI of the
first enabled `deb` source of the component main for a release itself (a
suite without a dash or a slash, so not -security, -updates or -backports),
from /etc/apt/sources.list and /etc/apt/sources.list.d/ (*.list in the
one-line form, *.sources in the deb822 form). Exits 1 with the reason on
standard error when there is none: a host that is not Debian, or an apt set
up without the archive.

    debian_mirror.py [APT_ETC]     APT_ETC: /etc/apt by default
"""
import glob
import os
import sys


def one_line_sources(text):
    """(types, uris, suites, components) of each line of a .list file."""
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        kind = words.pop(0)
        # Options in brackets: "[arch=amd64 signed-by=...]".
        if words and words[0].startswith("["):
            while words and not words[0].endswith("]"):
                words.pop(0)
            if words:
                words.pop(0)
        if len(words) < 2:
            continue
        yield [kind], [words[0]], [words[1]], words[2:]


def deb822_sources(text):
    """(types, uris, suites, components) of each stanza of a .sources file."""
    stanzas = []
    fields = {}
    key = None
    for line in text.splitlines() + [""]:
        if line.startswith("#"):
            continue
        if not line.strip():
            if fields:
                stanzas.append(fields)
            fields, key = {}, None
        elif line[0] in " \t" and key:
            fields[key] += " " + line.strip()
        elif ":" in line:
            key, value = line.split(":", 1)
            key = key.strip().lower()
            fields[key] = value.strip()
    for fields in stanzas:
        if fields.get("enabled", "yes").lower() == "no":
            continue
        yield (fields.get("types", "").split(), fields.get("uris", "").split(),
               fields.get("suites", "").split(),
               fields.get("components", "").split())


def debian_archive(apt_etc):
    files = [os.path.join(apt_etc, "sources.list")]
    files += sorted(glob.glob(os.path.join(apt_etc, "sources.list.d", "*")))
    for path in files:
        if path.endswith(".sources"):
            parse = deb822_sources
        elif path.endswith(".list"):
            parse = one_line_sources
        else:
            continue  # apt reads no other names
        try:
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            continue
        for types, uris, suites, components in parse(text):
            if "deb" not in types or "main" not in components:
                continue
            if not any("-" not in s and "/" not in s for s in suites):
                continue
            for uri in uris:
                if uri.split(":", 1)[0] in ("http", "https", "file"):
                    return uri
    return None


def main(argv):
    apt_etc = argv[1] if len(argv) > 1 else "/etc/apt"
    release = {}
    try:
        with open("/etc/os-release", encoding="utf-8") as f:
            for line in f:
                key, _, value = line.strip().partition("=")
                release[key] = value.strip('"')
    except OSError:
        pass
    if release.get("ID") != "debian":
        print("this host is not Debian: apt names no Debian archive",
              file=sys.stderr)
        return 1
    uri = debian_archive(apt_etc)
    if uri is None:
        print("apt's sources name no Debian archive with the component main",
              file=sys.stderr)
        return 1
    print(uri)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
