#!/usr/bin/env python3
"""tools/debian_mirror.py on apt source folders made for each case: it finds
the release's own archive in either form of apt's sources, and passes over
what is not that archive (security and updates suites, other components,
disabled stanzas, source-only entries, files apt does not read)."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, os.pardir, "tools"))
import debian_mirror  # noqa: E402

# Each case: the files under /etc/apt, and the archive found (None: none).
CASES = [
    ("the one-line form, options and the security archive first", {
        "sources.list":
            "# the archive\n"
            "deb [signed-by=/k.gpg arch=amd64] http://a.test/security "
            "bookworm-security main\n"
            "deb-src http://b.test/debian bookworm main\n"
            "deb http://c.test/debian bookworm contrib non-free\n"
            "deb [ trusted=yes ] http://d.test/debian bookworm main # end\n",
    }, "http://d.test/debian"),
    ("the deb822 form, a disabled stanza, fields over several lines", {
        "sources.list.d/debian.sources":
            "Types: deb\n"
            "URIs: http://a.test/debian\n"
            "Suites: bookworm\n"
            "Components: main\n"
            "Enabled: no\n"
            "\n"
            "# the archive\n"
            "Types: deb-src deb\n"
            "URIs:\n"
            " http://b.test/debian\n"
            "Suites: bookworm bookworm-updates\n"
            "Components: contrib\n"
            " main\n"
            "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n",
    }, "http://b.test/debian"),
    ("only updates, backports and security suites", {
        "sources.list.d/debian.sources":
            "Types: deb\n"
            "URIs: http://a.test/debian\n"
            "Suites: bookworm-updates bookworm-backports\n"
            "Components: main\n",
        "sources.list": "deb http://b.test/debian-security bookworm/updates "
                        "main\n",
    }, None),
    ("a file apt does not read, and a CD", {
        "sources.list.d/old.list.disabled":
            "deb http://a.test/debian bookworm main\n",
        "sources.list.d/cd.list": "deb cdrom:[Debian 12]/ bookworm main\n",
    }, None),
    ("a local mirror", {
        "sources.list.d/local.list": "deb file:///srv/mirror bookworm main\n",
    }, "file:///srv/mirror"),
]


class DebianMirror(unittest.TestCase):
    def test_cases(self):
        for name, files, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as etc:
                os.mkdir(os.path.join(etc, "sources.list.d"))
                for path, text in files.items():
                    with open(os.path.join(etc, path), "w") as f:
                        f.write(text)
                self.assertEqual(debian_mirror.debian_archive(etc), expected)


if __name__ == "__main__":
    unittest.main()
