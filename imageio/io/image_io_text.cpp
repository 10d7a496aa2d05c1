// An image exported as text: its file bytes as a Pascal byte array, as hexadecimal bytes,
// as Base64, or the picture itself as ASCII art.
#include <algorithm>
#include <array>
#include <string>

#include "imageio/io/async_thread.h"
#include "imageio/io/image_io.h"
#include "imageio/io/failure_reasons.h"
#include "platform/core/atomic_file.h"
#include "platform/core/stream.h"
#include "platform/core/text.h"
#include "platform/pximage/global_settings.h"

namespace {

// Lines are written once they grow longer than this.
constexpr size_t kTextLineLimit = 70;
constexpr size_t kBase64Line = 76;

// From dark to light.
constexpr std::array<char, 10> kAsciiArt{'W', '@', '#', '*', '+', ':', '.', ',', ' ', ' '};

std::string Hex2(Byte b) { return Format("%02X", b); }

// Byte texts gathered into lines: each line is written once it is longer than the limit;
// the last byte gets its own form and closes the last line.
std::string ByteLines(const Byte* data, size_t n, const std::string& indent, const char* prefix, const char* separator,
                      const char* last_suffix) {
  std::string out, line;
  for (size_t i = 0; i + 1 < n; ++i) {
    line += prefix + Hex2(data[i]) + separator;
    if (line.size() > kTextLineLimit) {
      out += indent + line + "\n";
      line.clear();
    }
  }
  if (n > 0) line += prefix + Hex2(data[n - 1]) + last_suffix;
  out += indent + line + "\n";
  return out;
}

std::string Base64Lines(const Byte* data, size_t n) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = uint32_t(data[i]) << 16 | (i + 1 < n ? uint32_t(data[i + 1]) << 8 : 0) |
                       (i + 2 < n ? uint32_t(data[i + 2]) : 0);
    text += kDigits[(v >> 18) & 63];
    text += kDigits[(v >> 12) & 63];
    text += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    text += i + 2 < n ? kDigits[v & 63] : '=';
  }
  std::string out;
  for (size_t i = 0; i < text.size(); i += kBase64Line) out += text.substr(i, kBase64Line) + "\n";
  return out;
}

std::string AsciiArt(const TPxBitmap& bitmap) {
  const TPxGlobalSettings& g = PxGlobalSettings();
  std::string out;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const Byte* p = bitmap.GetScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
      const Integer gray = (p[2] * g.RedToGrayCoef + p[1] * g.GreenToGrayCoef + p[0] * g.BlueToGrayCoef) / 100;
      const Int64 index = std::clamp<Int64>(Round(gray / 255.0 * 9), 0, 9);
      out += kAsciiArt[size_t(index)];
    }
    out += "\n";
  }
  return out;
}

void WriteTextFile(const std::string& file_name, const std::string& text) {
  WriteFileReplacing(file_name, [&](TStream& file) { file.WriteBuffer(text.data(), Int64(text.size())); });
}

}  // namespace

void TPxImageIO::SaveToText(const std::string& FileName, Integer ImageFormat, TPxTextFormat TextFormat) {
  if (ShouldDefer()) {
    // Deferred as a whole: the image's bytes are kept on the worker that writes them.
    TPxIOThread::Launch(*this, pxLoadSaveFile2,
                        [this, FileName, ImageFormat, TextFormat] { SaveToText(FileName, ImageFormat, TextFormat); });
    return;
  }
  if (TextFormat == pxtfASCIIArt) {
    if (const char* why = SaveRefusal()) return FailWork(why, FileName);
    // Only 24-bit pictures have a form here; anything else is refused before a file exists.
    if (!PrepareBitmap({px24RGB})) return FailWork(kAsciiArtFormatReason, FileName);
    WriteTextFile(FileName, AsciiArt(*fPxBitmap));
    fParams->SetFileName(FileName);
    return;
  }
  TMemoryStream image;
  SaveToStream(image, ImageFormat);
  // The save has signalled its end; a failed one leaves no text file behind.
  if (Aborting() || image.Size() == 0) return;
  std::string name = FileName;
  if (const size_t dot = name.find('.'); dot != std::string::npos) name[dot] = '_';
  const Byte* data = image.Memory();
  const size_t n = size_t(image.Size());
  std::string text;
  switch (TextFormat) {
    case pxtfPascal:
      text = "const\n  " + name + "_Size = " + std::to_string(n) + ";\n  " + name + " : array [0.." + name +
             "_Size-1] of byte = (\n" + ByteLines(data, n, "    ", "$", ",", ");");
      break;
    case pxtfHex: text = "\\ Size=" + std::to_string(n) + "\n" + ByteLines(data, n, "", "0x", ",", ""); break;
    default: text = Base64Lines(data, n); break;
  }
  WriteTextFile(FileName, text);
  fParams->SetFileName(FileName);
}
