// The sound layer's core: driver choice, loading, the timeline of what was
// rendered, and the song clock read at the frame being heard.
#include <libopenmpt/libopenmpt.h>
#include <cmath>
#include <cstring>
#include "music/snd_local.h"

namespace {

// Lies outside the driver values 0 to -3, so it can stand for no override.
const int NoForce = -100;
int ChosenDriver = SND_DRIVER_DEVICE;
int ForcedDriver = NoForce;
int Driver = SND_DRIVER_DEVICE;  // the one Snd_Init settled on
int Rate = 0;
int Error = SND_ERR_NONE;
bool Initialized = false;
const SndOutput* Output = nullptr;
SndSong* Playing = nullptr;
SndRecorder Recorder = nullptr;
void* RecorderUser = nullptr;
int ScriptTime = 0, ScriptOrder = 0, ScriptRow = 0;

int Pattern(SndSong* s, int order) { return openmpt_module_get_order_pattern(s->render.module, order); }

// Finds every Zxx cell once, at load.
void IndexZxx(SndSong* s)
{
    // The index is flat: rowBase[p] is the first cell of pattern p, and a cell's parameters lie in
    // zxxParams from zxxFirst[cell] up to zxxFirst[cell + 1]. With two patterns of 64 rows rowBase
    // holds 0 and 64, and zxxFirst has 129 entries, the extra one closing the last cell.
    openmpt_module* m = s->render.module;
    int patterns = openmpt_module_get_num_patterns(m);
    int channels = openmpt_module_get_num_channels(m);
    s->zxxFirst.push_back(0);
    for (int p = 0; p < patterns; p++) {
        s->rowBase.push_back((int)s->zxxFirst.size() - 1);
        int rows = openmpt_module_get_pattern_num_rows(m, p);
        for (int r = 0; r < rows; r++) {
            for (int c = 0; c < channels; c++) {
                const char* fx = openmpt_module_format_pattern_row_channel_command(m, p, r, c,
                                                                                   OPENMPT_MODULE_COMMAND_EFFECT);
                if (fx && fx[0] == 'Z')
                    s->zxxParams.push_back(openmpt_module_get_pattern_row_channel_command(
                        m, p, r, c, OPENMPT_MODULE_COMMAND_PARAMETER));
                // The caller owns the string libopenmpt formats, so each one is released here.
                openmpt_free_string(fx);
            }
            // Pushed for every row, even one without Zxx, whose range is then empty; skipping it
            // would shift all later cells.
            s->zxxFirst.push_back((int)s->zxxParams.size());
        }
    }
}

// Under the lock: the row (order, row) begins to be heard at `frame`.
void Mark(SndSong* s, int64_t frame, int order, int row)
{
    // Pushed before the pattern is checked, so the position is known even for an order without a
    // pattern.
    s->marks.Push(SndMark{frame, order, row});
    int pattern = Pattern(s, order);
    if (pattern < 0 || pattern >= (int)s->rowBase.size()) return;
    // Row 3 of a pattern whose base is 64 is cell 67; its parameters end where cell 68 begins,
    // hence the bound on cell + 1 below.
    int cell = s->rowBase[pattern] + row;
    if (row < 0 || cell + 1 >= (int)s->zxxFirst.size()) return;
    for (int i = s->zxxFirst[cell]; i < s->zxxFirst[cell + 1]; i++)
        s->events.Push(SndEvent{frame, s->zxxParams[i]});
}

// Under the lock: the frame being heard now. Never goes back.
int64_t Heard(SndSong* s)
{
    // The clock runs on from the last published pair: clockFrame was heard at clockCounter. At
    // 48000 Hz, frame 1000 published 10 ms ago gives 1480.
    uint64_t now = Snd_Counter();
    // The counters are unsigned and the published one may lie ahead of now, so the smaller is
    // taken from the larger and the sign put back; a plain difference would wrap.
    double since = now >= s->clockCounter ? (double)(now - s->clockCounter) : -(double)(s->clockCounter - now);
    int64_t frame = s->clockFrame + (int64_t)std::floor(since * Rate / (double)Snd_CounterFrequency());
    // The clock waits at the limit until more is published, however much time passes.
    if (frame > s->clockLimit) frame = s->clockLimit;
    // A clock published a little behind leaves the old value standing, so rows and events already
    // passed stay passed.
    if (frame > s->heard) s->heard = frame;
    // Drop what has been passed: raise its Zxx, keep the mark being heard at the head.
    while (s->events.count && s->events.At(0).frame <= s->heard) {
        uint8_t parameter = s->events.At(0).parameter;
        s->events.Pop();
        // Runs with the song's lock held and after the event is popped, so each event is raised
        // once.
        if (s->callback) s->callback(s, parameter);
    }
    while (s->marks.count > 1 && s->marks.At(1).frame <= s->heard) s->marks.Pop();
    return s->heard;
}

// Under the lock: drops what is pending past the frame being heard.
void DropPending(SndSong* s)
{
    // Asked first, so that events already due are raised before the tail is cut. Lowering count
    // below removes the newest entries, while Pop takes the oldest; the mark at the head stays in
    // any case.
    int64_t heard = Heard(s);
    while (s->marks.count > 1 && s->marks.At(s->marks.count - 1).frame > heard) s->marks.count--;
    while (s->events.count && s->events.At(s->events.count - 1).frame > heard) s->events.count--;
}

// Takes the lock itself, so whoever renders with this callback must not hold it: a std::mutex
// cannot be locked twice by one thread.
void OnRow(void* song, int64_t frame, int order, int row)
{
    SndSong* s = (SndSong*)song;
    std::lock_guard<std::mutex> hold(s->lock);
    Mark(s, frame, order, row);
}

void NoMark(void*, int64_t, int, int) {}

void ReadShorts(SndRender* r, void* out, int at, int frames)
{
    // `at` counts frames, and a frame is two shorts.
    int16_t* stereo = (int16_t*)out + 2 * at;
    size_t got = openmpt_module_read_interleaved_stereo(r->module, r->rate, frames, stereo);
    // A short read is filled up with silence, so no stale samples are heard: 200 frames got of 256
    // leave 56 to clear, which is 224 bytes.
    if ((int)got < frames) std::memset(stereo + 2 * got, 0, sizeof(int16_t) * 2 * (frames - got));
}

// Renderer side: a jump asked for by Snd_SetOrder takes effect here; what was
// pending of the old position is dropped.
void ApplySeek(SndSong* s)
{
    // Reads and clears the request in one step, so a jump asked for meanwhile is not lost. Of
    // several requests the last one counts.
    int order = s->pendingOrder.exchange(-1);
    if (order < 0) return;
    // The new position starts at the frame count already reached, so the timeline runs on through
    // a jump.
    Snd_RenderAt(&s->render, s->render.rendered, order, 0);
    std::lock_guard<std::mutex> hold(s->lock);
    DropPending(s);
    // Must follow DropPending, which would otherwise cut this mark too when its frame is still to
    // be heard.
    Mark(s, s->render.rendered, order, 0);
}

void Render(SndSong* s, int16_t* stereo, int frames)
{
    ApplySeek(s);
    Snd_Render(&s->render, stereo, frames, ReadShorts, OnRow, s);
}

// Renders and throws away up to `frame`.
void Skip(SndSong* s, int64_t frame, SndRowMark mark)
{
    int16_t scratch[2 * 256];
    while (s->render.rendered < frame) {
        // The last block is cut short so that rendering stops exactly at `frame`; a frame already
        // rendered makes the loop do nothing.
        int n = frame - s->render.rendered < 256 ? (int)(frame - s->render.rendered) : 256;
        ApplySeek(s);
        Snd_Render(&s->render, scratch, n, ReadShorts, mark, s);
    }
}

bool Scripted() { return Driver == SND_DRIVER_SCRIPTED; }

}  // namespace

void Snd_SetError(int code) { Error = code; }
int Snd_GetError() { return Error; }
int Snd_GetDriver() { return Driver; }

// This and the override are only stored; they take effect at the next successful Snd_Init check,
// not on a driver already in use.
void Snd_SetDriver(int driver) { ChosenDriver = driver; }
void Snd_ForceDriver(int driver) { ForcedDriver = driver; }

int Snd_Init(int rate, int channels, int flags)
{
    if (Initialized) {
        Error = SND_ERR_INITIALISED;
        return 0;
    }
    // The song is mixed in software to stereo: any channel count from 1 to
    // 256 will do, and no flags are known.
    if (rate < 4000 || rate > 192000 || channels < 1 || channels > 256 || flags != 0) {
        Error = SND_ERR_PARAMETER;
        return 0;
    }
    Driver = ForcedDriver != NoForce ? ForcedDriver : ChosenDriver;
    // Stepped and scripted have no output, so the caller moves the song. Any other negative value
    // runs silently.
    if (Driver >= SND_DRIVER_DEVICE) Output = &SndDevice;
    else if (Driver == SND_DRIVER_STEPPED || Driver == SND_DRIVER_SCRIPTED) Output = nullptr;
    else Output = &SndSilent;
    // A failed open leaves Initialized false, so Snd_Init may be tried again.
    if (Output && !Output->open(rate)) return 0;
    Rate = rate;
    Initialized = true;
    Error = SND_ERR_NONE;
    return 1;
}

void Snd_Close()
{
    if (!Initialized) return;
    // The song is stopped before its output closes, but not freed: it still belongs to the caller.
    if (Playing) Snd_StopSong(Playing);
    if (Output) Output->close();
    Output = nullptr;
    Initialized = false;
}

SndSong* Snd_LoadSong(const void* data, int length)
{
    if (!Initialized) {
        Error = SND_ERR_UNINITIALISED;
        return nullptr;
    }
    // A scripted song has no module, and the calls below tell it by that; the data is not looked
    // at.
    if (Scripted()) return new SndSong();
    if (!data || length <= 0) {
        Error = SND_ERR_PARAMETER;
        return nullptr;
    }
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(data, (size_t)length, openmpt_log_func_silent,
                                                                nullptr, openmpt_error_func_store, nullptr,
                                                                &error, nullptr, nullptr);
    if (!module) {
        Error = error == OPENMPT_ERROR_OUT_OF_MEMORY ? SND_ERR_MEMORY : SND_ERR_FORMAT;
        return nullptr;
    }
    // Repeats without end, so the module does not run out while it plays.
    openmpt_module_set_repeat_count(module, -1);
    // No dither on the 16-bit output: its noise is seeded anew each run, and
    // a recorded run must give the same bytes every time.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    SndSong* s = new SndSong();
    s->render.module = module;
    s->render.rate = Rate;
    // A copy, so the song does not depend on the caller's buffer.
    s->bytes.assign((const uint8_t*)data, (const uint8_t*)data + length);
    IndexZxx(s);
    return s;
}

void Snd_FreeSong(SndSong* song)
{
    if (!song) return;
    // The output must be told to stop before the module it renders from is destroyed.
    if (Playing == song) Snd_StopSong(song);
    if (song->render.module) openmpt_module_destroy(song->render.module);
    delete song;
}

int Snd_PlaySong(SndSong* song)
{
    if (!song || !Initialized) return 0;
    if (Playing) Snd_StopSong(Playing);
    if (song->render.module) {
        Snd_RenderAt(&song->render, 0, 0, 0);
        std::lock_guard<std::mutex> hold(song->lock);
        song->pendingOrder = -1;
        song->marks.Clear();
        song->events.Clear();
        // With the limit at 0 the clock stands at the start until the first publish. Heard never
        // lowers `heard`, so a replay has to reset it here.
        song->clockFrame = song->clockLimit = song->heard = 0;
        song->clockCounter = Snd_Counter();
        Mark(song, 0, 0, 0);
    }
    Playing = song;
    // Comes last, since the output may ask for sound as soon as it starts.
    if (Output) Output->start(song);
    return 1;
}

int Snd_StopSong(SndSong* song)
{
    if (!song || Playing != song) return 0;
    if (Output) Output->stop();
    Playing = nullptr;
    return 1;
}

SndSong* Snd_PlayingSong() { return Playing; }

void Snd_SetZxxCallback(SndSong* song, SndZxxCallback callback)
{
    if (!song) return;
    std::lock_guard<std::mutex> hold(song->lock);
    song->callback = callback;
}

int64_t Snd_GetFrame(SndSong* song)
{
    if (!song || !song->render.module) return 0;
    std::lock_guard<std::mutex> hold(song->lock);
    return Heard(song);
}

int Snd_GetTime(SndSong* song)
{
    if (!song) return 0;
    if (Scripted()) return ScriptTime;
    if (!Rate) return 0;
    // Multiplied before dividing, in 64 bits: frame 72000 at 48000 Hz gives 1500 ms.
    return (int)(Snd_GetFrame(song) * 1000 / Rate);
}

// The mark being heard; scripted songs say it themselves.
SndMark Current(SndSong* song)
{
    if (!song->render.module) return SndMark{0, ScriptOrder, ScriptRow};
    std::lock_guard<std::mutex> hold(song->lock);
    // Pops the marks already passed, which leaves the current row at the head.
    Heard(song);
    return song->marks.count ? song->marks.At(0) : SndMark{0, 0, 0};
}

int Snd_GetOrder(SndSong* song) { return song ? Current(song).order : 0; }
int Snd_GetRow(SndSong* song) { return song ? Current(song).row : 0; }

int Snd_SetOrder(SndSong* song, int order)
{
    if (!song) return 0;
    if (!song->render.module) {
        ScriptOrder = order;
        ScriptRow = 0;
        return 1;
    }
    if (order < 0 || order >= openmpt_module_get_num_orders(song->render.module)) {
        Error = SND_ERR_PARAMETER;
        return 0;
    }
    bool playing = Output && Playing == song;
    // An output that takes the jump itself returns nonzero; otherwise the request waits for the
    // next render.
    if (playing && Output->seek && Output->seek(order)) return 1;
    song->pendingOrder = order;
    // Without an output the caller renders: the jump is taken at once.
    if (!playing) ApplySeek(song);
    return 1;
}

void Snd_Fill(SndSong* song, int16_t* stereo, int frames, uint64_t counter, int64_t queued)
{
    // Stays -1 unless the clock was running free. The lock is let go before Skip, because OnRow
    // takes it.
    int64_t clock = -1;
    {
        std::lock_guard<std::mutex> hold(song->lock);
        if (song->clockLimit == SndFreeRunning) clock = Heard(song);
    }
    // The new buffer is heard after the `queued` frames before it, so rendering catches up to the
    // frame due then.
    if (clock >= 0) Skip(song, clock + queued, OnRow);
    int64_t first = song->render.rendered;
    Render(song, stereo, frames);
    // With 4800 frames rendered before, 1024 new and 2048 queued, the clock is set to 2752 and may
    // run to 3776.
    Snd_Publish(song, counter, first - queued, song->render.rendered - queued);
}

void Snd_Marked(SndSong* song, int64_t frame, int order, int row, bool jump)
{
    std::lock_guard<std::mutex> hold(song->lock);
    // The old position's pending rows go before the new one is marked.
    if (jump) DropPending(song);
    Mark(song, frame, order, row);
}

void Snd_Publish(SndSong* song, uint64_t counter, int64_t heard, int64_t limit)
{
    // The three values change under one lock, so no query mixes an old counter with a new frame.
    std::lock_guard<std::mutex> hold(song->lock);
    song->clockFrame = heard;
    song->clockCounter = counter;
    song->clockLimit = limit;
    Heard(song);
}

void Snd_FreeRun(SndSong* song, bool resync)
{
    SndMark at;
    {
        std::lock_guard<std::mutex> hold(song->lock);
        // Read while the old counter and limit still hold, so the clock goes on from the frame
        // heard without a leap.
        song->clockFrame = Heard(song);
        song->clockCounter = Snd_Counter();
        song->clockLimit = SndFreeRunning;
        if (!resync) return;
        // What was rendered elsewhere past the frame heard is not heard now.
        DropPending(song);
        at = song->marks.count ? song->marks.At(0) : SndMark{0, 0, 0};
    }
    // The rows up to the frame heard were marked already.
    Snd_RenderAt(&song->render, at.frame, at.order, at.row);
    Skip(song, song->clockFrame, NoMark);
}

SndMark Snd_RenderTo(SndSong* song, int64_t frame)
{
    Skip(song, frame, OnRow);
    const SndRender& r = song->render;
    // The row reached and the frame it began on, which is what a renderer elsewhere needs to take
    // over, as Song_Resync does.
    return SndMark{r.rowFrame, r.order, r.row};
}

int Snd_Pace(SndSong* song)
{
    const int Ahead = 256;  // frames past the one heard, as a small device buffer would hold
    int64_t heard = Snd_GetFrame(song);
    Skip(song, heard + Ahead, OnRow);
    // The lead beyond Ahead in ms, 0 when just caught up: heard 10000 and rendered 15056 at 48000
    // Hz give 100.
    return (int)((song->render.rendered - Ahead - heard) * 1000 / Rate);
}

void Snd_Record(const int16_t* stereo, int frames)
{
    if (Recorder) Recorder(stereo, frames, RecorderUser);
}

void Snd_SetRecorder(SndRecorder recorder, void* user)
{
    Recorder = recorder;
    RecorderUser = user;
}

void Snd_AdvanceTo(SndSong* song, int64_t frame)
{
    if (!song || !song->render.module || Driver != SND_DRIVER_STEPPED || Playing != song) return;
    int16_t stereo[2 * SndChunk];
    while (song->render.rendered < frame) {
        int64_t left = frame - song->render.rendered;
        int n = left < SndChunk ? (int)left : SndChunk;
        Render(song, stereo, n);
        Snd_Record(stereo, n);
        std::lock_guard<std::mutex> hold(song->lock);
        // Frame and limit are equal, which pins the clock to what was rendered whatever the wall
        // clock says.
        song->clockFrame = song->clockLimit = song->render.rendered;
        Heard(song);
    }
}

void Snd_Script(int timeMs, int order, int row)
{
    ScriptTime = timeMs;
    ScriptOrder = order;
    ScriptRow = row;
}
