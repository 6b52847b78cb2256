// Our sound layer: plays an XM module from memory (libopenmpt) through the
// sound device (SDL audio natively, Web Audio on the page) or silently, and
// reports what is heard. Shaped like the calls the music player needs; only
// music/ and the tools that drive the clock include it.
#pragma once
#include <cstdint>

struct SndSong;
typedef void (*SndZxxCallback)(void* module, int parameter);
typedef void (*SndRecorder)(const int16_t* stereo, int frames, void* user);

enum {
    SND_DRIVER_DEVICE = 0,     // the sound device (SDL audio, or the page's audio context)
    SND_DRIVER_SILENT = -1,    // no device: the song runs silently at wall-clock pace
    SND_DRIVER_STEPPED = -2,   // the program advances the clock (capture tool, tests)
    SND_DRIVER_SCRIPTED = -3,  // tests set time, order and row directly; nothing is rendered
};

// Error codes, as Music_ErrorText words them.
enum { SND_ERR_NONE = 0, SND_ERR_INITIALISED = 1, SND_ERR_UNINITIALISED = 2, SND_ERR_INIT = 3,
       SND_ERR_PLAY = 5, SND_ERR_FORMAT = 10, SND_ERR_MEMORY = 12, SND_ERR_PARAMETER = 15 };

void Snd_SetDriver(int driver);
// Overrides every later Snd_SetDriver (the capture tool and tests); -100 lifts it.
void Snd_ForceDriver(int driver);
int Snd_GetDriver();   // the driver Snd_Init settled on
// `rate` in Hz (4000 to 192000), `channels` software channels (1 to 256),
// `flags` 0: none are known. 1, or 0 with the error set.
int Snd_Init(int rate, int channels, int flags);
void Snd_Close();
int Snd_GetError();

SndSong* Snd_LoadSong(const void* data, int length);  // null with the error set
void Snd_FreeSong(SndSong* song);
int Snd_PlaySong(SndSong* song);
int Snd_StopSong(SndSong* song);
SndSong* Snd_PlayingSong();         // the song being played, or null
int Snd_GetTime(SndSong* song);      // ms since play, as heard
int Snd_GetOrder(SndSong* song);
int Snd_GetRow(SndSong* song);
int Snd_SetOrder(SndSong* song, int order);
// The callback runs on the sound thread or inside a query, with the song's
// clock locked: it must not call back into the sound layer.
void Snd_SetZxxCallback(SndSong* song, SndZxxCallback callback);

// Stepped driver: renders exactly up to the given frame count since play,
// raising the Zxx effects passed, in order, and handing the sound to the recorder.
void Snd_AdvanceTo(SndSong* song, int64_t frame);
int64_t Snd_GetFrame(SndSong* song);
// The recorder gets every frame rendered by the stepped driver and every
// buffer handed to the sound device.
void Snd_SetRecorder(SndRecorder recorder, void* user);
int Snd_DeviceBuffer();   // frames per device buffer, 0 without a device

// Scripted driver: the test says where the song is.
void Snd_Script(int timeMs, int order, int row);
