#!/usr/bin/env python3
"""A whole test taken by keyboard only under a real screen reader: Debian's
Orca, speaking through speech-dispatcher and espeak-ng into a file (no sound
device), in its default (desktop) keyboard layout. What Orca said is read
from its own debug record, one "SPEECH OUTPUT: '...'" line per utterance.

    test_screenreader.py test_by_keyboard_under_orca
    test_screenreader.py --list

The contact links are reached by Tab, spoken as links, and opened by Enter
and Space through a stand-in for the desktop's opener (no browser or mail
program starts). A target box reached by Shift+Tab (xdotool holds the real
Shift key) is spoken with its name.
"""

import os
import re
import stat
import shutil
import subprocess
import sys
import threading
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing.program import FIRST_ROW, SECOND_ROW, gone, start  # noqa: E402
from moravel_testing.runner import Skip, main  # noqa: E402
from moravel_testing.waiting import wait_for  # noqa: E402

SPEECH = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*[\[{]")
TRACE = re.compile(r"EVENT MANAGER: (Queueing|Dequeued)|SPEECH OUTPUT|DEFAULT: |active window|lacks state")


class Orca:
    """Orca with speech, in a home of its own inside the session."""

    def __init__(self, session):
        for program in ("orca", "speech-dispatcher", "espeak-ng"):
            if not shutil.which(program):
                raise Skip(f"{program} is not installed")
        home = os.path.join(session.folder, "reader-home")
        speechd = os.path.join(home, ".config", "speech-dispatcher")
        os.makedirs(speechd)
        # No sound card: ALSA writes the speech to a file, and the
        # dispatcher speaks through ALSA (its default, PulseAudio, is absent).
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write('pcm.!default { type file; slave.pcm "nullout"; file "%s"; format "raw" }\n'
                    "pcm.nullout { type null }\n" % os.path.join(session.folder, "speech.raw"))
        with open("/etc/speech-dispatcher/speechd.conf") as system, \
                open(os.path.join(speechd, "speechd.conf"), "w") as own:
            own.write(system.read() + '\nAudioOutputMethod "alsa"\n')
        self.env = dict(session.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local", "share"),
                        XDG_CACHE_HOME=os.path.join(home, ".cache"), LANG="C.UTF-8", LC_ALL="C.UTF-8")
        subprocess.run(["gsettings", "set", "org.gnome.desktop.interface", "toolkit-accessibility", "true"],
                       env=self.env, check=True, timeout=10, capture_output=True)
        # Orca writes its record through a terminal, which Python writes a
        # line at a time (into a file it would write 8 KiB at a time, late).
        # The terminal's other side stays open here: without it, reading
        # fails until Orca opens it.
        self._terminal, self._orca_side = os.openpty()
        tty.setraw(self._orca_side)
        self._record = []
        self._lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()
        session.spawn("orca", ["orca", "--debug-file=" + os.ttyname(self._orca_side)], self.env)
        self.heard = 0  # utterances already matched
        self.said_in_order("its start", "Screen reader on", timeout=60)

    def _read(self):
        while True:
            try:
                data = os.read(self._terminal, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self._record.append(data)

    def record(self):
        with self._lock:
            return b"".join(self._record).decode("utf-8", errors="replace")

    def utterances(self):
        return SPEECH.findall(self.record())

    def said_in_order(self, what, *parts, timeout=15):
        """Waits until Orca has said the parts, in this order, since the
        last match, and returns what it said meanwhile."""

        def check():
            spoken = self.utterances()[self.heard:]
            text = " | ".join(spoken)
            at = 0
            for part in parts:
                at = text.find(part, at)
                if at < 0:
                    return None
                at += len(part)
            # Up to the utterance that holds the last part.
            self.heard += text[:at].count(" | ") + 1
            return text[:at]

        try:
            return wait_for(what, check, timeout=timeout, interval=0.1)
        except AssertionError:
            said = self.utterances()[self.heard:]
            if os.environ.get("MORAVEL_KEEP_READER_RECORD"):
                with open(os.environ["MORAVEL_KEEP_READER_RECORD"], "w", encoding="utf-8") as f:
                    f.write(self.record())
            print(self.trace())
            raise AssertionError(f"Orca did not say {parts} ({what}); it said: {said}") from None

    def trace(self, lines=150):
        """The end of Orca's record, cut to the events it queued and handled,
        its window decisions and its speech: what tells why it said nothing."""
        kept = [line for line in self.record().splitlines() if TRACE.search(line)]
        return "--- Orca's record, the last events:\n" + "\n".join(kept[-lines:])


def scenario_test_by_keyboard_under_orca(session):
    orca = Orca(session)
    moravel = start(session, tmTest="60", tmDelay="100")

    orca.said_in_order("the chooser and its prompt", "Moravel", "请选择:")
    moravel.keys("space")  # the chooser opens with the focus on 测试
    orca.said_in_order("entry box 1 with its target", "输入 1", f"目标 {FIRST_ROW[0]}")

    # Keypad keys with NumLock on reach the program, not Orca's review keys.
    moravel.type_on_keypad("1\n")  # wrong: the target is 49
    orca.said_in_order("the flag, then box 2 with its target", "输入错误", "输入 2", f"目标 {FIRST_ROW[1]}")
    for n, target in enumerate(FIRST_ROW[1:4], start=3):
        moravel.type_on_keypad(target + "\n")
        orca.said_in_order(f"box {n}", f"输入 {n}", f"目标 {FIRST_ROW[n - 1]}")
    moravel.type_on_keypad(FIRST_ROW[4] + "\n")
    orca.said_in_order("a new row", "输入 1", f"新的一行。目标 {SECOND_ROW[0]}")

    # Where am I (keypad Enter with NumLock off in Orca's desktop layout):
    # the box, its target and the figures, without leaving the box.
    moravel.keys("Num_Lock")
    wait_for("NumLock off", lambda: not session.num_lock_is_on(), timeout=5)
    moravel.keys("KP_Enter")
    orca.said_in_order("the figures on request", "输入 1", f"目标 {SECOND_ROW[0]}", "剩余时间:", "击键速度:",
                       "正确率:80%", "击键数:8")
    session.switch_num_lock_on()
    assert moravel.entries() == [""] * 5, moravel.entries()

    said = orca.said_in_order("the result window", "测试结果", "速度:", "正确率: 80%", "时间: 60秒",
                              "正确率太差!", timeout=90)
    print(f"the result window: {said}")


scenario_test_by_keyboard_under_orca.session = {"window_manager": True}


def stand_in_opener(session):
    """A folder with an xdg-open (also named by BROWSER) that writes down the
    URL it is given, one line each, and the file it writes to."""
    folder = os.path.join(session.folder, "opener")
    os.makedirs(folder)
    record = os.path.join(session.folder, "opened")
    opener = os.path.join(folder, "xdg-open")
    with open(opener, "w") as f:
        f.write('#!/bin/sh\nprintf \'%%s\\n\' "$1" >> %s\n' % record)
    os.chmod(opener, stat.S_IRWXU)
    return {"PATH": folder + os.pathsep + os.environ["PATH"], "BROWSER": opener}, record


def opened(record):
    try:
        with open(record, encoding="utf-8") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def scenario_links_by_keyboard_under_orca(session):
    orca = Orca(session)
    env, record = stand_in_opener(session)
    moravel = start(session, env=env, tmTest="60")
    orca.said_in_order("the chooser", "Moravel", "请选择:")
    # Each link spoken as its text (its name on the bus) and its role.
    mail, web = (moravel.find("link", pattern=prefix + ".*").name for prefix in ("Email: ", "网址: "))
    moravel.keys("Tab")
    print(orca.said_in_order("the mail link", f"{mail} link"))
    moravel.keys("Return")
    wait_for("the mail link opened", lambda: len(opened(record)) == 1, timeout=5)
    address = mail.split(": ", 1)[1]
    assert opened(record)[0].startswith(f"mailto:{address}?subject="), opened(record)
    moravel.keys("Tab")
    print(orca.said_in_order("the web link", f"{web} link"))
    moravel.keys("space")
    wait_for("the web link opened", lambda: len(opened(record)) == 2, timeout=5)
    assert opened(record)[1] == web.split(": ", 1)[1].rstrip("/") + "/", opened(record)
    assert moravel.find("dialog", "Moravel") is not None, "the chooser closed"

    moravel.keys("Tab", "space")  # back on 测试, which starts a test
    orca.said_in_order("entry box 1", "输入 1")
    # By keyboard, as the person would: after a mouse click Orca looks for
    # the active window only when it handles the click, and when the box is
    # up by then it takes the box silently and says only its button.
    moravel.keys(*["Tab"] * 5)  # past the other four buttons to 关于
    orca.said_in_order("the About button", "关于 push button")
    wait_for("the focus on 关于", lambda: moravel.is_focused(moravel.find("push button", "关于")), timeout=5)
    moravel.keys("space")
    orca.said_in_order("the About box", "关于 dialog", "确定")
    moravel.keys("Tab")
    print(orca.said_in_order("the About box's mail link", f"{mail} link"))
    moravel.type_on_keypad("\n")
    wait_for("the About box's mail link opened", lambda: len(opened(record)) == 3, timeout=5)
    assert opened(record)[2] == opened(record)[0], opened(record)
    assert moravel.find("dialog", "关于") is not None, "Enter on the link closed the About box"
    moravel.keys("Tab")
    print(orca.said_in_order("the About box's web link", f"{web} link"))
    moravel.keys("Tab", "Return")  # on 确定, Enter closes the box
    gone(moravel, "dialog", "关于")
    assert len(opened(record)) == 3, opened(record)


scenario_links_by_keyboard_under_orca.session = {"window_manager": True}


def scenario_target_box_by_shift_tab_under_orca(session):
    orca = Orca(session)
    moravel = start(session, tmTest="60")
    orca.said_in_order("the chooser", "Moravel", "请选择:")
    moravel.keys("space")
    orca.said_in_order("entry box 1", "输入 1", f"目标 {FIRST_ROW[0]}")
    # Backwards from box 1: the other entry boxes (their order runs from
    # the last), then the target boxes.
    for n in range(2, 6):
        moravel.keys("shift+Tab")
        orca.said_in_order(f"entry box {n}", f"输入 {n}")
    moravel.keys("shift+Tab")
    wait_for("the focus in target box 2", lambda: moravel.is_focused(moravel.box("目标 2")), timeout=5)
    said = orca.said_in_order("target box 2", FIRST_ROW[1], "目标 2 read only text")
    print(f"target box 2: {said}")
    assert moravel.entries() == [""] * 5, moravel.entries()


scenario_target_box_by_shift_tab_under_orca.session = {"window_manager": True}

SCENARIOS = {name[len("scenario_"):]: f for name, f in globals().items() if name.startswith("scenario_")}

if __name__ == "__main__":
    main(SCENARIOS, __file__, limit=200)
