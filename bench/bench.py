#!/usr/bin/env python3
"""The install benchmark's driver (started by bench/run.sh, which builds the
programs and makes the Wine prefix first).

For each payload it makes the package and the installers, then runs each way
of installing several times in the prefix; a run's time counts only when the
installed tree equals the source, byte for byte. Prints one table: median
time, ratio to the plain copy, installer size and peak resident memory.
"""
import argparse
import filecmp
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PRODUCT_CODE = "{6F1C2A90-5D3B-4E87-9B42-17C0E8A4D2F5}"


def log(text):
    print(text, file=sys.stderr, flush=True)


def setup_script(dest):
    """The package's script: the sample's texts, one "File" folder action."""
    sample = open(os.path.join(HERE, "..", "package", "tree", "PackageFiles", "SetupScript.xml"),
                  encoding="utf-8-sig").read()
    texts = "".join(re.findall(r"<CustomString>.*?</CustomString>|<ActionDescString>.*?</ActionDescString>",
                               sample, re.S))
    return ("\ufeff<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Config>\n"
            "  <SetupInfo>\n"
            f"    <ProductCode>{PRODUCT_CODE}</ProductCode>\n"
            "    <ProductName>Install benchmark</ProductName>\n"
            "    <Publisher>Tamsin Security</Publisher>\n"
            "    <Version>1.0.0.1</Version>\n"
            f"    <InstallDir>{dest}</InstallDir>\n"
            "  </SetupInfo>\n"
            f"  {texts}\n"
            "  <Action name=\"Insall\">\n"
            f"    <File Src=\"$(srcroot)\\PackageFiles\\payload\\*\" Dest=\"{dest}\\*\"/>\n"
            "  </Action>\n"
            "  <Action name=\"Install Finish\"></Action>\n"
            "  <Action name=\"Uninstall\"></Action>\n"
            "  <Action name=\"Uninstall Finish\"></Action>\n"
            "</Config>\n")


def nsis_script(payload, out, dest, compress):
    return ("Unicode true\n"
            + ("" if compress else "SetCompress off\n") +
            "Name \"Install benchmark\"\n"
            f"OutFile \"{out}\"\n"
            f"InstallDir \"{dest}\"\n"
            "RequestExecutionLevel admin\n"
            "Section\n"
            "  SetOutPath \"$INSTDIR\"\n"
            f"  File /r \"{payload}/*\"\n"
            "SectionEnd\n")


def trees_equal(a, b):
    """Same folders, same names, same bytes."""
    cmp = filecmp.dircmp(a, b, ignore=[])
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(trees_equal(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


class Prefix:
    def __init__(self, path, display, build):
        self.path, self.build = path, build
        self.env = dict(os.environ, WINEPREFIX=path, WINEDEBUG="-all", DISPLAY=display,
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("WINEARCH", None)

    def win_path(self, host):
        """A host file under the build tree as a T: path."""
        return "T:\\" + os.path.relpath(host, self.build).replace("/", "\\")

    def host_path(self, win):
        """A C: path as its host file in the prefix."""
        assert win[:3].upper() == "C:\\"
        return os.path.join(self.path, "drive_c", *win[3:].split("\\"))

    def run(self, args, stdout=subprocess.DEVNULL):
        """Runs a program to its end: (exit code, seconds, peak resident KiB)."""
        start = time.perf_counter()
        p = subprocess.Popen(["wine"] + args, env=self.env, stdin=subprocess.DEVNULL,
                             stdout=stdout, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        seconds = time.perf_counter() - start
        p.returncode = os.waitstatus_to_exitcode(status)
        return p.returncode, seconds, usage.ru_maxrss

    def forget_product(self):
        for view in ("/reg:32", "/reg:64"):
            subprocess.run(["wine", "reg", "delete",
                            "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + PRODUCT_CODE,
                            "/f", view], env=self.env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def clean_temp(self):
        users = os.path.join(self.path, "drive_c", "users")
        for user in os.listdir(users):
            temp = os.path.join(users, user, "Temp")
            if os.path.isdir(temp):
                for name in os.listdir(temp):
                    if name.startswith(("QvBench_", "TamsinPackage_", "ns")):
                        shutil.rmtree(os.path.join(temp, name), ignore_errors=True)


def make_installers(args, work, kind, payload_root, prefix):
    """The four ways for one payload: (label, command, size, destination)."""
    payload = os.path.join(payload_root, "PackageFiles", "payload")
    ways = []
    dest = "C:\\QvBench\\ours"
    with open(os.path.join(payload_root, "PackageFiles", "SetupScript.xml"), "w", encoding="utf-8") as f:
        f.write(setup_script(dest))
    ours = os.path.join(work, f"ours-{kind}.exe")
    if args.installer_kind == "real":
        subprocess.run(["make", "-s", "-C", args.source, "installer", f"BUILD={args.build}",
                        f"PACKAGE={payload_root}", f"OUT={ours}"], check=True, stdout=subprocess.DEVNULL)
        command = [prefix.win_path(ours), "/S"]
        label = "ours (/S)"
    else:
        subprocess.run(["cmake", args.build, f"-DBENCH_PACKAGE={payload_root}"], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", args.build, "--target", "standin_installer", f"-j{os.cpu_count()}"],
                       check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(args.build, "bench", "standin_installer.exe"), ours)
        command = [prefix.win_path(ours), "/S", dest]
        label = "ours (stand-in)"
    ways.append((label, command, os.path.getsize(ours), dest, True))
    for compress, label in ((False, "NSIS, SetCompress off"), (True, "NSIS, default (zlib)")):
        out = os.path.join(work, f"nsis-{kind}-{'zlib' if compress else 'off'}.exe")
        nsis_dest = "C:\\QvBench\\nsis"
        nsi = out[:-4] + ".nsi"
        with open(nsi, "w", encoding="utf-8") as f:
            f.write(nsis_script(payload, out, nsis_dest, compress))
        subprocess.run(["makensis", "-V1", nsi], check=True, stdout=subprocess.DEVNULL)
        ways.append((label, [prefix.win_path(out), "/S"], os.path.getsize(out), nsis_dest, False))
    plain = os.path.join(args.build, "bench", "plain_copy.exe")
    ways.append(("plain copy", [prefix.win_path(plain), prefix.win_path(payload), "C:\\QvBench\\plain"],
                 None, "C:\\QvBench\\plain", False))
    return payload, ways


def measure(prefix, payload, ways, runs):
    """Median seconds and peak KiB of each way, or the reason it failed. The
    ways take turns, so a change in the machine's load falls on all alike."""
    samples = {label: ([], []) for label, *_ in ways}
    failures = {}
    for n in range(runs):
        for label, command, size, dest, ours in ways:
            if label in failures:
                continue
            target = prefix.host_path(dest)
            shutil.rmtree(target, ignore_errors=True)
            if ours:
                prefix.forget_product()
            code, seconds, peak = prefix.run(command)
            if code != 0:
                failures[label] = f"exit code {code}"
            elif not os.path.isdir(target) or not trees_equal(payload, target):
                failures[label] = "installed tree differs from the source"
            shutil.rmtree(target, ignore_errors=True)
            prefix.clean_temp()
            if label in failures:
                log(f"  {label}: run {n + 1} failed: {failures[label]}")
                continue
            samples[label][0].append(seconds)
            samples[label][1].append(peak)
            log(f"  {label}: run {n + 1}: {seconds:.2f} s, {peak // 1024} MiB")
    results = {}
    for label, command, size, dest, ours in ways:
        times, peaks = samples[label]
        if label in failures:
            results[label] = (None, None, size, failures[label])
        else:
            results[label] = (statistics.median(times), max(peaks), size, None)
    return results


def split(args, prefix, payload_root, dest):
    """One run of the phase timer over the payload: its lines, then the
    whole run's time and peak as the host saw them."""
    subprocess.run(["cmake", args.build, f"-DBENCH_PACKAGE={payload_root}"], check=True,
                   stdout=subprocess.DEVNULL)
    # Packed anew: the last payload's files may be newer than this one's.
    packed = os.path.join(args.build, "packages", "bench_phases", "package.bin")
    if os.path.exists(packed):
        os.remove(packed)
    subprocess.run(["cmake", "--build", args.build, "--target", "phase_timer", f"-j{os.cpu_count()}"],
                   check=True, stdout=subprocess.DEVNULL)
    target = prefix.host_path(dest)
    shutil.rmtree(target, ignore_errors=True)
    prefix.forget_product()
    out = os.path.join(args.build, "bench-work", "phases.txt")
    with open(out, "w") as f:
        code, seconds, peak = prefix.run([prefix.win_path(os.path.join(args.build, "bench", "phase_timer.exe"))],
                                         stdout=f)
    shutil.rmtree(target, ignore_errors=True)
    prefix.clean_temp()
    lines = open(out).read().rstrip("\n").replace("\r", "").split("\n")
    lines.append(f"{'whole process (host)':<24} {seconds:8.3f} s {peak // 1024:6d} MiB"
                 + ("" if code == 0 else f"  exit code {code}"))
    return lines


def load():
    return ", ".join("%.1f" % v for v in os.getloadavg())


def table(title, results):
    base = results.get("plain copy", (None,))[0]
    nsis = results.get("NSIS, SetCompress off", (None,))[0]
    lines = [f"{title}", "",
             "| way | median time | vs NSIS (SetCompress off) | vs plain copy | installer size | peak memory |",
             "|---|---:|---:|---:|---:|---:|"]
    for label, (seconds, peak, size, failure) in results.items():
        size_text = f"{size / 2**20:.1f} MiB" if size is not None else "-"
        if seconds is None:
            lines.append(f"| {label} | failed: {failure} | - | - | {size_text} | - |")
            continue
        ratio = f"{seconds / base:.2f}x" if base else "-"
        to_nsis = f"{seconds / nsis:.2f}x" if nsis else "-"
        lines.append(f"| {label} | {seconds:.2f} s | {to_nsis} | {ratio} | {size_text} | {peak / 1024:.0f} MiB |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--installer-kind", choices=("real", "standin"), required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--payloads", default="small,large")
    parser.add_argument("--split", type=int, default=1)
    args = parser.parse_args()
    prefix = Prefix(args.prefix, args.display, args.build)
    start_load = load()
    work = os.path.join(args.build, "bench-work")
    titles = {"small": "2,000 files of 1 to 64 KiB (%.0f MiB)", "large": "4 files of 64 MiB (%.0f MiB)",
              "huge": "4 files of 256 MiB (%.0f MiB)"}
    failed = False
    out = []
    for kind in args.payloads.split(","):
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        root = os.path.join(work, kind)
        payload = os.path.join(root, "PackageFiles", "payload")
        log(f"== payload {kind}: generating, building the installers")
        subprocess.run([sys.executable, os.path.join(HERE, "make_payload.py"), kind, payload], check=True)
        total = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(payload) for f in fs)
        if args.runs > 0:
            payload, ways = make_installers(args, work, kind, root, prefix)
        else:
            with open(os.path.join(root, "PackageFiles", "SetupScript.xml"), "w", encoding="utf-8") as f:
                f.write(setup_script("C:\\QvBench\\ours"))
        if args.runs > 0:
            log(f"== payload {kind}: {args.runs} runs of each way")
            results = measure(prefix, payload, ways, args.runs)
            failed |= any(r[0] is None for r in results.values())
            out.append(table(titles[kind] % (total / 2**20), results))
        else:
            out.append(titles[kind] % (total / 2**20))
        if args.split:
            log(f"== payload {kind}: where our time goes")
            phases = split(args, prefix, root, "C:\\QvBench\\ours")
            out.append("Steps of one run (phase timer, seconds and peak working set after each):\n\n```\n"
                       + "\n".join(phases) + "\n```")
        shutil.rmtree(work, ignore_errors=True)
    print()
    print(f"Install times under Wine, median of {args.runs} runs, warm file cache;"
          " peak memory is the peak resident size of the Wine process."
          f" Machine load (1, 5, 15 minutes) at the start: {start_load}, at the end: {load()}.")
    print()
    print("\n\n".join(out))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
