#!/usr/bin/env python3
"""clang-tidy over the sources of the game, the server and the tools in one build tree,
one file per processor at a time, skipping a file whose check passed before on exactly
what clang-tidy would read now.

  lint_tidy.py BUILD_DIR

What a file's check reads: its compile commands, every file ninja's dependency record
lists for its object (the source and each header it includes, the system's as well),
the .clang-tidy files above it and clang-tidy's version. Hashing those takes a fraction
of a second where checking takes seconds. The record is the one the last build wrote,
so the tree must have been built; a header a file newly includes can only come from a
file that changed, which the record already lists. A file without a record is always
checked.

A pass is kept as an empty file named by that hash in $BRAKKON_LINT_CACHE (default
$XDG_CACHE_HOME/brakkon/clang-tidy, or ~/.cache/brakkon/clang-tidy). As ccache's does,
the cache serves every clone and build tree on the machine: paths below the clone and
the build tree are hashed as relative ones, so a fresh clone of checked sources checks
nothing. Entries unused for 30 days are removed.
Prints every finding; exits 1 when a file has one.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The program sources; tests, fuzz targets and benchmarks are not held to these checks.
IN_SCOPE = re.compile(r"(src|server|tools)/(?!.*/tests/).*\.cpp")
TIDY = ["clang-tidy", "--quiet"]
KEEP_SECONDS = 30 * 24 * 3600
GENERATED = re.compile(r"\d+ warnings? generated\.")


def ninja_records(build):
    """Object path (relative to the build tree) -> the files its last compile read."""
    out = subprocess.run(["ninja", "-C", str(build), "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    records, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            target, _, state = line.partition(": #deps")
            current = [] if state.rstrip().endswith("(VALID)") else None
            if current is not None:
                records[target] = current
        elif current is not None:
            current.append(os.path.normpath(os.path.join(build, line.strip())))
    return records


def object_of(entry):
    """The object a compile command writes (CMake 3.25 does not name it on its own)."""
    if "output" in entry:
        return entry["output"]
    words = entry.get("arguments") or shlex.split(entry["command"])
    return next((later for word, later in zip(words, words[1:]) if word == "-o"), None)


class Digests:
    """Content hashes, each file read once per run."""

    def __init__(self):
        self.known = {}

    def __call__(self, path):
        if path not in self.known:
            try:
                self.known[path] = hashlib.sha256(Path(path).read_bytes()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def input_key(source, entries, records, build, digest, version):
    """The hash of what checking `source` reads, or None when a record is missing."""
    # The longer prefix first: the build tree is usually inside the clone.
    prefixes = sorted([(str(build), "<build>"), (str(ROOT), "<root>")], key=lambda p: -len(p[0]))

    def relative(text):
        for prefix, name in prefixes:
            text = text.replace(prefix, name)
        return text

    h = hashlib.sha256()
    h.update(version.encode())
    h.update(" ".join(TIDY).encode())
    for folder in [source.parent, *source.parent.parents]:
        config = folder / ".clang-tidy"
        if config.exists():
            h.update(f"{relative(str(config))} {digest(str(config))}\n".encode())
        if folder == ROOT:
            break
    for entry in entries:
        h.update(relative(json.dumps(entry, sort_keys=True)).encode())
        output = object_of(entry)
        record = records.get(output) if output else None
        if record is None:
            return None
        # Sorted as relative paths: the order must not depend on where the clone is.
        for name, path in sorted({(relative(path), path) for path in record}):
            h.update(f"{name} {digest(path)}\n".encode())
    return h.hexdigest()


def cache_folder():
    folder = os.environ.get("BRAKKON_LINT_CACHE")
    if not folder:
        base = os.environ.get("XDG_CACHE_HOME") or Path.home() / ".cache"
        folder = Path(base) / "brakkon" / "clang-tidy"
    Path(folder).mkdir(parents=True, exist_ok=True)
    return Path(folder)


def check(build, source):
    run = subprocess.run([*TIDY, "-p", str(build), str(source)], capture_output=True,
                         text=True)
    # clang-tidy counts the warnings it hid in the system's headers; only the findings matter.
    lines = (run.stdout + run.stderr).splitlines()
    return run.returncode, "\n".join(l for l in lines if not GENERATED.fullmatch(l)).strip()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = Path(sys.argv[1]).resolve()
    started = time.monotonic()
    commands = {}
    for entry in json.loads((build / "compile_commands.json").read_text()):
        source = Path(entry["directory"], entry["file"]).resolve()
        try:
            relative = source.relative_to(ROOT).as_posix()
        except ValueError:
            continue
        if IN_SCOPE.fullmatch(relative) and source.exists():
            commands.setdefault(source, []).append(entry)
    version = subprocess.run(["clang-tidy", "--version"], check=True, capture_output=True,
                             text=True).stdout
    records = ninja_records(build)
    digest = Digests()
    cache = cache_folder()

    keys, todo = {}, []
    for source, entries in commands.items():
        keys[source] = input_key(source, entries, records, build, digest, version)
        if keys[source] is None or not (cache / keys[source]).exists():
            todo.append(source)
        else:
            (cache / keys[source]).touch()
    # The files with the most headers first, so no long one is left for the end.
    todo.sort(key=lambda s: -sum(len(records.get(object_of(e), [])) for e in commands[s]))

    failed = []
    with concurrent.futures.ThreadPoolExecutor(len(os.sched_getaffinity(0))) as pool:
        runs = {pool.submit(check, build, source): source for source in todo}
        for run in concurrent.futures.as_completed(runs):
            source = runs[run]
            status, text = run.result()
            if status != 0:
                failed.append(source)
                print(text or f"{source}: clang-tidy exited with {status}", flush=True)
            elif keys[source] is not None:
                (cache / keys[source]).touch()
    for entry in cache.iterdir():
        if time.time() - entry.stat().st_mtime > KEEP_SECONDS:
            entry.unlink(missing_ok=True)

    print(f"clang-tidy: {len(commands)} files, {len(commands) - len(todo)} passed before as "
          f"they are, {len(todo)} checked, {len(failed)} with findings "
          f"({time.monotonic() - started:.0f} s)")
    if failed:
        for source in sorted(failed):
            print(f"  {source.relative_to(ROOT)}")
        sys.exit(1)


if __name__ == "__main__":
    main()
