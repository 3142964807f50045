#!/usr/bin/env python3
"""Writes the package tree that the payload round-trip test packs and
unpacks: empty folders, a zero-size file, names without a dot, a file larger
than the 16 KiB write piece, every byte value."""
import os, shutil, sys

root = sys.argv[1]
shutil.rmtree(root, ignore_errors=True)
def put(rel, data):
    p = os.path.join(root, *rel.split('/'))
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, 'wb') as f:
        f.write(data)
put('PackageFiles/SetupScript.xml', b'\xef\xbb\xbf<?xml version="1.0" encoding="utf-8"?>\n'
    b'<Config><SetupInfo><ProductCode>{R0UNDTR1P}</ProductCode><ProductName>RT</ProductName>'
    b'<Publisher>P</Publisher><Version>1.0.0.1</Version><InstallDir>$(pf)\\RT</InstallDir></SetupInfo>'
    b'<Action name="Insall"/></Config>\n')
put('readme.txt', b'root file\r\n')
put('PackageFiles/bin/LICENSE', b'no dot in this name')
put('PackageFiles/bin/empty.dat', b'')
put('PackageFiles/bin/bytes.bin', bytes(range(256)) * 3)
put('PackageFiles/bin/large.bin', bytes((i * 7 + 3) % 251 for i in range(100000)))
put('PackageFiles/deep/a/b/c/file.txt', b'deep')
os.makedirs(os.path.join(root, 'PackageFiles', 'Reg'), exist_ok=True)
os.makedirs(os.path.join(root, 'Empty', 'Inner'), exist_ok=True)
