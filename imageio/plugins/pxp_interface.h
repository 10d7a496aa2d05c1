// The interface between the host and a format plug-in: the names a plug-in library exports,
// the information codes the host asks for, and the callbacks it hands over. Plain C types
// only, so that a plug-in needs nothing of this project but this header.
//
// There is one calling convention on this platform (the C one); the export "PXP_UseCDECL"
// is still looked for and remembered, but both answers bind the same entry points.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Information codes of PXP_GetInfo (answers: a pointer to the value or to the text).
enum {
  PXP_INFO_WIDTH = 0,
  PXP_INFO_HEIGHT = 1,
  PXP_INFO_PIXELFORMAT = 2,
  PXP_INFO_DATA = 4,           // the pixel data itself; nil: no image
  PXP_INFO_DATASIZE = 6,       // bytes at PXP_INFO_DATA: required for pixel-format code 0,
                               // checked against the image whenever a plug-in answers it
  PXP_INFO_ORIGINALWIDTH = 7,  // nil: the original size is the image size
  PXP_INFO_ORIGINALHEIGHT = 8,
  PXP_INFO_CAPABILITY = 257,
  PXP_INFO_FORMATNAME = 258,
  PXP_INFO_EXTENSIONS = 259,   // ";"-separated, without dots
  PXP_INFO_WANTSMETADATA = 260,
  PXP_INFO_FORMATCOUNT = 261,
};

// Capability bits (PXP_INFO_CAPABILITY).
enum {
  PXP_CAN_READ = 0x01,        // reader and content test
  PXP_CAN_WRITE = 0x10,
  PXP_CONCURRENT = 0x100,     // may be called from several threads at once
};

// Pixel-format codes: the numbers of the container's pixel formats. Rows run top first,
// each (width x bits + 7) / 8 bytes with no padding; 24-bit pixels are red, green, blue;
// 48-bit pixels are red, green, blue as 16-bit big-endian samples, in both directions.
// Code 0: PXP_INFO_DATA is a whole encoded image file of PXP_INFO_DATASIZE bytes.
enum {
  PXP_PIXEL_ENCODED = 0,
  PXP_PIXEL_1G = 1,
  PXP_PIXEL_8P = 2,
  PXP_PIXEL_8G = 3,
  PXP_PIXEL_16G = 4,
  PXP_PIXEL_24RGB = 5,
  PXP_PIXEL_32F = 6,
  PXP_PIXEL_CMYK = 7,
  PXP_PIXEL_48RGB = 8,
};

// The room the host fills at most in the value buffer of the getparam callback, terminating
// zero included: a longer parameter text arrives cut. A plug-in offers at least this much.
#define PXP_PARAM_VALUE_SIZE 256

// Callbacks; every one receives the userData given to PXP_SetCallBacks last.
typedef void (*TPXP_Progress)(int32_t percentage, void* userData);
typedef int32_t (*TPXP_Read)(void* buffer, int32_t bufferLength, void* userData);
typedef int32_t (*TPXP_Write)(const void* buffer, int32_t bufferLength, void* userData);
typedef void (*TPXP_PositionSet)(int32_t position, void* userData);
typedef int32_t (*TPXP_PositionGet)(void* userData);
typedef int32_t (*TPXP_Length)(void* userData);
typedef void (*TPXP_GetParameter)(const char* param, char* value, void* userData);
typedef void (*TPXP_SetParameter)(const char* param, const char* value, void* userData);

// The exports, by name.
typedef void* (*TPXP_Initialize)(int32_t format);
typedef void (*TPXP_Finalize)(void* handle);
typedef void* (*TPXP_GetInfo)(void* handle, int32_t info);
typedef void (*TPXP_SetInfo)(void* handle, int32_t info, void* value);
typedef void (*TPXP_SetCallBacks)(void* handle, TPXP_Progress progressfun, TPXP_Read readfun,
                                  TPXP_Write writefun, TPXP_PositionSet posset, TPXP_PositionGet posget,
                                  TPXP_Length lenfun, TPXP_GetParameter getparam,
                                  TPXP_SetParameter setparam, void* userData);
typedef void (*TPXP_ExecuteRead)(void* handle, int32_t parametersOnly);
typedef void (*TPXP_ExecuteWrite)(void* handle);
typedef int32_t (*TPXP_ExecuteTry)(void* handle);
// Required of every plug-in, never called.
typedef void (*TPXP_AddParameter)(void* handle, const char* param);

#ifdef __cplusplus
}
#endif
