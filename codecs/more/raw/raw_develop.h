// Turning what the RAW decoders identified into RGB rows: the options the decoders are
// given, their decode (linear interpolation, colour scaling, conversion to RGB), and our
// tone table from the brightness histogram. Needs only the decoders, so the built-in
// reader and the RAW plug-in develop alike.
#pragma once

#include <libraw/libraw.h>

#include <cstdint>
#include <functional>
#include <string>

#include "codecs/more/raw/raw_decoders.h"

struct TRawDevelopOptions {
  bool HalfSize = false;
  double Gamma = 0.6;
  double Bright = 1.0;
  double RedScale = 1.0;
  double BlueScale = 1.0;
  bool UseAutoWB = false;
  bool UseCameraWB = false;
  bool FourColorRGB = false;
};

// How the rows are laid out for the caller.
enum class TRawRowLayout {
  kBgr8,           // blue, green, red bytes
  kRgb8,           // red, green, blue bytes
  kRgb16Host,      // red, green, blue 16-bit samples in host order
  kRgb16BigEndian  // red, green, blue 16-bit samples, high byte first
};

// Make, model and second model joined by single blanks, as the decoders read them.
std::string RawCameraName(const LibRaw& Decoders);

// The size of the developed image once the decoders identified the file (half size
// included).
void RawOutputSize(LibRaw& Decoders, const TRawDevelopOptions& Options, int& Width, int& Height);

// Decodes and develops. Row(y) answers where output row y goes (Width pixels of the layout)
// or nullptr to stop; it is asked once for each row, row 0 first on the calling thread (where
// the caller makes its image), the others then from several threads at once. Progress(percent)
// answers False to cancel. Answers the decoders' error text, empty on success.
std::string DevelopRaw(TRawDecoders& Decoders, const TRawDevelopOptions& Options, TRawRowLayout Layout,
                       const std::function<uint8_t*(int Width, int Height, int y)>& Row,
                       const std::function<bool(int Percent)>& Progress);
