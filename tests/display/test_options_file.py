#!/usr/bin/env python3
"""Moravel on a real X display with its options file kept as people keep
dotfiles: here, on a read-only file system. Drills start with the file's
values, and the options dialog's 确定 says why it cannot save them.

    test_options_file.py read_only_options_are_used_and_saving_says_why
    test_options_file.py --list
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.options import DEFAULT_OPTIONS, options_path, write_options  # noqa: E402
from moravel_testing.program import (FIRST_ROW, PROGRAM, Moravel, choose, main_window, time_left_of,  # noqa: E402
                                     wait_chooser_closed)
from moravel_testing.runner import Skip, main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402

# Runs the program with the options folder mounted read-only, in a mount
# namespace of its own (in a user namespace, so no privilege is needed).
READ_ONLY = ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
             'mount --bind -o ro "$0" "$0" && exec "$@"']


def scenario_read_only_options_are_used_and_saving_says_why(session):
    config_home = os.path.join(session.folder, "config")
    write_options(config_home, **dict(DEFAULT_OPTIONS, dataOT="4", tmTest="300"))
    path = options_path(config_home)
    with open(path, "rb") as f:
        before = f.read()
    wrapper = READ_ONLY + [os.path.dirname(path)]
    probe = subprocess.run(wrapper + ["true"], capture_output=True, text=True)
    if probe.returncode != 0:
        raise Skip(f"no user and mount namespace can be made here: {probe.stderr.strip()}")

    moravel = Moravel(session, PROGRAM, config_home, wrapper=wrapper)
    choose(moravel, "测试")
    wait_chooser_closed(moravel)
    # The stored format (halves) and test length, not a first use's defaults.
    wait_for("a row of halves", lambda: moravel.targets() == [t + ".5" for t in FIRST_ROW])
    assert 290 <= time_left_of(moravel) <= 300, time_left_of(moravel)
    assert moravel.find("alert", pattern="无法.*") is None, "the start showed an error"

    moravel.click(moravel.find("push button", "选项", root=main_window(moravel)))
    options = moravel.wait("the options dialog", "dialog", "选项设置")
    assert moravel.is_checked(moravel.find("radio button", "全部数字只带.5小数点", root=options))
    moravel.click(moravel.find("push button", "确定", root=options))

    message = f'无法写入设置文件 "{path}": 文件不可写 (Read-only file system)，原文件未作改动'
    moravel.wait("the message that the options were not saved", "label", name=message)
    moravel.keys("Return")
    wait_for("the message to close", lambda: moravel.find("label", name=message) is None)
    # The dialog stays open, the file as it was, the program running.
    assert moravel.find("dialog", "选项设置") is not None
    with open(path, "rb") as f:
        assert f.read() == before
    assert moravel.process.poll() is None


SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}


if __name__ == "__main__":
    main(SCENARIOS, __file__)
