// File type numbers: the one number by which every layer names an image format. The values
// are stored in parameter streams and handed to plug-ins, so they never change.
#pragma once

#include "platform/core/types.h"

constexpr Integer ftUnknown = 0;
constexpr Integer ftTIFF = 1;
constexpr Integer ftGIF = 2;
constexpr Integer ftJPEG = 3;
constexpr Integer ftPCX = 4;
constexpr Integer ftBMP = 5;
constexpr Integer ftICO = 6;
constexpr Integer ftCUR = 7;
constexpr Integer ftPNG = 8;
constexpr Integer ftWMF = 9;
constexpr Integer ftEMF = 10;
constexpr Integer ftTGA = 11;
constexpr Integer ftPXM = 12;       // PBM, PGM and PPM
constexpr Integer ftJP2 = 13;       // JPEG 2000 in its box container
constexpr Integer ftJ2K = 14;       // bare JPEG 2000 code stream
constexpr Integer ftAVI = 15;
constexpr Integer ftWBMP = 16;
constexpr Integer ftPS = 17;
constexpr Integer ftPDF = 18;
constexpr Integer ftDCX = 19;
constexpr Integer ftCameraRAW = 20;
constexpr Integer ftRawPixels = 21;  // headerless pixel buffer
constexpr Integer ftWMV = 22;
constexpr Integer ftOtherMedia = 23;  // ".mpe", ".mpg", ".mpeg"
constexpr Integer ftPSD = 24;
constexpr Integer ftVectorObjects = 25;
constexpr Integer ftLayers = 26;
constexpr Integer ftLayersAndObjects = 27;
constexpr Integer ftDICOM = 28;
constexpr Integer ftHDPhoto = 29;
// Plug-in formats are numbered from here up, in the order they are registered.
constexpr Integer ftFirstPlugin = 4096;
