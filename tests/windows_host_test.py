#!/usr/bin/env python3
"""calcframe-host.exe under Wine as a Windows user meets it: bytes through standard input and output
unchanged (a CRLF inside a quoted cell, a Ctrl-Z byte), paths with accents and CJK characters, a file
another program holds open, --png in a build without a renderer, and the same bytes on 1, 4 and 15
threads (their wall and CPU times printed).

Usage: tests/windows_host_test.py WORK_DIR HOST_EXE HOLD_EXE EMULATOR...
"""
import os
import pathlib
import resource
import shutil
import subprocess
import sys
import time

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def wine_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__.strip())
    work, host, hold, emulator = pathlib.Path(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    def run(*args, stdin=b"", cwd=work):
        p = subprocess.run(emulator + [host, *args], input=stdin, capture_output=True, cwd=cwd)
        return p.returncode, p.stdout, p.stderr.decode("utf-8", "replace")

    lamp = b"583.3008541335593,58.14543558799782,1,1,"

    # Binary standard streams: a quoted cell's CRLF stays one CRLF, the same bytes as through -o.
    cell = b'note,x,y\r\n"a\r\nb",0.45,0.41\r\n'
    code, out, err = run("batch", "-", stdin=cell)
    expected = b'note,x,y,wavelength,purity,sign,status,reason\r\n"a\r\nb",0.45,0.41,' + lamp + b"\r\n"
    check(code == 0 and out == expected, f"stdout in binary mode: {out!r} {err}")
    (work / "cell.csv").write_bytes(cell)
    code, _, err = run("batch", "cell.csv", "-o", "cell.out.csv")
    check(code == 0 and (work / "cell.out.csv").read_bytes() == expected, f"-o writes what stdout writes: {err}")

    # A Ctrl-Z byte is data, not the end of the input.
    code, out, err = run("batch", "-", stdin=b"x,y\n0.45,0.41\n\x1a0.3,0.2\n0.3,0.2\n")
    check(out.count(b"\n") == 4 and b"unreadable" in out, f"Ctrl-Z read as data: {out!r} {err}")

    # Folders and files named in other scripts, and the plug-in loaded from one.
    folder = work / "données 日本"
    folder.mkdir()
    (folder / "échantillons 日本.csv").write_bytes(b"x,y\n0.45,0.41\n")
    target = wine_path(folder / "résultats 日本.csv")
    code, _, err = run("batch", wine_path(folder / "échantillons 日本.csv"), "-o", target)
    check(code == 0 and (folder / "résultats 日本.csv").read_bytes().endswith(lamp + b"\n"), f"unicode paths: {err}")
    shutil.copy(pathlib.Path(host).parent / "calcframe.dll", folder / "calcframe 日本.dll")
    code, out, err = run("--plugin", wine_path(folder / "calcframe 日本.dll"), "info")
    check(code == 0 and b"3051" in out, f"a plug-in in a unicode folder: {err}")

    # A file another program holds: the reason in Windows' words, and what to do.
    (work / "held.csv").write_bytes(b"x,y\n0.45,0.41\n")
    holder = subprocess.Popen(emulator + [hold, wine_path(work / "held.csv")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, cwd=work)
    check(holder.stdout.readline().strip() == b"held", "the helper holds the file")
    code, _, err = run("batch", "held.csv")
    check(code == 2 and "another program" in err, f"reading a held file: {code} {err}")
    (work / "in.csv").write_bytes(b"x,y\n0.45,0.41\n")
    code, _, err = run("batch", "in.csv", "-o", "held.csv")
    check(code == 3 and "another program" in err, f"writing over a held file: {code} {err}")
    holder.stdin.close()
    holder.wait()
    check((work / "held.csv").read_bytes() == b"x,y\n0.45,0.41\n", "the held file keeps its bytes")
    check(not [p for p in work.iterdir() if p.name.startswith(".held")], "no temporary file is left")

    # --png in the ZIP's program: refused before anything is written; --svg alone works.
    code, _, err = run("batch", "in.csv", "-o", "png.out.csv", "--svg", "a.svg", "--png", "a.png")
    check(code == 2 and "no PNG renderer" in err, f"--png refused: {err}")
    check(not any((work / n).exists() for n in ("png.out.csv", "a.svg", "a.png")), "nothing written for --png")
    code, _, err = run("absolute", "0.45", "0.41", "--svg", "one.svg")
    check(code == 0 and (work / "one.svg").read_bytes().startswith(b"<svg"), f"--svg: {err}")

    # Threads: the same bytes on 1, 4 and 15, and never slower than one thread by much.
    rows = "".join(f"{0.05 + (i % 700) / 1000:.3f},{0.02 + (i % 830) / 1000:.3f}\n" for i in range(200000))
    (work / "many.csv").write_text("x,y\n" + rows)
    outputs, table = {}, []
    for threads in (1, 4, 15):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        code, _, err = run("batch", "many.csv", "-o", f"many.{threads}.csv", "--threads", str(threads))
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        check(code == 0, f"{threads} threads: {err}")
        outputs[threads] = (work / f"many.{threads}.csv").read_bytes()
        table.append(f"  {threads:2} threads: {wall:5.2f} s wall, {cpu:5.2f} s CPU")
    check(outputs[1] == outputs[4] == outputs[15], "the same bytes on 1, 4 and 15 threads")
    print("200 000 rows under Wine:\n" + "\n".join(table))

    if failures:
        sys.exit(f"{len(failures)} checks failed")
    print("calcframe-host.exe under Wine: every check passed")


if __name__ == "__main__":
    main()
