"""The windows' client sizes and their controls' places, read from the Qt
Designer files (forms/*.ui): moving a control in Designer moves it for the
tests too. A place is (x, y, width, height) in the window's client area at
96 DPI, its parents' offsets added."""

import functools
import os
import xml.etree.ElementTree as ElementTree

from . import PROJECT

# The windows by the names the tests give them, and their forms.
FORMS = {"chooser": "decisionForm", "main": "mainForm", "options": "otForm", "time": "timeForm",
         "result": "resultForm", "about": "About"}


def _geometry(widget):
    rect = widget.find("property[@name='geometry']/rect")
    if rect is None:
        return None
    return tuple(int(rect.find(field).text) for field in ("x", "y", "width", "height"))


def _children(element):
    """The widgets directly inside a widget, also through its layouts."""
    for child in element:
        if child.tag == "widget":
            yield child
        elif child.tag in ("layout", "item"):
            yield from _children(child)


@functools.lru_cache(maxsize=None)
def _form(window):
    path = os.path.join(PROJECT, "forms", FORMS[window] + ".ui")
    top = ElementTree.parse(path).getroot().find("widget")
    places = {}

    def walk(widget, x, y):
        for child in _children(widget):
            gx, gy, width, height = _geometry(child) or (0, 0, 0, 0)
            places[child.get("name")] = (x + gx, y + gy, width, height)
            walk(child, x + gx, y + gy)

    walk(top, 0, 0)
    return _geometry(top)[2:], places


def size(window, scale=1):
    """The window's client size, times the scale."""
    width, height = _form(window)[0]
    return round(width * scale), round(height * scale)


def rect(window, control):
    """The control's place in the window's client area."""
    places = _form(window)[1]
    assert control in places, f"{FORMS[window]}.ui has no control {control!r}"
    return places[control]


def union(*rects):
    """The smallest place that holds every one of rects."""
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    return left, top, right - left, bottom - top


def sized(control_rect, width, height):
    """A text's place whose size the form leaves to the text (0 by 0, sized
    when shown): its origin, with the size of the part a test looks at."""
    return control_rect[0], control_rect[1], width, height


# The main window's controls by what the tests call them.
MAIN_BUTTONS = {"练习": "bbtnExercise", "测试": "bbtnTest", "选项": "bbtnOT", "关于": "bbtnAbout", "退出": "bbtnExit"}
STATUS = {"剩余时间": "stTime", "击键速度": "stSpeed", "正确率": "stCorrRate", "击键数": "stWordNum", "系统时间": "stSysTime"}


def main_buttons():
    return {name: rect("main", control) for name, control in MAIN_BUTTONS.items()}


def targets():
    return [rect("main", f"edtRONum{n}") for n in range(1, 6)]


def entries():
    return [rect("main", f"edtNum{n}") for n in range(1, 6)]


def status_texts():
    return {name: rect("main", control) for name, control in STATUS.items()}
