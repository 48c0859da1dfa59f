"""What a Windows loader reads from an exe, read from the file itself (the
PE format as Microsoft documents it), so that the checks do not depend on
what Wine forgives: the resources (the manifest, the version information)
and the imports.
"""

import struct

RT_VERSION = 16
RT_MANIFEST = 24


class Image:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:2] != b"MZ":
            raise ValueError(f"{path}: no MZ header")
        pe = struct.unpack_from("<I", self.data, 0x3C)[0]
        if self.data[pe:pe + 4] != b"PE\0\0":
            raise ValueError(f"{path}: no PE signature")
        sections, optional_size = struct.unpack_from("<H12xH", self.data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", self.data, optional)[0]
        # PE32+ (64-bit) and PE32 keep their directories at different offsets.
        directories = optional + (112 if magic == 0x20B else 96)
        count = struct.unpack_from("<I", self.data, directories - 4)[0]
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(count)]
        self.is_64 = magic == 0x20B
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            virtual_size, address, raw_size, raw = struct.unpack_from("<IIII", self.data, table + 40 * i + 8)
            self.sections.append((address, max(virtual_size, raw_size), raw))

    def offset(self, rva):
        for address, size, raw in self.sections:
            if address <= rva < address + size:
                return raw + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def directory(self, index):
        return self.directories[index] if index < len(self.directories) else (0, 0)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    # Resources: a tree of type, name and language, each level a directory
    # of entries named by number or by a UTF-16 string.
    def resources(self):
        """[(type, name, language, bytes)]."""
        rva, size = self.directory(2)
        if not rva:
            return []
        base = self.offset(rva)
        found = []

        def entries(at):
            named, numbered = struct.unpack_from("<HH", self.data, base + at + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, base + at + 16 + 8 * i)
                if name & 0x80000000:
                    length = struct.unpack_from("<H", self.data, base + (name & 0x7FFFFFFF))[0]
                    start = base + (name & 0x7FFFFFFF) + 2
                    name = self.data[start:start + 2 * length].decode("utf-16-le")
                yield name, target

        for kind, types in entries(0):
            for name, names in entries(types & 0x7FFFFFFF):
                for language, leaf in entries(names & 0x7FFFFFFF):
                    data_rva, data_size = struct.unpack_from("<II", self.data, base + leaf)
                    start = self.offset(data_rva)
                    found.append((kind, name, language, self.data[start:start + data_size]))
        return found

    # Imports: per DLL, the functions taken by name (or by ordinal), from the
    # import directory and the delay-load one.
    def imports(self):
        """{dll name in lower case: set of function names (ordinals as '#n')}."""
        found = {}
        thunk_size, ordinal_flag = (8, 1 << 63) if self.is_64 else (4, 1 << 31)

        def functions(rva):
            at = self.offset(rva)
            while True:
                thunk = int.from_bytes(self.data[at:at + thunk_size], "little")
                if not thunk:
                    return
                yield f"#{thunk & 0xFFFF}" if thunk & ordinal_flag else self.c_string((thunk & 0x7FFFFFFF) + 2)
                at += thunk_size

        rva, _ = self.directory(1)
        at = self.offset(rva) if rva else None
        while at is not None:
            lookup, _, _, name, first_thunk = struct.unpack_from("<IIIII", self.data, at)
            if not name:
                break
            found.setdefault(self.c_string(name).lower(), set()).update(functions(lookup or first_thunk))
            at += 20
        rva, _ = self.directory(13)
        at = self.offset(rva) if rva else None
        while at is not None:
            _, name, _, _, names = struct.unpack_from("<IIIII", self.data, at)
            if not name:
                break
            found.setdefault(self.c_string(name).lower(), set()).update(functions(names))
            at += 32
        return found


def version_tree(data, at=0):
    """One node of a version resource (VS_VERSIONINFO, StringFileInfo,
    StringTable, String, VarFileInfo, Var): (key, value, children), the value
    as text for a text node (type 1), else as bytes."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    value_at = (key_end + 2 + 3) & ~3
    if kind == 1:
        # Counted in characters, the closing NUL included (most compilers).
        text = data[value_at:value_at + 2 * value_length].decode("utf-16-le")
        value, value_end = text.split("\0", 1)[0], value_at + 2 * value_length
    else:
        value, value_end = data[value_at:value_at + value_length], value_at + value_length
    children = []
    child = (value_end + 3) & ~3
    while child < end:
        child_length = struct.unpack_from("<H", data, child)[0]
        if not child_length:
            raise ValueError(f"a version node of length 0 at {child}")
        children.append(version_tree(data, child))
        child = (child + child_length + 3) & ~3
    return key, value, children
