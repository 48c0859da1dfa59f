"""The options as the program declares them (src/core/settings.json): the
key, the values' names and the defaults a first use writes; and the options
file that holds them on Linux."""

import json
import os

from . import PROJECT

with open(os.path.join(PROJECT, "src", "core", "settings.json"), encoding="utf-8") as _f:
    _SETTINGS = json.load(_f)

OPTIONS_KEY = _SETTINGS["key"]  # below HKEY_CURRENT_USER
REGISTRY_KEY = "HKEY_CURRENT_USER\\" + OPTIONS_KEY
SHORT_REGISTRY_KEY = "HKCU\\" + OPTIONS_KEY  # as reg.exe takes it
# In the order a first use writes them (isFirstUse last).
DEFAULT_OPTIONS = {value["name"]: value["default"] for value in _SETTINGS["values"]}


def stored(**changed):
    """The options as a person's account holds them after a first use, with
    some changed."""
    unknown = set(changed) - set(DEFAULT_OPTIONS)
    assert not unknown, f"no such options: {unknown}"
    return dict(DEFAULT_OPTIONS, **changed)


def options_path(config_home):
    """The options file below a configuration folder: Software\\A\\B is A/B.reg."""
    parts = OPTIONS_KEY.split("\\")[1:]
    return os.path.join(config_home, *parts[:-1], parts[-1] + ".reg")


def options_text(**values):
    """An options file's text as the program itself would leave it."""
    lines = ["Windows Registry Editor Version 5.00", "", f"[{REGISTRY_KEY}]"]
    lines += [f'"{name}"="{value}"' for name, value in values.items()]
    return "\n".join(lines) + "\n"


def write_options(config_home, **values):
    """Writes an options file as the program itself would leave it."""
    path = options_path(config_home)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(options_text(**values))
