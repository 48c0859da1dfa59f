#!/usr/bin/env python3
"""The installer under Wine, as a person without administrator rights meets it.

In the scratch prefix, with the person's options already in the registry:
  1. on a Windows older than the program runs on the installer refuses, in a
     message box with the Chinese reason, and installs nothing: Windows 7,
     and Windows 10 1803 (build 17134: the registry's build number set, as
     the installer reads it);
  2. on Windows 10 1809 (build 17763, the oldest it runs on) an older build
     installs silently (msiexec /i /qn) for the user: the program under the
     user's local programs folder, the Chinese Start-menu shortcut with the
     program's icon, an uninstall entry with name, publisher, version, icon
     and size; and nothing starts or shows;
  3. the person changes options; the build being tested, installed with the
     installer's interface, replaces the older one in place (one entry, the
     new version), the options stay, and the install ends in the installed
     program, started by the installer, which scores a row typed on the
     keypad;
  4. an older build is then refused;
  5. the shortcut starts the program in its folder;
  6. msiexec /x /qn leaves no file, folder, shortcut or entry of ours, and the
     options as they were.
The account is English (the installer's names must not depend on the
system's code page); the prefix's Windows version and options are put back.

Environment (set by CTest): MORAVEL_MSI, MORAVEL_MAKE_MSI, MORAVEL_EXE,
MORAVEL_ICON, MORAVEL_VERSION, MORAVEL_INSTALLED_EXE, MORAVEL_TARGETS_EXE,
MORAVEL_WINE, WINEPREFIX.
"""

import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import forms  # noqa: E402
from moravel_testing.options import REGISTRY_KEY, SHORT_REGISTRY_KEY as KEY  # noqa: E402
from moravel_testing.runner import run_test  # noqa: E402
from moravel_testing.wine import (WINE, click, fresh_options, import_values, on_indicator, option_lines,  # noqa: E402
                                  registry, type_right_row, windows_of)
from moravel_testing.wine import wine_env as session_wine_env  # noqa: E402
from moravel_testing.wine import window_of  # noqa: E402
from moravel_testing.xsession import Session  # noqa: E402

MSI = os.environ["MORAVEL_MSI"]
MAKE_MSI = os.environ["MORAVEL_MAKE_MSI"]
EXE = os.environ["MORAVEL_EXE"]
ICON = os.environ["MORAVEL_ICON"]
VERSION = os.environ["MORAVEL_VERSION"]
HELPER = os.environ["MORAVEL_INSTALLED_EXE"]
TARGETS_EXE = os.environ["MORAVEL_TARGETS_EXE"]
PREFIX = os.environ["WINEPREFIX"]
NAME = "Moravel 小键盘练习"
CURRENT_VERSION = r"HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion"
# Windows 10's builds: 1803, and 1809, the oldest the program runs on (Qt
# 6.4's own minimum; exe_imports.py holds the installer to it).
BUILD_TOO_OLD, BUILD_OLDEST = 17134, 17763


def older(version):
    """A version below the given one."""
    parts = [int(p) for p in version.split(".")]
    if parts[1] > 0:
        return f"{parts[0]}.{parts[1] - 1}.99"
    return f"{parts[0] - 1}.99.99"


def wine_env(session):
    """Wine's environment, with the folders where Wine's menu builder copies
    shortcuts (as desktop entries) in the session's scratch folder: never in
    this machine's own menus."""
    env = session_wine_env(session)
    # An English account, whose code page (1252) has no Chinese: the
    # installer's names must come out right all the same.
    env["LC_ALL"] = "C.UTF-8"
    for name in ("XDG_DATA_HOME", "XDG_CONFIG_HOME"):
        env[name] = os.path.join(session.folder, name.lower())
    return env


def run(session, *argv, check=True, timeout=120):
    result = subprocess.run([WINE, *argv], env=wine_env(session), capture_output=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(f"{' '.join(argv)} exited {result.returncode}: {result.stdout!r} {result.stderr!r}")
    return result


def settle(session):
    subprocess.run(["wineserver", "-w"], env=wine_env(session), timeout=120, check=True)


def windows_version(session, version=None):
    if version:
        # Wine's own programs of the last step may still be ending: winecfg
        # then once exited 1 with nothing said (1 of 3 runs here).
        settle(session)
        if run(session, "winecfg", "-v", version, check=False).returncode != 0:
            settle(session)
            run(session, "winecfg", "-v", version)
        settle(session)
    return run(session, "winecfg", "-v").stdout.decode().strip()


def windows_build(session, build):
    """Windows 10 of that build, as the registry tells the installer."""
    import_values(session, session.folder,
                  [(CURRENT_VERSION, [f'"{name}"="{build}"' for name in ("CurrentBuildNumber", "CurrentBuild")])])


def nothing_started(session, what):
    """Every program of the prefix ends by itself (a program started for the
    person would wait for them), having shown no window."""
    shown = [name for name in ("chooser", "main") if windows_of(session, name)]
    try:
        settle(session)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{what}: a program still runs afterwards") from None
    assert not shown, f"{what}: windows shown: {shown}"


def helper(session, *argv, check=True):
    """The helper's lines, each a dict of its fields."""
    lines = run(session, HELPER, *argv, check=check).stdout.decode("utf-8").splitlines()
    items = []
    for line in lines:
        kind, *fields = line.split("\t")
        item = {"kind": kind, "texts": fields}
        for field in fields:
            name, _, value = field.partition("=")
            item[name] = value
        items.append(item)
    return items


def entries(session):
    return helper(session, "entries")


def links(session):
    return [link for link in helper(session, "links") if "Moravel" in link["name"]]


def installed_folder():
    return glob.glob(os.path.join(PREFIX, "drive_c", "users", "*", "AppData", "Local", "Programs", "Moravel"))


def msiexec(session, *argv):
    return run(session, "msiexec", *argv, check=False).returncode


def msiexec_with_interface(session, package):
    """Installs as a double-click does. The program it starts may hold what
    it inherits: no pipe that would keep this waiting."""
    return subprocess.run([WINE, "msiexec", "/i", package], env=wine_env(session), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120).returncode


def refused_with(session, package):
    """Installs package with the basic interface and returns the texts of
    the message boxes it shows (each answered with OK); the install must
    fail."""
    found = helper(session, "install", windows_path(package), check=False)
    result = [item["texts"] for item in found if item["kind"] == "result"]
    assert result and result[0] != ["0"], f"installing {package}: {found}"
    return " ".join(" ".join(item["texts"]) for item in found if item["kind"] == "dialog")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def check_installed(session, version):
    found = entries(session)
    assert len(found) == 1, f"one uninstall entry expected: {found}"
    entry = found[0]
    assert entry["name"] == NAME, entry
    assert entry["publisher"] == "Halvorn", entry
    assert entry["version"] == version, entry
    assert int(entry["icons"]) >= 1, f"the entry shows no icon: {entry}"
    # Windows estimates the size from the files; Wine leaves that 0 and shows
    # the installer's own figure.
    size_kb = os.path.getsize(EXE) // 1024
    assert max(int(entry["estimatedsize"]), int(entry["size"])) >= size_kb, entry

    folders = installed_folder()
    assert len(folders) == 1 and os.listdir(folders[0]) == ["moravel.exe"], folders
    shortcuts = links(session)
    assert [link["name"] for link in shortcuts] == [NAME + ".lnk"], shortcuts
    link = shortcuts[0]
    assert link["target"].lower().endswith(r"\appdata\local\programs\moravel\moravel.exe"), link
    assert int(link["icons"]) >= 1, f"the shortcut shows no icon: {link}"
    return os.path.join(folders[0], "moravel.exe"), link


def score_a_row(session, drawn):
    """On the program the installer started: picks a test in its chooser and
    types the first row (drawn) on the keypad: no flag, a new row drawn;
    then 退出 ends the program."""
    chooser = window_of(session, "chooser", timeout=60)
    click(session, chooser, on_indicator(forms.rect("chooser", "rbTest")))
    main = window_of(session, "main")
    type_right_row(session, main, drawn)
    click(session, main, forms.main_buttons()["退出"])
    window_of(session, "main", present=False, timeout=30)
    settle(session)


def targets(session, count):
    """The first targets a fresh program draws, as targets.exe prints them."""
    lines = run(session, TARGETS_EXE, "1", str(count)).stdout.decode().split()
    assert len(lines) == count, lines
    return lines


def scenario_run(session, folder):
    settle(session)
    lower = older(VERSION)
    subprocess.run([MAKE_MSI, EXE, ICON, lower, "https://moravel.example.org/", folder], check=True,
                   env={k: v for k, v in os.environ.items() if not k.startswith("MORAVEL_SIGN_")},
                   stdout=subprocess.DEVNULL)
    old_msi = os.path.join(folder, f"moravel-{lower}.msi")
    assert entries(session) == [] and links(session) == [] and not installed_folder(), \
        "a Moravel is installed in the prefix already"

    # The person's options, as the program keeps them (one import: each run
    # of reg.exe costs seconds under Wine).
    fresh_options(session, folder)

    # 1. Windows 7, and Windows 10 before 1809, are refused with the reason,
    # in Chinese.
    windows_version(session, "win7")
    text = refused_with(session, MSI)
    assert "需要 Windows 10" in text, text
    windows_version(session, "win10")
    windows_build(session, BUILD_TOO_OLD)
    text = refused_with(session, MSI)
    assert "需要 Windows 10" in text, f"build {BUILD_TOO_OLD}: {text}"
    assert entries(session) == [] and links(session) == [] and not installed_folder()

    # 2. The oldest Windows 10 it runs on: the older build, for this user,
    # silently: nothing starts.
    windows_build(session, BUILD_OLDEST)
    assert msiexec(session, "/i", old_msi, "/qn") == 0
    nothing_started(session, "the silent install")
    check_installed(session, lower)

    # 3. Options changed, then the upgrade with the installer's interface:
    # in place, the options kept, and the program started at the end.
    import_values(session, folder, [(REGISTRY_KEY, option_lines({"tmTest": "42", "tmDelay": "250"}))])
    options = registry(session)
    drawn = targets(session, 5)
    assert msiexec_with_interface(session, MSI) == 0
    _, link = check_installed(session, VERSION)
    assert registry(session) == options, registry(session)
    score_a_row(session, drawn)

    # 4. The older build does not replace the newer one.
    text = refused_with(session, old_msi)
    assert "更新版本" in text, text
    check_installed(session, VERSION)

    # 5. The shortcut starts it in its folder.
    assert link["workdir"].lower().rstrip("\\").endswith(r"\programs\moravel"), link
    options = registry(session)

    # 6. Uninstalled: nothing of ours left, the options as they were.
    assert msiexec(session, "/x", MSI, "/qn") == 0
    settle(session)
    assert entries(session) == [], entries(session)
    assert links(session) == [], links(session)
    assert not installed_folder(), installed_folder()
    assert registry(session) == options, registry(session)


def main():
    def whole():
        with tempfile.TemporaryDirectory(prefix="moravel-installer-") as folder, Session() as session:
            version = windows_version(session)
            try:
                scenario_run(session, folder)
            finally:
                # The prefix as the other tests expect it: nothing installed, no
                # options, its own Windows version.
                for found in entries(session):
                    msiexec(session, "/x", found["key"].split("\\", 1)[1], "/qn")
                run(session, "reg", "delete", KEY, "/f", check=False)
                windows_version(session, version)

    return run_test(whole)


if __name__ == "__main__":
    sys.exit(main())
