#!/usr/bin/python3
"""zip_folder.py FOLDER ZIP NAME EPOCH: packs FOLDER into ZIP, under a top folder NAME.

The same files give the same bytes whoever packs them, wherever, whenever and with whatever
umask (docs/release.md): the entries in the order of their names, every one dated EPOCH
(seconds since 1970, the release's: SWARM_SOURCE_DATE_EPOCH), folders 755 and files 644, or
755 where the owner may run them, and no owner, group or other extra field.
"""
import os
import sys
import time
import zipfile


def main(folder, archive, name, epoch):
    # A zip's dates are MS-DOS's, which begin in 1980 and carry no time zone.
    stamp = time.gmtime(max(int(epoch), 315532800))[:6]
    entries = []
    for parent, folders, files in os.walk(folder):
        folders.sort()
        inside = os.path.relpath(parent, folder)
        prefix = name if inside == "." else name + "/" + inside.replace(os.sep, "/")
        entries.append((prefix + "/", None))
        entries.extend((prefix + "/" + f, os.path.join(parent, f)) for f in files)
    entries.sort()
    partial = archive + ".partial"
    with zipfile.ZipFile(partial, "w") as out:
        for entry, path in entries:
            info = zipfile.ZipInfo(entry, stamp)
            info.create_system = 3  # Unix: the modes below are read
            if path is None:
                info.external_attr = (0o40755 << 16) | 0x10  # and MS-DOS's folder flag
                out.writestr(info, b"")
                continue
            runnable = os.stat(path).st_mode & 0o100
            info.external_attr = (0o100755 if runnable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as f:
                out.writestr(info, f.read(), compresslevel=9)
    os.replace(partial, archive)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: zip_folder.py FOLDER ZIP NAME EPOCH")
    main(*sys.argv[1:])
