/*
 * Turns the raw bytes of a GIF's header, colour tables and sub-blocks into usable values and back.
 * The reading functions start at the stream's current position and move past what they consume,
 * except the data count, which seeks back. Copying an image ends in the sub-block copy, so it
 * succeeds only when the zero terminator is reached.
 */
#include "codecs/photo/gif/gif_blocks.h"

#include <cstring>

#include "platform/pximage/global_settings.h"

void TGifHeader::SetScreenSize(Word w, Word h) {
  // Low byte first: a width of 640 is 0x0280 and is stored as 0x80, then 0x02.
  bytes[6] = Byte(w);
  bytes[7] = Byte(w >> 8);
  bytes[8] = Byte(h);
  bytes[9] = Byte(h >> 8);
}

bool ReadGifHeader(TStreamReader& in, TGifHeader& header) {
  // Only the three signature letters are compared; the version that follows them is not checked.
  return in.Bytes(header.bytes.data(), kGifHeaderSize) && std::memcmp(header.bytes.data(), "GIF", 3) == 0;
}

bool ReadGifColorTable(TStreamReader& in, int entries, std::vector<TRGB>& table) {
  // Room for 256 entries, the most a 3-bit size field can give (2 << 7); callers must not ask for
  // more.
  Byte raw[256 * 3];
  const Int64 want = Int64(entries) * 3;
  const Int64 got = std::min(want, in.Remaining());
  in.Bytes(raw, got);
  table.assign(size_t(entries), TRGB{});
  // Only whole entries are stored: with 4 wanted and 7 bytes left, two are filled, the other two
  // keep TRGB{} and the result is false.
  for (Int64 i = 0; i < got / 3; ++i)
    table[size_t(i)] = TRGB{raw[i * 3 + 2], raw[i * 3 + 1], raw[i * 3]};
  return got == want;
}

void AppendGifColorTable(std::vector<Byte>& out, const std::vector<TRGB>& table) {
  for (const TRGB& c : table) {
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
}

TGifSubBlocks SkipGifSubBlocks(TStreamReader& in) {
  for (;;) {
    Byte length = 0;
    if (!in.U8(length)) return TGifSubBlocks::Truncated;
    if (length == 0) return TGifSubBlocks::Complete;
    if (!in.Has(length)) {
      in.Skip(in.Remaining());
      return TGifSubBlocks::Truncated;
    }
    in.Skip(length);
  }
}

TGifSubBlocks CopyGifSubBlocks(TStreamReader& in, std::vector<Byte>& out) {
  for (;;) {
    Byte length = 0;
    if (!in.U8(length)) return TGifSubBlocks::Truncated;
    out.push_back(length);
    if (length == 0) return TGifSubBlocks::Complete;
    const Int64 got = std::min<Int64>(length, in.Remaining());
    const size_t at = out.size();
    out.resize(at + size_t(got));
    in.Bytes(out.data() + at, got);
    if (got != length) return TGifSubBlocks::Truncated;
  }
}

bool CopyGifImage(TStreamReader& in, std::vector<Byte>& out) {
  TGifDescriptor d;
  if (!in.Bytes(d.bytes.data(), kGifDescriptorSize)) return false;
  out.push_back(kGifImage);
  out.insert(out.end(), d.bytes.begin(), d.bytes.end());
  // The local table and the code size byte.
  const Int64 count = (d.HasLocalTable() ? Int64(d.LocalTableEntries()) * 3 : 0) + 1;
  if (!in.Has(count)) return false;
  const size_t at = out.size();
  out.resize(at + size_t(count));
  in.Bytes(out.data() + at, count);
  return CopyGifSubBlocks(in, out) == TGifSubBlocks::Complete;
}

Int64 CountGifDataBytes(TStreamReader& in) {
  const Int64 start = in.Position();
  Int64 total = 0;
  for (;;) {
    Byte length = 0;
    if (!in.U8(length) || length == 0) break;
    const Int64 got = std::min<Int64>(length, in.Remaining());
    // Length bytes are not counted, so blocks of 255 and 10 give 265. The walk must begin at a
    // length byte, which means the code size byte has to be read first.
    total += got;
    if (got != length || !in.Skip(got)) break;
  }
  in.Seek(start);
  return total;
}

void AppendGifSubBlocks(std::vector<Byte>& out, const std::string& text) {
  // A text of 300 bytes gives blocks of 255 and 45. No zero terminator is written, so the caller
  // has to add it.
  for (size_t at = 0; at < text.size(); at += 255) {
    const size_t n = std::min<size_t>(255, text.size() - at);
    out.push_back(Byte(n));
    out.insert(out.end(), text.begin() + Int64(at), text.begin() + Int64(at + n));
  }
}

TGIFLZWDecompFunc GifDecoderOf(const TIOParamsVals& params) {
  return params.fGIF_LZWDecompFunc ? params.fGIF_LZWDecompFunc : PxGlobalSettings().DefGIF_LZWDECOMPFUNC;
}

TGIFLZWCompFunc GifEncoderOf(const TIOParamsVals& params) {
  return params.fGIF_LZWCompFunc ? params.fGIF_LZWCompFunc : PxGlobalSettings().DefGIF_LZWCOMPFUNC;
}
