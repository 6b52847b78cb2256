"""One row of the listening benchmark from a recording and a frame log.
Usage: report.py RAW TIMES FRAMES RATE LABEL
RAW: 16-bit stereo recorded from the sink; TIMES: record.py's read times;
FRAMES: a line a frame, "<wall clock ms> <song ms or ->".
Prints a table row: label, seconds of sound, dropouts (count, ms in all,
longest), frames a second (median of each whole second), and the song clock
minus the output's position (median, 5th and 95th percentile, ms)."""
import bisect
import os
import re
import sys

raw_path, times_path, frames_path, rate, label = sys.argv[1:6]
rate = int(rate)
GAP = rate * 2 // 1000  # frames: a dropout is at least 2 ms of digital silence

data = open(raw_path, 'rb').read()
data = data[:len(data) // 4 * 4]
first = re.search(rb'[^\x00]', data)
if not first:
    print('| %s | no sound recorded | | | |' % label)
    sys.exit(0)
first = first.start() // 4
last = (len(data.rstrip(b'\x00')) - 1) // 4

# Runs of zero frames inside the sound.
gaps = []  # (first frame, frames)
for m in re.finditer(rb'\x00{%d,}' % (4 * GAP), data):
    start, end = (m.start() + 3) // 4, m.end() // 4
    if start > first and end <= last and end - start >= GAP:
        gaps.append((start, end - start))


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(p * (len(values) - 1) + 0.5))]


# The output's clock: the frames counted so far against the wall clock when
# they arrived. A late read only makes arrival later, so the earliest
# (arrival - frames / rate) near a moment places the sink's frames then; near,
# because a virtual sink on a busy machine can fall behind the wall clock.
reads = [tuple(map(float, line.split())) for line in open(times_path)]
arrival = [t for t, _ in reads]
lead = [t - n * 1000.0 / rate for t, n in reads]
WINDOW = 1500.0  # ms either side


def origin(t):
    lo, hi = bisect.bisect_left(arrival, t - WINDOW), bisect.bisect_right(arrival, t + WINDOW)
    return min(lead[lo:hi]) if hi > lo else None


def heard_ms(t):
    """The song's position coming out of the sink at wall clock t (ms): the
    frames recorded since its first sound, less the silence of dropouts."""
    o = origin(t)
    if o is None:
        return None
    frame = (t - o) * rate / 1000.0
    gap = sum(min(n, max(0.0, frame - s)) for s, n in gaps)
    return (frame - first - gap) * 1000.0 / rate


frames = []
# A build without the frame log leaves none: its row has no frames or clock.
for line in open(frames_path) if os.path.exists(frames_path) else []:
    parts = line.split()
    if len(parts) == 2:
        frames.append((float(parts[0]), None if parts[1] == '-' else int(parts[1])))

fps = '-'
if frames:
    start = frames[0][0]
    counts = {}
    for t, _ in frames:
        counts[int((t - start) // 1000)] = counts.get(int((t - start) // 1000), 0) + 1
    whole = [counts.get(s, 0) for s in range(0, int((frames[-1][0] - start) // 1000))]
    if whole:
        fps = '%.1f' % percentile(whole, 0.5)

clock = '-'
errors = []
for t, song in frames:
    heard = heard_ms(t) if song else None
    if heard is not None and heard > 0:
        errors.append(song - heard)
if errors:
    clock = '%.1f (%.1f .. %.1f)' % (percentile(errors, 0.5), percentile(errors, 0.05), percentile(errors, 0.95))

lost = sum(n for _, n in gaps) * 1000.0 / rate
longest = max((n for _, n in gaps), default=0) * 1000.0 / rate
print('| %s | %.1f | %d (%.1f ms, longest %.1f) | %s | %s |' %
      (label, (last - first) / rate, len(gaps), lost, longest, fps, clock))
for s, n in gaps:
    print('  dropout at %.3f s of sound: %.1f ms' % ((s - first) / rate, n * 1000.0 / rate), file=sys.stderr)
