// The song clock: window and sound start-up together, song time, order and
// row, four timer slots and 256 sync flags raised by the song's Zxx effects.
#pragma once
#include <atomic>
#include <cstdint>
#include "gl32/gl32.h"

struct SetupChoice {
    int width;
    int height;
    int fullscreen;
    int music;
    int sampleRate;
};

typedef void (*MusicZxxCallback)(void* module, int parameter);

int Music_Init(const SetupChoice* choice, const char* title, GL32_ReshapeFunc reshape,
               const void* data, int length);
void Music_Shutdown();
int Music_Play();
int Music_Stop();
int Music_GetTime();
int Music_GetOrder();
int Music_GetRow();
int Music_SeekOrder(int order, int row);
void Music_SetZxxCallback(MusicZxxCallback callback);
const char* Music_ErrorText(int code);

extern int TimerSlots[4];
void Timer_ResetAll();
void Timer_Start(int slot);
int Timer_Elapsed(int slot);

// Written by the sound thread, read and cleared by the scenes without a lock.
extern std::atomic<uint8_t> SyncFlags[256];
void Sync_Clear();
void Sync_OnZxx(void* module, int parameter);
