// Identifiers of the setup dialog and its controls, shared by the dialog code
// and the resource script (so only #define lines).
#pragma once

#define SETUP_DIALOG 101
#define SETUP_GO 1001
#define SETUP_CANCEL 1002
#define SETUP_VIDEO_GROUP 1003
#define SETUP_VIDEO_MODE 1004
#define SETUP_FULLSCREEN 1005
#define SETUP_VIDEO_LABEL 1006
#define SETUP_SAMPLE_RATE 1007
#define SETUP_RATE_LABEL 1008
#define SETUP_AUDIO_GROUP 1009
#define SETUP_MUSIC 1010
