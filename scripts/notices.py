#!/usr/bin/env python3
"""Writes the third-party notices of a download to standard output.

Usage: notices.py PLATFORM ROOT LINKED...   (PLATFORM: "for the web", say)

LINKED are the lists of what each link of the download read (<output>.linked,
written by cmake/link-trace.sh). Every object and library there from outside
ROOT (the project's folder) must come from a source package built into the
dependency cache (its folder holds the package's debian/copyright and
"source", made by scripts/source-deps.sh) or from an installed Debian package
(its /usr/share/doc/<package>/copyright); anything else is an error, so a
library is never linked in without its notice. One section per source
package: its name and version, the libraries linked from it, and its
copyright file. Of emscripten's copyright file only the parts covering the
runtime libraries linked are kept (the rest is about its tests and tools).
"""
import fnmatch
import os
import re
import subprocess
import sys
import textwrap

# emscripten's libraries (their name without variant suffixes) and the
# folders of its source they are built from.
EMSCRIPTEN_SOURCES = {
    "crt1": ["system/lib/libc/"],
    "crt1_reactor": ["system/lib/libc/"],
    "libstandalonewasm": ["system/lib/standalone/"],
    "crtbegin": ["system/lib/compiler-rt/"],
    "libc": ["system/lib/libc/"],
    "libstubs": ["system/lib/libc/"],
    "libnoexit": ["system/lib/libc/"],
    "libdlmalloc": ["system/lib/dlmalloc.c"],
    "libemmalloc": ["system/lib/emmalloc.c"],
    "libcompiler_rt": ["system/lib/compiler-rt/"],
    "libc++": ["system/lib/libcxx/"],
    "libc++abi": ["system/lib/libcxxabi/"],
    "libunwind": ["system/lib/libunwind/"],
    "libGL": ["system/lib/gl/"],
    "libal": ["system/lib/al.c"],
    "libhtml5": ["system/lib/html5/"],
    "libsockets": ["system/lib/libsockets/"],
    "libembind": ["system/lib/embind/"],
}
RULE = "=" * 78


def fail(text):
    sys.exit("notices.py: " + text)


def linked_files(lists, root):
    """The objects and libraries from outside root that the links read."""
    files = set()
    for name in lists:
        with open(name, encoding="utf-8") as f:
            for line in f:
                path = re.sub(r"\(.*\)$", "", line.strip())   # archive(member) -> archive
                if not path.startswith("/"):
                    continue   # the project's own objects and libraries, by relative path
                if not os.path.realpath(path).startswith(root + "/"):
                    files.add(os.path.normpath(path))
    return sorted(files)


def dpkg(*args):
    return subprocess.run(["dpkg-query", *args], capture_output=True, text=True).stdout


def origin(path):
    """(source package, version, copyright file), and the binary package it
    comes from (none for the cache), of a linked file."""
    folder = os.path.dirname(path)
    while folder != "/":
        if os.path.isfile(os.path.join(folder, ".done")):
            try:
                package, version = open(os.path.join(folder, "source")).read().split()
            except OSError:
                fail(f"{folder} has no copyright file: run the dependency script again")
            return (package, version, os.path.join(folder, "copyright")), None
        folder = os.path.dirname(folder)
    owner = dpkg("-S", path).split(":")[0]
    if not owner:
        fail(f"no Debian package or dependency cache holds {path}: it has no notice")
    source = dpkg("-W", "-f=${source:Package} ${source:Version}", owner).split()
    return (source[0], source[1], os.path.realpath(f"/usr/share/doc/{owner}/copyright")), owner


def paragraphs(text):
    return [p for p in re.split(r"\n[ \t]*\n", text.strip("\n")) if p.strip()]


def field(paragraph, name):
    m = re.search(rf"^{name}:(.*(?:\n[ \t].*)*)", paragraph, re.M | re.I)
    return m.group(1) if m else None


def library_stem(path):
    name = os.path.basename(path)
    stem = re.sub(r"\.(a|o)$", "", name)
    for known in sorted(EMSCRIPTEN_SOURCES, key=len, reverse=True):
        if stem == known or stem.startswith(known + "-"):
            return known
    fail(f"emscripten's {name} is linked, but notices.py does not know its source folder")


def emscripten_parts(text, libraries):
    """The header, the Files paragraphs covering the libraries' sources or
    every file, and the licence texts they name."""
    folders = {f for lib in libraries for f in EMSCRIPTEN_SOURCES[library_stem(lib)]}
    parts = paragraphs(text)
    kept, licences = [parts[0]], []

    def covers(glob):
        return glob == "*" or any(glob.startswith(f) or fnmatch.fnmatch(f + "x", glob) for f in folders)

    for p in parts[1:]:
        files = field(p, "Files")
        if files is not None and any(covers(g) for g in files.split()):
            kept.append(p)
            licences.append(field(p, "License").split("\n")[0])
    names = " ".join(licences)
    for p in parts[1:]:
        if field(p, "Files") is None and field(p, "License") is not None:
            name = field(p, "License").split("\n")[0].strip()
            if re.search(rf"(^|[ (,]){re.escape(name)}($|[ ),])", names):
                kept.append(p)
    return "\n\n".join(kept) + "\n"


def section(package, version, copyright_file, owners, libraries):
    text = open(copyright_file, encoding="utf-8", errors="replace").read()
    if package == "emscripten":
        text = emscripten_parts(text, libraries)
    upstream = field(text, "Upstream-Name") if text.startswith("Format:") else None
    return "\n".join([
        RULE,
        f"{upstream.strip() if upstream else package} {version}",
        textwrap.fill(f"Built from the Debian source package {package} {version}; below, "
                      + (f"the copyright file installed by {', '.join(sorted(owners))}." if owners
                         else "its debian/copyright."), 78),
        "Linked: " + " ".join(sorted({os.path.basename(lib) for lib in libraries})),
        RULE,
        "",
        text.rstrip("\n"),
        "",
        "",
    ])


def main():
    if len(sys.argv) < 4:
        fail("usage: notices.py PLATFORM ROOT LINKED...")
    platform, root, lists = sys.argv[1], os.path.realpath(sys.argv[2]), sys.argv[3:]
    cmake = open(os.path.join(root, "CMakeLists.txt"), encoding="utf-8").read()
    version = re.search(r"^project\(Quillory VERSION ([0-9.]+)", cmake, re.M).group(1)
    groups = {}
    for path in linked_files(lists, root):
        key, owner = origin(path)
        libraries, owners = groups.setdefault(key, ([], set()))
        libraries.append(path)
        owners.update([owner] if owner else [])
    if not groups:
        fail("the link lists name no library: " + " ".join(lists))
    out = [
        f"Third-party notices of Quillory {version} {platform}",
        "",
        "Quillory itself is under the MIT licence (LICENSE.txt). It is built with code",
        "of the projects below compiled in. For each: its name and version, the",
        "Debian source package it was built from, the libraries of it linked in, and",
        "its copyright file, which names the copyright holders and gives the licence",
        "under which the code is passed on.",
        "",
    ]
    for key, (libraries, owners) in sorted(groups.items()):
        out.append(section(*key, owners, libraries))
    sys.stdout.write("\n".join(out))


main()
