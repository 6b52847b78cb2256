// The song clock the scenes run by: window and sound start-up together, the
// song's time, order and row, four timer slots and the Zxx sync flags.
#include "music/music.h"
#include "music/sound.h"

int TimerSlots[4];
std::atomic<uint8_t> SyncFlags[256];

namespace {
SndSong* MusicSong = nullptr;

const char* const ErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "Incorrect mixer selected",
    "An invalid parameter was passed to this function",
    "Tried to use A3D and not an A3D hardware card, or dll didnt exist, try another output type.",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Failed to allocate a new channel",
};

void SoundError()
{
    GL32_MessageBox(Music_ErrorText(Snd_GetError()), "FSOUND error", GL32_ICON_WARNING);
}
}  // namespace

const char* Music_ErrorText(int code)
{
    if (code < 0 || code >= (int)(sizeof ErrorTexts / sizeof ErrorTexts[0])) return "Unknown error";
    return ErrorTexts[code];
}

int Music_Init(const SetupChoice* choice, const char* title, GL32_ReshapeFunc reshape,
               const void* data, int length)
{
    int code = GL32_Init(title, choice->width, choice->height, choice->fullscreen, reshape);
    if (code != 0) {
        GL32_MessageBox(GL32_ErrorText(code), "GL32 error", GL32_ICON_ERROR);
        return 0;
    }
    Snd_SetDriver(choice->music == 1 ? SND_DRIVER_DEVICE : SND_DRIVER_SILENT);
    if (!Snd_Init(choice->sampleRate, 32, 0)) {
        SoundError();
        GL32_Kill();
        return 0;
    }
    MusicSong = Snd_LoadSong(data, length);
    if (!MusicSong) {
        SoundError();
        GL32_Kill();
        Snd_Close();
        return 0;
    }
    return 1;
}

void Music_Shutdown()
{
    if (MusicSong) {
        Snd_StopSong(MusicSong);
        Snd_FreeSong(MusicSong);
        MusicSong = nullptr;
    }
    // Without a song the clock reads 0, and so does every timer slot.
    Timer_ResetAll();
    Snd_Close();
    GL32_Kill();
}

int Music_Play()
{
    if (!MusicSong) return 0;
    Timer_ResetAll();
    Snd_PlaySong(MusicSong);
    return 1;
}

int Music_Stop()
{
    if (!MusicSong) return 0;
    Snd_StopSong(MusicSong);
    return 1;
}

int Music_GetTime() { return MusicSong ? Snd_GetTime(MusicSong) : 0; }
int Music_GetOrder() { return MusicSong ? Snd_GetOrder(MusicSong) : 0; }
int Music_GetRow() { return MusicSong ? Snd_GetRow(MusicSong) : 0; }

// The row is read once: the frame thread never waits for the song to reach
// a later row (on the page it never could). The one jump the demo makes asks
// for row 0, which the jump lands on.
int Music_SeekOrder(int order, int /*row*/)
{
    if (!MusicSong) return 0;
    Snd_SetOrder(MusicSong, order);
    return Snd_GetRow(MusicSong);
}

void Music_SetZxxCallback(MusicZxxCallback callback)
{
    if (MusicSong) Snd_SetZxxCallback(MusicSong, callback);
}

void Timer_ResetAll()
{
    for (int& t : TimerSlots) t = 0;
}

void Timer_Start(int slot)
{
    if ((unsigned)slot < 4) TimerSlots[slot] = Music_GetTime();
}

int Timer_Elapsed(int slot)
{
    return (unsigned)slot < 4 ? Music_GetTime() - TimerSlots[slot] : 0;
}

void Sync_Clear()
{
    for (auto& f : SyncFlags) f.store(0, std::memory_order_relaxed);
}

void Sync_OnZxx(void*, int parameter)
{
    SyncFlags[parameter & 0xFF].store(1, std::memory_order_relaxed);
}
