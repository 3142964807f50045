#!/usr/bin/env python3
"""The earlier deliverable is made of the earlier libraries alone: its file
holds the earlier namespace identifier (as narrow or wide text) and not the
newer one, and its link map names no object of the newer common library or
engine.
deliverable_check.py EXE MAP EARLIER_OBJECT_IDS_H NEWER_OBJECT_IDS_H"""
import re, sys

def namespace_id(header):
    m = re.search(r'#define\s+IPC_NAMESPACE_GUID\s+"([^"]+)"', open(header).read())
    if not m:
        sys.exit(f'{header}: no IPC_NAMESPACE_GUID')
    return m.group(1)

def holds(data, text):
    low = data.lower()
    return any(form.lower() in low for form in (text.encode('ascii'), text.encode('utf-16-le')))

exe, link_map, earlier_h, newer_h = sys.argv[1:5]
data = open(exe, 'rb').read()
earlier_id, newer_id = namespace_id(earlier_h), namespace_id(newer_h)
failures = []
if earlier_id == newer_id:
    failures.append('the two builds share one namespace identifier')
if not holds(data, earlier_id):
    failures.append(f'{exe} lacks the earlier namespace identifier {earlier_id}')
if holds(data, newer_id):
    failures.append(f'{exe} holds the newer namespace identifier {newer_id}')
# Members of the newer static libraries appear as .../libcommon.a(x.obj) or
# libsetup.a(x.obj); their objects as CMakeFiles/common.dir/...
newer = re.compile(r'(^|[/\\\s(])lib(common|setup)\.a\(|CMakeFiles/(common|setup)\.dir/')
text = open(link_map, errors='replace').read()
lines = [l.strip() for l in text.splitlines() if newer.search(l)]
if not re.search(r'libearlier_common\.a\(', text):
    failures.append(f'{link_map} names no object of the earlier library')
if lines:
    failures.append(f'{link_map} names objects of the newer libraries, e.g. {lines[0]}')
for f in failures:
    print('FAIL:', f)
if not failures:
    print(f'ok: {exe} carries {earlier_id} only and links the earlier libraries alone')
sys.exit(1 if failures else 0)
