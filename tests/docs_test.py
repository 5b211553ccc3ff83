#!/usr/bin/env python3
"""Runs what the README and docs/ show: every calcframe-host command of a sh block, in a scratch
folder holding the shipped sample, and the README's C example compiled against the built plug-in.

A command must exit 0 (or the status its comment names, "exit N"), and every number of six or more
significant digits that its comment quotes must appear in what it prints.

Usage: tests/docs_test.py HOST PLUGIN C_COMPILER SOURCE_DIR [C_FLAGS]   (C_FLAGS: one string, as the build's)
"""
import pathlib
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

NUMBER = re.compile(r"-?\d+\.\d{5,}")


def blocks(text, language):
    """The bodies of the fenced blocks of one language."""
    return re.findall(r"^```" + language + r"\n(.*?)^```", text, flags=re.S | re.M)


def commands(source):
    """(file, command, comment) for each calcframe-host line of a sh block."""
    for path in [source / "README.md", source / "ARCHITECTURE.md", *sorted((source / "docs").glob("*.md"))]:
        for block in blocks(path.read_text(), "sh"):
            for line in block.splitlines():
                if line.startswith("calcframe-host "):
                    command, _, comment = line.partition("  #")
                    yield path.name, command.strip(), comment.strip()


def printed_as(quoted, printed):
    """Whether a number the output prints rounds to the quoted one, to the quoted number's decimals."""
    decimals = len(quoted.split(".")[1])
    return any(abs(float(p) - float(quoted)) <= 0.5 * 10.0 ** -decimals * (1 + 1e-9)
               for p in re.findall(r"-?\d+\.\d+(?:e-?\d+)?", printed))


def run_commands(host, source, scratch):
    failures = 0
    count = 0
    for name, command, comment in commands(source):
        count += 1
        args = shlex.split(command)[1:]
        run = subprocess.run([host, *args], cwd=scratch, capture_output=True, text=True)
        wanted = int(comment.split()[1]) if comment.startswith("exit ") else 0
        printed = run.stdout + run.stderr
        problems = []
        if run.returncode != wanted:
            problems.append(f"exit {run.returncode}, not {wanted}")
        problems += [f"does not print {n}" for n in NUMBER.findall(comment) if not printed_as(n, printed)]
        if problems:
            failures += 1
            print(f"{name}: {command}: {'; '.join(problems)}\n{printed}")
    return count, failures


def run_c_example(plugin, compiler, flags, source, scratch):
    """The README's C fragment inside a main that checks its status, linked with the plug-in."""
    fragment = blocks((source / "README.md").read_text(), "c")[0]
    includes = [l for l in fragment.splitlines() if l.startswith("#include")]
    body = [l for l in fragment.splitlines() if l and not l.startswith("#include")]
    program = "\n".join(includes + ["int main(void) {"] + ["    " + l for l in body] +
                        ["    return status == kStatusSuccess && r.sign == 1.0 ? 0 : 1;", "}"]) + "\n"
    c_file = scratch / "example.c"
    c_file.write_text(program)
    lib = pathlib.Path(plugin).parent
    exe = scratch / "example"
    build = subprocess.run([compiler, *flags, "-std=c99", "-Wall", "-Werror", "-I", str(source / "include"),
                            str(c_file), "-o", str(exe), str(plugin), f"-Wl,-rpath,{lib}"],
                           capture_output=True, text=True)
    if build.returncode != 0:
        print(f"README.md: the C example does not build:\n{program}\n{build.stderr}")
        return 1
    if subprocess.run([str(exe)]).returncode != 0:
        print("README.md: the C example's call did not succeed")
        return 1
    return 0


def main():
    if len(sys.argv) not in (5, 6):
        sys.exit(__doc__.strip())
    flags = shlex.split(sys.argv[5]) if len(sys.argv) == 6 else []
    host, plugin, compiler = (str(pathlib.Path(a).resolve()) if "/" in a else a for a in sys.argv[1:4])
    source = pathlib.Path(sys.argv[4]).resolve()
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        shutil.copytree(source / "examples", scratch / "examples")
        for example in ("samples.csv", "glass.csv", "lamps.csv", "tiles.csv", "signal_lamps.csv"):  # the pages' names
            shutil.copy(source / "examples" / example, scratch / example)
        count, failures = run_commands(host, source, scratch)
        failures += run_c_example(plugin, compiler, flags, source, scratch)
    # A Windows user's Notepad shows README-windows.txt as it is: CRLF on every line.
    readme = (source / "README-windows.txt").read_bytes()
    if readme.count(b"\n") != readme.count(b"\r\n"):
        print("README-windows.txt: a line ends without CR")
        failures += 1
    print(f"{count} documented commands and the C example: {failures} failing")
    sys.exit(1 if failures or count == 0 else 0)


if __name__ == "__main__":
    main()
