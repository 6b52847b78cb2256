"""Checks the song clock of a run whose sound server went away, from the
demo's frame log and a recording of the server that came back.
Usage: clock_check.py FRAMES LOST_MS [BACK_MS RAW TIMES]
FRAMES: a line a frame, "<wall clock ms> <song ms>"; LOST_MS: when the server
was stopped; BACK_MS, RAW, TIMES: when it came back, and what was recorded
from it (16-bit stereo) with record.py's read times. Prints one line a
check, "ok ..." or "FAIL ...", and a summary line "figures ..."."""
import sys

frames_path, lost = sys.argv[1], float(sys.argv[2])
back = float(sys.argv[3]) if len(sys.argv) > 3 else None
frames = [tuple(map(float, line.split())) for line in open(frames_path) if len(line.split()) == 2]
frames = [(wall, song) for wall, song in frames if song > 0]
failed = 0


def check(ok, text):
    global failed
    print(('ok   ' if ok else 'FAIL ') + text)
    failed += not ok


check(len(frames) > 100, '%d frames with the song playing' % len(frames))
end = frames[-1][0]
check(frames[0][0] < lost - 2000 and end > lost + 4000, 'the frame log spans the loss')
# The picture never stops: a frame at least every second, however busy the
# machine (frames of 480 ms were seen beside a compiler).
gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
check(max(gaps) < 1000, 'the picture goes on: longest frame %.0f ms' % max(gaps))
# The clock never steps back, never jumps ahead of the wall clock, and never
# stands still: over every 2 s it moves 1.7 to 2.3 s. (Beside a compiler the
# sound device's callbacks came up to 100 ms late with the server in place,
# holding the clock at the end of what it had been given.)
steps = [(b[1] - a[1]) - (b[0] - a[0]) for a, b in zip(frames, frames[1:])]
back_steps = sum(1 for a, b in zip(frames, frames[1:]) if b[1] < a[1])
check(back_steps == 0, 'the song time never goes back (%d times)' % back_steps)
check(max(steps) < 100, 'no jump: a frame adds at most %.0f ms more song than wall time' % max(steps))


def song_at(t):
    """The song time of the last frame before wall time t."""
    return max((song for wall, song in frames if wall <= t), default=None)


worst = (1.0, 0.0)
for wall, song in frames:
    if wall + 2000 > end:
        break
    rate = (song_at(wall + 2000) - song) / 2000.0
    if abs(rate - 1) > abs(worst[0] - 1):
        worst = (rate, wall - lost)
check(abs(worst[0] - 1) < 0.15, 'the clock keeps to the wall clock over every 2 s: worst %.3f at %+.0f ms from the loss'
      % worst)
# Across the loss: from a second before it to three seconds after.
across = song_at(lost + 3000) - song_at(lost - 1000) - 4000
check(abs(across) < 150, 'from 1 s before the loss to 3 s after, the song moves %+.0f ms from the wall clock' % across)
figures = 'longest frame %.0f ms, worst rate over 2 s %.3f, across the loss %+.0f ms' % (max(gaps), worst[0], across)

if back is not None:
    raw_path, times_path = sys.argv[4], sys.argv[5]
    data = open(raw_path, 'rb').read()
    reads = [tuple(map(float, line.split())) for line in open(times_path)]
    first = next((i // 4 for i in range(0, len(data) - 3, 4) if data[i:i + 4] != b'\0\0\0\0'), None)
    heard = None
    if first is not None:
        # The read that brought the first sound in: when it came out.
        heard = next(t for t, n in reads if n > first) - back
    check(heard is not None and heard < 2000,
          'the returned server plays the song %s ms after it came back' % ('no sound' if heard is None else '%.0f' % heard))
    sound = sum(1 for i in range(0, len(data) - 3, 4) if data[i:i + 4] != b'\0\0\0\0')
    check(sound > 44100, '%.1f s of sound from it' % (sound / 44100))
    figures += ', sound back %s ms after the server' % ('never' if heard is None else '%.0f' % heard)
print('figures ' + figures)
sys.exit(1 if failed else 0)
