"""One row of the listening benchmark from a recording and a frame log.
Usage: report.py RAW TIMES FRAMES RATE LABEL [TRACK TRACK2]
RAW: 16-bit stereo recorded from the sink; TIMES: record.py's read times;
FRAMES: a line a frame, "<wall clock ms> <song ms or ->"; TRACK and TRACK2:
the capture tool's sound track of the demo at two frame rates (match.mjs).
Prints a table row: label, seconds of sound, dropouts (count, ms in all,
longest), frames a second (median of each whole second), the song time of
the first sound, and the song clock minus the song heard (median, 5th and
95th percentile, ms) with the number of stretches it was measured on.

The song heard is found in the track itself: every 2 s of sound, 0.75 s of
the recording is matched against the track near where the clock says it
should be, and placed at the wall time the monitor delivered it. A dropout
loses its stretch and a late stretch is late: each reads as what it is."""
import bisect
import os
import re
import subprocess
import sys

raw_path, times_path, frames_path, rate, label = sys.argv[1:6]
tracks = sys.argv[6:8]
rate = int(rate)
GAP = rate * 2 // 1000  # frames: a dropout is at least 2 ms of digital silence

data = open(raw_path, 'rb').read()
data = data[:len(data) // 4 * 4]
first = re.search(rb'[^\x00]', data)
if not first:
    print('| %s | no sound recorded | | | | |' % label)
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
counted = [n for _, n in reads]
lead = [t - n * 1000.0 / rate for t, n in reads]
WINDOW = 1500.0  # ms either side


def origin(t):
    lo, hi = bisect.bisect_left(arrival, t - WINDOW), bisect.bisect_right(arrival, t + WINDOW)
    return min(lead[lo:hi]) if hi > lo else None


def wall_ms(frame):
    """The wall clock (ms) at which the monitor delivered a recorded frame."""
    i = min(bisect.bisect_left(counted, frame), len(reads) - 1)
    o = origin(reads[i][0])
    return None if o is None else o + frame * 1000.0 / rate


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

WINDOW_FRAMES = rate * 3 // 4
STEP = rate * 2
SPAN = rate // 2  # frames either side of where the clock says


def clock_at(t):
    """The song clock (ms) at wall clock t, from the nearest frame before it."""
    i = bisect.bisect_right(frame_times, t) - 1
    if i < 0 or t - frame_times[i] > 1000 or not frames[i][1]:
        return None
    return frames[i][1] + t - frame_times[i]


def match(requests):
    """match.mjs's answers for (start, from, to) requests: {start: (at, score, runner-up)}
    and the first track frame the demo's two runs differ at."""
    lines = ''.join('%d %d %d %d\n' % (a, WINDOW_FRAMES, lo, hi) for a, lo, hi in requests)
    out = subprocess.run(['node', os.path.join(os.path.dirname(__file__), 'match.mjs'), raw_path] + tracks,
                         input=lines, capture_output=True, text=True, check=True).stdout.split('\n')
    differ = int(out.pop(0).split()[1])
    found = {}
    for line in out:
        if line:
            a, at, score, runner = line.split()
            found[int(a)] = (int(at), float(score), float(runner))
    return found, differ


frame_times = [t for t, _ in frames]
first_heard = clock = '-'
if len(tracks) == 2:
    requests = [(first, 0, 3 * rate)]  # the first sound, in the song's first 3 s
    for a in range(first + STEP, last - WINDOW_FRAMES, STEP):
        if any(s < a + WINDOW_FRAMES and a < s + n for s, n in gaps):
            continue  # a dropout inside: the stretch is not all sound
        t = wall_ms(a + WINDOW_FRAMES // 2)
        song = clock_at(t) if t is not None else None
        if song is not None:
            centre = int(song * rate / 1000) - WINDOW_FRAMES // 2
            requests.append((a, centre - SPAN, centre + SPAN))
    found, differ = match(requests)
    at, score, runner = found[first]
    if at >= 0 and score > 0.5 and runner < 0.95 * score:
        first_heard = '%.1f' % (at * 1000.0 / rate)
    heard = []  # (wall ms, song ms heard), at the middle of each stretch
    for a, lo, hi in requests[1:]:
        at, score, runner = found[a]
        # Only where the track is the demo's own song (before a jump it took
        # at a frame of its own), and only clear matches.
        if 0 <= at and hi + WINDOW_FRAMES <= differ and score > 0.5 and runner < 0.95 * score:
            heard.append((wall_ms(a + WINDOW_FRAMES // 2), (at + WINDOW_FRAMES // 2) * 1000.0 / rate))
    errors = []
    for t, song in frames:
        i = bisect.bisect_left(heard, (t,))
        near = [h for h in heard[max(0, i - 1):i + 1] if abs(h[0] - t) <= STEP * 1000.0 / rate]
        if song and near:
            ht, hs = min(near, key=lambda h: abs(h[0] - t))
            errors.append(song - (hs + t - ht))
    if errors:
        clock = '%.1f (%.1f .. %.1f), %d of %d' % (percentile(errors, 0.5), percentile(errors, 0.05),
                                                  percentile(errors, 0.95), len(heard), len(requests) - 1)

lost = sum(n for _, n in gaps) * 1000.0 / rate
longest = max((n for _, n in gaps), default=0) * 1000.0 / rate
print('| %s | %.1f | %d (%.1f ms, longest %.1f) | %s | %s | %s |' %
      (label, (last - first) / rate, len(gaps), lost, longest, fps, first_heard, clock))
for s, n in gaps:
    print('  dropout at %.3f s of sound: %.1f ms' % ((s - first) / rate, n * 1000.0 / rate), file=sys.stderr)
