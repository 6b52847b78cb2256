// The program's built-in data: one XM module and five 24-bit RGB pictures
// (rows top to bottom, no header). Each array is followed in the data by its
// length in bytes.
#pragma once

extern const unsigned char ModuleData[];
extern const unsigned int ModuleDataLength;

extern const unsigned char PicTitle[];   // 256 x 128
extern const unsigned int PicTitleLength;
extern const unsigned char PicFrame[];   // 256 x 128
extern const unsigned int PicFrameLength;
extern const unsigned char PicEmblem[];  // 256 x 256
extern const unsigned int PicEmblemLength;
extern const unsigned char PicDisc[];    // 64 x 64
extern const unsigned int PicDiscLength;
extern const unsigned char PicFont[];    // 256 x 256
extern const unsigned int PicFontLength;
