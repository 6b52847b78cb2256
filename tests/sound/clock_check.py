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


def song_at(t):
    """The song time of the last frame before wall time t."""
    return max((song for wall, song in frames if wall <= t), default=0)


check(len(frames) > 100, '%d frames with the song playing' % len(frames))
end = frames[-1][0]
check(frames[0][0] < lost - 2000 and end > lost + 4000, 'the frame log spans the loss')
# The picture never stops: a frame at least every second, however busy the
# machine (frames of 480 ms were seen beside compilers).
gaps = [b[0] - a[0] for a, b in zip(frames, frames[1:])]
check(max(gaps) < 1000, 'the picture goes on: longest frame %.0f ms' % max(gaps))
# Never back, never ahead of the wall clock by a jump.
back_steps = sum(1 for a, b in zip(frames, frames[1:]) if b[1] < a[1])
check(back_steps == 0, 'the song time never goes back (%d times)' % back_steps)
steps = [(b[1] - a[1]) - (b[0] - a[0]) for a, b in zip(frames, frames[1:])]
check(max(steps) < 100, 'no jump: a frame adds at most %.0f ms more song than wall time' % max(steps))
# While the device is lost the clock is the wall clock's. Across the loss it
# may fall behind by what the server held back before going and a busy
# machine's late callbacks, but a device that asks for nothing for half a
# second lets the clock run free.
quiet = [(w, s) for w, s in frames if lost + 500 <= w <= (back if back else end)]
rate = (quiet[-1][1] - quiet[0][1]) / (quiet[-1][0] - quiet[0][0])
worst = 1.0
j = 0
for wall, song in quiet:
    while j < len(quiet) and quiet[j][0] < wall + 1000:
        j += 1
    if j == len(quiet):
        break
    r = (quiet[j][1] - song) / (quiet[j][0] - wall)
    worst = r if abs(r - 1) > abs(worst - 1) else worst
check(abs(rate - 1) < 0.02 and abs(worst - 1) < 0.1,
      'while lost the song time keeps to the wall clock: %.3f, worst second %.3f' % (rate, worst))
across = song_at(lost + 1000) - song_at(lost - 1000) - 2000
check(abs(across) < 500, 'from 1 s before the loss to 1 s after, the song moves %+.0f ms from the wall clock' % across)
figures = 'longest frame %.0f ms, while lost %.3f (worst second %.3f), across the loss %+.0f ms' % (
    max(gaps), rate, worst, across)

if back is not None:
    raw_path, times_path = sys.argv[4], sys.argv[5]
    data = open(raw_path, 'rb').read()
    reads = [tuple(map(float, line.split())) for line in open(times_path)]
    first = next((i // 4 for i in range(0, len(data) - 3, 4) if data[i:i + 4] != b'\0\0\0\0'), None)
    heard = listening = None
    if first is not None:
        # The read that brought the first sound in: when it came out. On a
        # busy machine the recorder itself may be late: sound in its first
        # read was there before it listened.
        heard = next(t for t, n in reads if n > first) - back
        listening = reads[0][0] - back
    ok = heard is not None and (heard < 2000 or first < 4096)
    check(ok, 'the returned server plays the song %s ms after it came back (the recorder listened from %s ms)'
          % ('no sound' if heard is None else '%.0f' % heard, '-' if listening is None else '%.0f' % listening))
    sound = sum(1 for i in range(0, len(data) - 3, 4) if data[i:i + 4] != b'\0\0\0\0')
    check(sound > 44100 * 3, '%.1f s of sound from it' % (sound / 44100))
    # Then the clock is the sound's again (it went on from where it was: no
    # step above); how it keeps to the wall clock is the server's doing.
    after = song_at(back + 4000) - song_at(back) - 4000
    figures += ', sound back %s ms after the server (recorder from %s ms), clock %+.0f ms over the 4 s after' % (
        'never' if heard is None else '%.0f' % heard, '-' if listening is None else '%.0f' % listening, after)
print('figures ' + figures)
sys.exit(1 if failed else 0)
