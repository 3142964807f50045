#!/usr/bin/env python3
"""Damages the package payload inside an installer (its trailer, the last
copy of the trailer text in the file: the resource section comes last), so
the package reader must refuse it: damage_payload.py EXE"""
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = data.rfind(b'This is a file list .')
if at < 0:
    sys.exit('no payload trailer in ' + sys.argv[1])
data[at:at + 4] = b'Thus'
open(sys.argv[1], 'wb').write(data)
