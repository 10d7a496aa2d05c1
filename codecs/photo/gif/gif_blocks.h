// The block structure of GIF files that the reader, the writer and the frame editors share:
// the 13-byte header, colour tables and data sub-blocks.
#pragma once

#include <array>
#include <vector>

#include "imagebase/params/params.h"
#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"
#include "platform/pximage/lzw_slots.h"
#include "platform/pximage/pixel_format.h"

constexpr Byte kGifExtension = 0x21;
constexpr Byte kGifImage = 0x2C;
constexpr Byte kGifTrailer = 0x3B;
constexpr Byte kGifGraphicControl = 0xF9;
constexpr Byte kGifComment = 0xFE;
constexpr Byte kGifApplication = 0xFF;
constexpr int kGifHeaderSize = 13;
constexpr int kGifDescriptorSize = 9;
constexpr int kGifMaxSide = 65535;

struct TGifHeader {
  std::array<Byte, kGifHeaderSize> bytes{};

  Word ScreenWidth() const { return Word(bytes[6] | bytes[7] << 8); }
  Word ScreenHeight() const { return Word(bytes[8] | bytes[9] << 8); }
  void SetScreenSize(Word w, Word h);
  Byte Packed() const { return bytes[10]; }
  Byte BackgroundIndex() const { return bytes[11]; }
  Byte AspectRatio() const { return bytes[12]; }
  bool HasGlobalTable() const { return (Packed() & 0x80) != 0; }
  // Entries of the global table: 2^(N+1).
  int GlobalTableEntries() const { return 2 << (Packed() & 7); }
  void SetVersion89a() { bytes[3] = '8'; bytes[4] = '9'; bytes[5] = 'a'; }
};

struct TGifDescriptor {
  std::array<Byte, kGifDescriptorSize> bytes{};

  Word Left() const { return Word(bytes[0] | bytes[1] << 8); }
  Word Top() const { return Word(bytes[2] | bytes[3] << 8); }
  Word Width() const { return Word(bytes[4] | bytes[5] << 8); }
  Word Height() const { return Word(bytes[6] | bytes[7] << 8); }
  bool HasLocalTable() const { return (bytes[8] & 0x80) != 0; }
  bool Interlaced() const { return (bytes[8] & 0x40) != 0; }
  int LocalTableEntries() const { return 2 << (bytes[8] & 7); }
};

// Reads the header; False when the stream is short or does not begin with "GIF".
bool ReadGifHeader(TStreamReader& in, TGifHeader& header);

// The byte that introduces the next block; the end of the stream counts as the trailer.
inline Byte ReadGifBlockByte(TStreamReader& in) {
  Byte block = 0;
  return in.U8(block) ? block : kGifTrailer;
}

// Reads a colour table of the given entry count from the file (red, green, blue) into
// memory order (blue, green, red). False, leaving the entries read so far, when short.
bool ReadGifColorTable(TStreamReader& in, int entries, std::vector<TRGB>& table);
// Appends a table in file order.
void AppendGifColorTable(std::vector<Byte>& out, const std::vector<TRGB>& table);

// Data sub-blocks up to and including the zero terminator. A block that runs past the end
// of the stream is reported as Truncated; the stream is then at its end.
enum class TGifSubBlocks { Complete, Truncated };
TGifSubBlocks SkipGifSubBlocks(TStreamReader& in);
// Copies the sub-blocks as far as the stream holds them.
TGifSubBlocks CopyGifSubBlocks(TStreamReader& in, std::vector<Byte>& out);
// Appends an image as stored after its 0x2C (which is appended too): descriptor, local
// table, code size byte and sub-blocks. False when the stream ends inside it; out then
// holds what was read.
bool CopyGifImage(TStreamReader& in, std::vector<Byte>& out);
// Bytes of data the sub-blocks at the position hold; the position is put back.
Int64 CountGifDataBytes(TStreamReader& in);

// Splits text into sub-blocks of at most 255 bytes (an empty text gives none).
void AppendGifSubBlocks(std::vector<Byte>& out, const std::string& text);

inline void AppendWordLE(std::vector<Byte>& out, Word v) {
  out.push_back(Byte(v));
  out.push_back(Byte(v >> 8));
}

// The coders the parameters hold, else the global defaults (nullptr when neither is set).
TGIFLZWDecompFunc GifDecoderOf(const TIOParamsVals& params);
TGIFLZWCompFunc GifEncoderOf(const TIOParamsVals& params);
