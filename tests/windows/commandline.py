#!/usr/bin/env python3
"""moravel.exe's command line under Wine, as a Windows user types it.

Each question is asked with the answer sent to a file (`moravel.exe /? >
help.txt`), in a Chinese (zh_CN, zh_TW) and an English account:
  - /?, -?, -h and --help give the same help, and the program ends at once;
  - the help is Chinese in a Chinese account (in its script: simplified in
    zh_CN, traditional in zh_TW), in the account's code page, and English in
    an English one;
  - the file has Windows' line ends (CRLF, never a bare LF);
  - --version names the version; an unknown option is refused, in the
    account's language.
Started as from the desktop (Wine's `start /unix`: no console and no output
sent anywhere), --help answers in a message box titled with the program's
name as the Start menu gives it, which a person closes; the program ends.

Environment: MORAVEL_EXE, MORAVEL_WINE, MORAVEL_VERSION, WINEPREFIX (CTest).
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.options import REGISTRY_KEY as KEY  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402
from moravel_testing.wine import WINE  # noqa: E402
from moravel_testing.xsession import Session  # noqa: E402

EXE = os.environ["MORAVEL_EXE"]
VERSION = os.environ["MORAVEL_VERSION"]
NAME = "Moravel 小键盘练习"

# account locale, its code page, texts the help must hold
ACCOUNTS = [
    ("zh_CN.UTF-8", "cp936", ["用法：", "[选项]", "数字小键盘的盲打练习。", f"选项保存在注册表的 {KEY} 下。",
                              "选项：", "显示命令行选项的说明。", "显示版本。"]),
    ("zh_TW.UTF-8", "cp950", ["用法：", "[選項]", "數字小鍵盤的盲打練習。", f"選項儲存在登錄檔的 {KEY} 下。",
                              "選項：", "顯示命令列選項的說明。", "顯示版本。"]),
    ("en_GB.UTF-8", "cp1252", ["Usage: ", "[options]", "Touch typing drills for the numeric keypad.",
                               f"The options are kept in the registry, under {KEY}.", "Options:"]),
]
UNKNOWN = {"zh_CN.UTF-8": "未知的选项“no-such-option”。", "zh_TW.UTF-8": "未知的選項「no-such-option」。",
           "en_GB.UTF-8": "Unknown option 'no-such-option'."}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


def ask(locale, *arguments):
    """Runs the program with stdout and stderr sent to files; returns
    (exit code, stdout bytes, stderr bytes)."""
    env = dict(os.environ, LC_ALL=locale, LANG=locale)
    with tempfile.TemporaryDirectory() as folder:
        out_path = os.path.join(folder, "answer.txt")
        err_path = os.path.join(folder, "errors.txt")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            code = subprocess.run([WINE, EXE, *arguments], stdout=out, stderr=err, env=env, timeout=60).returncode
        with open(out_path, "rb") as out, open(err_path, "rb") as err:
            return code, out.read(), err.read()


def crlf_only(data):
    return data.count(b"\n") > 0 and data.count(b"\n") == data.count(b"\r\n") and b"\r\r" not in data


for locale, codepage, texts in ACCOUNTS:
    answers = {}
    for asked in ("/?", "-?", "-h", "--help"):
        code, out, err = ask(locale, asked)
        check(code == 0, f"{locale} {asked}: exit code {code}")
        answers[asked] = out
    help_bytes = answers["--help"]
    for asked, out in answers.items():
        check(out == help_bytes, f"{locale}: {asked} answers otherwise than --help:\n{out!r}")
    check(crlf_only(help_bytes), f"{locale}: the help's lines do not all end in CRLF: {help_bytes!r}")
    text = help_bytes.decode(codepage, errors="replace")
    print(f"--- {locale} ({codepage}):\n{text}")
    for expected in texts:
        check(expected in text, f"{locale}: the help lacks {expected!r}")
    check("\ufffd" not in text and "?" not in text.replace("-?", ""),
          f"{locale}: the help holds characters its code page lacks")
    check("--version" in text and "--help" in text and "-?" in text, f"{locale}: the help lacks its options")

    code, out, err = ask(locale, "--version")
    check(code == 0 and out == f"moravel {VERSION}\r\n".encode(), f"{locale} --version: {code} {out!r}")

    code, out, err = ask(locale, "--no-such-option")
    message = err.decode(codepage, errors="replace")
    check(code == 1 and UNKNOWN[locale] in message and crlf_only(err),
          f"{locale} --no-such-option: {code} {err!r}")

with Session() as session:
    env = dict(os.environ, LC_ALL="zh_CN.UTF-8", LANG="zh_CN.UTF-8", DISPLAY=session.env["DISPLAY"])
    program = subprocess.Popen([WINE, "start", "/wait", "/unix", EXE, "--help"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        boxes = wait_for(f"the help box titled {NAME!r}", lambda: session.top_levels(NAME) or program.poll() is not None,
                         timeout=30)
        check(boxes is not True, f"started from the desktop, --help ended ({program.poll()}) with no box {NAME!r}")
        if boxes is not True:
            print(f"--- the help box {NAME!r}: {boxes}")
            session.close_window(NAME)
            code = program.wait(timeout=30)
            check(code == 0, f"the help box closed, the program exited {code}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait(timeout=10)

if failures:
    print(f"{len(failures)} failure(s)")
    sys.exit(1)
print("the command line answers as it should")
