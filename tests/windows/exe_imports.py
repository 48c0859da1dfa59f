#!/usr/bin/env python3
"""The oldest Windows the installer lets in runs moravel.exe.

Windows refuses to start an exe that imports a function its system DLLs
lack ("entry point not found"); Wine, whatever Windows version it plays,
has them all. The exe's import table (and its delay-load one) is read from
the file and held to a table of the functions, of those Qt and Moravel use,
that came after Windows 10's first build (10240), each with the build that
brought it (Microsoft's documentation, "Minimum supported client"); Qt 6.4
itself supports Windows 10 from 1809. The minimum the installer's launch
condition names (read from the built MSI) must be at least the highest of
these.

Usage: exe_imports.py moravel.exe moravel-VERSION.msi
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import pe  # noqa: E402

# Windows 10's builds by release: 1507 10240, 1511 10586, 1607 14393,
# 1703 15063, 1709 16299, 1803 17134, 1809 17763.
QT_FLOOR = 17763  # Qt 6.4's supported platforms: Windows 10 1809 and later
NEWER_THAN_10240 = {
    ("user32.dll", "AdjustWindowRectExForDpi"): 14393,
    ("user32.dll", "AreDpiAwarenessContextsEqual"): 14393,
    ("user32.dll", "EnableNonClientDpiScaling"): 14393,
    ("user32.dll", "GetAwarenessFromDpiAwarenessContext"): 14393,
    ("user32.dll", "GetDpiForSystem"): 14393,
    ("user32.dll", "GetDpiForWindow"): 14393,
    ("user32.dll", "GetSystemMetricsForDpi"): 14393,
    ("user32.dll", "GetThreadDpiAwarenessContext"): 14393,
    ("user32.dll", "GetWindowDpiAwarenessContext"): 14393,
    ("user32.dll", "IsValidDpiAwarenessContext"): 14393,
    ("user32.dll", "SetThreadDpiAwarenessContext"): 14393,
    ("user32.dll", "SystemParametersInfoForDpi"): 14393,
    ("kernel32.dll", "SetThreadDescription"): 14393,
    ("kernel32.dll", "GetThreadDescription"): 14393,
    ("user32.dll", "SetProcessDpiAwarenessContext"): 15063,
    ("user32.dll", "GetDpiFromDpiAwarenessContext"): 17134,
    ("user32.dll", "GetSystemDpiForProcess"): 17134,
    ("user32.dll", "GetDpiAwarenessContextForProcess"): 17134,
    ("user32.dll", "SetThreadDpiHostingBehavior"): 17134,
    ("user32.dll", "GetWindowDpiHostingBehavior"): 17134,
    ("kernelbase.dll", "VirtualAlloc2"): 17134,
    ("kernelbase.dll", "MapViewOfFile3"): 17134,
}


def installer_minimum(msi):
    env = dict(os.environ, WINDOWS_LANGUAGE="zh_CN")
    table = subprocess.run(["msiinfo", "export", msi, "LaunchCondition"], env=env, capture_output=True,
                           check=True, timeout=60).stdout.decode("utf-8", errors="replace")
    found = re.findall(r"WINDOWSBUILD\s*>=\s*(\d+)", table)
    assert len(found) == 1, f"the installer's launch conditions name no one build:\n{table}"
    return int(found[0])


def main():
    exe, msi = sys.argv[1:3]
    imports = pe.Image(exe).imports()
    assert imports.get("user32.dll") and imports.get("kernel32.dll"), f"no import table read: {sorted(imports)}"
    needs = [(QT_FLOOR, "Qt 6.4 itself")]
    for dll, functions in sorted(imports.items()):
        for function in sorted(functions):
            build = NEWER_THAN_10240.get((dll, function))
            if build:
                needs.append((build, f"{dll} {function}"))
    minimum = installer_minimum(msi)
    print(f"the installer lets in Windows 10 from build {minimum}; the program needs:")
    for build, what in sorted(needs):
        print(f"  {build}  {what}")
    newer = [what for build, what in needs if build > minimum]
    if newer:
        print(f"FAIL: build {minimum} lacks {', '.join(newer)}")
        return 1
    print(f"every import and Qt run on build {minimum}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
