// The values of one TIFF page that the pixel stage works from, read from its directory.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "imagebase/metadata/tiff_directory.h"
#include "platform/core/types.h"
#include "platform/pximage/lzw_slots.h"
#include "platform/pximage/pixel_format.h"

class TIOParamsVals;
class TPxMask;

struct TTIFFColor {
  Word R = 0, G = 0, B = 0;
};

struct TTIFFVars {
  Integer ImageWidth = 0;
  Integer ImageHeight = 0;
  Integer SamplesPerPixel = 1;
  Integer BitsPerSample = 1;
  Integer RowsPerStrip = 0;
  Integer TileWidth = -1;
  Integer TileLength = -1;
  Word PhotometricInterpretation = 2;
  Word PlanarConfiguration = 1;
  Word Orientation = 1;
  Word Compression = 1;
  std::vector<Cardinal> StripOffsets;
  std::vector<Cardinal> StripByteCounts;
  std::vector<Cardinal> TileOffsets;
  std::vector<Cardinal> TileByteCounts;
  std::vector<TRGB> ColorMap;
  std::vector<TTIFFColor> TransferFunction;
  Integer ResolutionUnit = 2;
  Double XResolution = 0;
  Double YResolution = 0;
  Integer Predictor = 1;
  std::vector<Byte> JPEGTables;
  Integer T4Options = 0;
  Integer T6Options = 0;
  Integer FillOrder = 1;
  Double XPosition = 0;
  Double YPosition = 0;
  std::string DocumentName;
  std::string ImageDescription;
  std::string PageName;
  Integer PageNumber = 0;
  Integer PageCount = 0;
  std::string Software;
  Integer InkSet = 1;
  Integer NumberOfInks = 4;
  std::array<Integer, 8> DotRange{};
  std::string Artist;
  std::array<Integer, 2> YCbCrSubSampling{2, 2};
  Integer JPEGProc = 0;
  Integer JPEGInterchangeFormat = 0;
  Integer JPEGInterchangeFormatLength = 0;
  Integer JPEGRestartInterval = 0;
  std::array<Integer, 7> JPEGLosslessPredictors{};
  std::array<Integer, 7> JPEGPointTransforms{};
  std::array<Integer, 7> JPEGQTables{};
  std::array<Integer, 7> JPEGDCTables{};
  std::array<Integer, 7> JPEGACTables{};
  TTIFFLZWDecompFunc LZWDecompFunc = nullptr;
  Boolean intel = true;
  TIOParamsVals* RefParams = nullptr;
  TPxMask* AlphaChannel = nullptr;
  Boolean IgnoreAlpha = false;
  Integer ExtraSamples = 0;
  Integer ExtraSamplesCount = 0;
  std::array<Integer, 10> ExtraSamplesVal{};

  // The stream the page's data offsets point into, and the base they count from.
  TStream* Stream = nullptr;
  Int64 StreamBase = 0;
};

// Fills Vars from the page's directory. False when the BitsPerSample elements differ.
// UseTileSize makes the page the size of one tile (a single tile is being loaded).
bool ReadTiffVars(const TTIFFEnv& Env, TTIFFVars& Vars, bool UseTileSize, Integer DefaultDpiX,
                  Integer DefaultDpiY);
