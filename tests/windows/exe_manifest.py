#!/usr/bin/env python3
"""moravel.exe's manifest and version information, read from the file and
held to the rules Microsoft documents for them, not to what Wine accepts
(Wine starts a program whose manifest Windows' side-by-side loader refuses
with "the application's side-by-side configuration is incorrect"):
  - one manifest, resource 1 (the one the loader reads for an exe),
    well-formed XML whose every element stands in the namespace the schema
    gives it (asm.v1, asm.v3, compatibility.v1, the 2005 and 2016
    windowsSettings);
  - every assemblyIdentity's version in four parts, major.minor.build.
    revision, each 0-65535;
  - every supportedOS the identifier of Windows 10 and 11 (nothing older
    runs the program);
  - dpiAware and dpiAwareness only values from the documented sets;
  - the version information: VS_FIXEDFILEINFO's signature, and its file and
    product versions written out, four parts, as the string tables'
    FileVersion and ProductVersion, in every language it has.

Usage: exe_manifest.py moravel.exe
"""

import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "pysupport"))

from moravel_testing import pe  # noqa: E402

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V2 = "urn:schemas-microsoft-com:asm.v2"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
SETTINGS_2005 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SETTINGS_2016 = "http://schemas.microsoft.com/SMI/2016/WindowsSettings"

# Where each element of an application manifest may stand.
NAMESPACES = {
    "assembly": {ASM_V1},
    "assemblyIdentity": {ASM_V1},
    "description": {ASM_V1},
    "noInherit": {ASM_V1},
    "file": {ASM_V1},
    "dependency": {ASM_V1},
    "dependentAssembly": {ASM_V1},
    "compatibility": {COMPATIBILITY},
    "application": {ASM_V3, COMPATIBILITY},
    "supportedOS": {COMPATIBILITY},
    "maxversiontested": {COMPATIBILITY},
    "windowsSettings": {ASM_V3},
    "dpiAware": {SETTINGS_2005},
    "dpiAwareness": {SETTINGS_2016},
    "trustInfo": {ASM_V2, ASM_V3},
    "security": {ASM_V2, ASM_V3},
    "requestedPrivileges": {ASM_V2, ASM_V3},
    "requestedExecutionLevel": {ASM_V2, ASM_V3},
}
WINDOWS_10 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"
DPI_AWARE = {"true", "false", "true/pm", "per monitor"}
DPI_AWARENESS = {"unaware", "system", "permonitor", "permonitorv2"}
FIXED_SIGNATURE = 0xFEEF04BD


def manifest_failures(text):
    failures = []
    try:
        root = ElementTree.fromstring(text)
    except ElementTree.ParseError as error:
        return [f"the manifest is no well-formed XML: {error}"]
    if root.tag != f"{{{ASM_V1}}}assembly" or root.get("manifestVersion") != "1.0":
        failures.append(f"the root is {root.tag} (manifestVersion {root.get('manifestVersion')}), "
                        f"not asm.v1's assembly of manifestVersion 1.0")
    for element in root.iter():
        space, _, name = element.tag[1:].partition("}") if element.tag.startswith("{") else ("", "", element.tag)
        if name not in NAMESPACES:
            failures.append(f"{name} ({space}): an element this check does not know; add it with the namespace "
                            f"Microsoft's manifest schema gives it")
        elif space not in NAMESPACES[name]:
            failures.append(f"{name} stands in the namespace {space!r}, not in {sorted(NAMESPACES[name])}")
        if name == "assemblyIdentity":
            version = element.get("version", "")
            parts = version.split(".")
            if len(parts) != 4 or not all(re.fullmatch(r"[0-9]{1,5}", p) and int(p) <= 65535 for p in parts):
                failures.append(f"assemblyIdentity {element.get('name')}: version {version!r} is not "
                                f"major.minor.build.revision, each 0-65535")
        elif name == "supportedOS":
            if element.get("Id", "").lower() != WINDOWS_10:
                failures.append(f"supportedOS {element.get('Id')} is not Windows 10 and 11's {WINDOWS_10}")
        elif name == "dpiAware":
            if (element.text or "").strip().lower() not in DPI_AWARE:
                failures.append(f"dpiAware {element.text!r} is none of {sorted(DPI_AWARE)}")
        elif name == "dpiAwareness":
            values = [v.strip().lower() for v in (element.text or "").split(",")]
            if not values or any(v not in DPI_AWARENESS for v in values):
                failures.append(f"dpiAwareness {element.text!r} holds a value outside {sorted(DPI_AWARENESS)}")
    if not any(e.tag == f"{{{COMPATIBILITY}}}supportedOS" for e in root.iter()):
        failures.append("the manifest names no supported Windows")
    return failures


def dotted(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def version_failures(data):
    failures = []
    key, fixed, children = pe.version_tree(data)
    if key != "VS_VERSION_INFO" or len(fixed) != 52:
        return [f"the version resource opens with {key!r} and {len(fixed)} bytes of fixed information"]
    signature, _, file_ms, file_ls, product_ms, product_ls = pe.struct.unpack_from("<6I", fixed)
    if signature != FIXED_SIGNATURE:
        failures.append(f"VS_FIXEDFILEINFO's signature is {signature:#x}")
    expected = {"FileVersion": dotted(file_ms, file_ls), "ProductVersion": dotted(product_ms, product_ls)}
    tables = [table for name, _, tables in children if name == "StringFileInfo" for table in tables]
    if not tables:
        failures.append("the version resource has no string table")
    for language, _, strings in tables:
        values = {name: value for name, value, _ in strings}
        for name, version in expected.items():
            if values.get(name) != version:
                failures.append(f"string table {language}: {name} {values.get(name)!r}, the fixed one {version}")
    print(f"fixed file version {expected['FileVersion']}, product version {expected['ProductVersion']}")
    return failures


def main():
    image = pe.Image(sys.argv[1])
    resources = image.resources()
    manifests = [(name, data) for kind, name, _, data in resources if kind == pe.RT_MANIFEST]
    versions = [data for kind, _, _, data in resources if kind == pe.RT_VERSION]
    failures = []
    if [name for name, _ in manifests] != [1]:
        failures.append(f"manifest resources {[name for name, _ in manifests]}: an exe's loader reads resource 1")
    for _, data in manifests:
        found = manifest_failures(data)
        if found:
            print(data.decode("utf-8", errors="replace"))
        failures += found
    if len(versions) != 1:
        failures.append(f"{len(versions)} version resources")
    for data in versions:
        failures += version_failures(data)
    for failure in failures:
        print("FAIL:", failure)
    if failures:
        return 1
    print("the manifest and the version information keep Windows' rules")
    return 0


if __name__ == "__main__":
    sys.exit(main())
