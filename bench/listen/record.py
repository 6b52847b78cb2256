"""Writes what parec sends on standard input to RAW and, after every read,
a line "<wall clock ms since the epoch> <frames so far>" to TIMES.
Usage: parec --raw ... | python3 record.py RAW TIMES"""
import os
import sys
import time

FRAME = 4  # 16-bit stereo

with open(sys.argv[1], 'wb') as raw, open(sys.argv[2], 'w') as times:
    total = 0
    while True:
        data = os.read(0, 1 << 16)
        if not data:
            break
        now = time.time() * 1000
        raw.write(data)
        total += len(data)
        times.write('%.3f %d\n' % (now, total // FRAME))
