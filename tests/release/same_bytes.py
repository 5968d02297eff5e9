#!/usr/bin/python3
"""same_bytes.py A B: whether two builds of an artefact are the same bytes, and where not.

A .deb is opened as the ar archive it is, its control and data members as the tar archives
they are; a .zip as a zip; a .gz member as gzip. Each line printed names a file inside that
differs, as a path through the archives ("data.tar.gz/./usr/games/swarm-toy"), and how: a
header field with both values, or the first byte at which the contents part; the first 20
of them, and how many more. Exits 0 when
the two are identical, 1 when not, 2 when one cannot be read.
"""
import gzip
import io
import sys
import tarfile
import zipfile


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def ar_members(data):
    if not data.startswith(b"!<arch>\n"):
        raise ValueError("not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        name = header[0:16].decode().rstrip().rstrip("/")
        fields = {"date": header[16:28].strip(), "owner": header[28:34].strip(),
                  "group": header[34:40].strip(), "mode": header[40:48].strip()}
        size = int(header[48:58])
        members.append((name, fields, data[at + 60:at + 60 + size]))
        at += 60 + size + (size & 1)
    return members


def tar_members(data):
    members = []
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        for info in tar:
            fields = {"mode": oct(info.mode), "owner": (info.uid, info.uname),
                      "group": (info.gid, info.gname), "date": info.mtime,
                      "type": info.type, "link": info.linkname}
            content = tar.extractfile(info).read() if info.isfile() else b""
            members.append((info.name, fields, content))
    return members


def zip_members(data):
    members = []
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for info in archive.infolist():
            fields = {"date": info.date_time, "mode": oct(info.external_attr >> 16),
                      "attributes": info.external_attr & 0xFFFF, "system": info.create_system,
                      "extra": info.extra, "compression": info.compress_type,
                      "comment": info.comment}
            members.append((info.filename, fields, archive.read(info)))
    return members


def members_of(name, data):
    if name.endswith(".deb") or data.startswith(b"!<arch>\n"):
        return ar_members(data)
    if data.startswith(b"PK\x03\x04"):
        return zip_members(data)
    if ".tar" in name:
        return tar_members(data)
    if name.endswith(".gz"):
        # The header's time and name (gzip -n leaves both out), then what it holds.
        return [("(gzip header)", {"header": data[3:10]}, b""),
                (name[:-3].rsplit("/", 1)[-1], {}, gzip.decompress(data))]
    return None


def compare(path, name, a, b, said):
    if a == b:
        return
    inside_a, inside_b = members_of(name, a), members_of(name, b)
    if inside_a is None or inside_b is None:
        at = first_difference(a, b)
        said.append(f"{path}: its content, from byte {at} ({len(a)} and {len(b)} bytes)")
        return
    names_a = [m[0] for m in inside_a]
    names_b = [m[0] for m in inside_b]
    if names_a != names_b:
        if sorted(names_a) == sorted(names_b):
            said.append(f"{path}: the same files in another order")
        for missing in sorted(set(names_a) ^ set(names_b)):
            said.append(f"{path}/{missing}: in one build only")
    before = len(said)
    others = {m[0]: m for m in inside_b}
    for member, fields, content in inside_a:
        if member not in others:
            continue
        _, other_fields, other_content = others[member]
        for key in fields:
            if fields[key] != other_fields.get(key):
                said.append(f"{path}/{member}: its {key}, {fields[key]!r} and {other_fields.get(key)!r}")
        compare(f"{path}/{member}", member, content, other_content, said)
    if len(said) == before and names_a == names_b:
        at = first_difference(a, b)
        said.append(f"{path}: the same files, packed differently (from byte {at})")


def main(first, second):
    try:
        with open(first, "rb") as f:
            a = f.read()
        with open(second, "rb") as f:
            b = f.read()
    except OSError as error:
        print(f"same_bytes: {error}", file=sys.stderr)
        return 2
    said = []
    compare(first.rsplit("/", 1)[-1], first, a, b, said)
    for line in said[:20]:
        print(f"differs: {line}")
    if len(said) > 20:
        print(f"differs: ... and {len(said) - 20} more")
    return 1 if said else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: same_bytes.py A B")
    sys.exit(main(sys.argv[1], sys.argv[2]))
