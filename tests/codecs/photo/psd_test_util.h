// Shared by the Photoshop tests: running the reader and writer over bytes, and building
// files section by section.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "codecs/photo/psd/psd.h"
#include "imagebase/params/params.h"
#include "tests/support/test_support.h"

namespace psdtest {

using Bytes = std::vector<uint8_t>;

// Owns everything one Decode call leaves behind. aborted and reason are copies, because the flag
// and the failure text they come from are locals of Decode; reports keeps the progress percentages
// in the order they arrived.
struct Decoded {
  TPxBitmap bitmap;
  std::unique_ptr<TIOParamsVals> params = std::make_unique<TIOParamsVals>();
  TPxLayerList layers;
  bool aborted = false;
  std::string reason;
  std::vector<Integer> reports;
};

// params_only passes a null bitmap, so Decoded::bitmap stays as constructed. with_list = false
// passes a null layer list, whatever load_layers says.
struct ReadOptions {
  bool native = false;
  bool load_layers = false;
  bool with_list = true;
  bool params_only = false;
  bool thumbnail = false;
};

inline Decoded Decode(const Bytes& bytes, const ReadOptions& o = {}) {
  Decoded d;
  d.params->IsNativePixelFormat = o.native;
  d.params->SetGetThumbnail(o.thumbnail);
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.Reason = &reason;
  // The callback holds d by reference, so it may run only while Decode does; progress dies with
  // the call.
  progress.fOnProgress = [&d](void*, Integer per) { d.reports.push_back(per); };
  TPxMemStream stream(bytes.data(), Int64(bytes.size()));
  DecodePhotoshop(stream, o.params_only ? nullptr : &d.bitmap, *d.params, progress, o.load_layers,
                  o.with_list ? &d.layers : nullptr);
  d.aborted = abort;
  d.reason = reason.Text();
  return d;
}

struct Encoded {
  Bytes bytes;
  bool aborted = false;
  std::string reason;
};

inline Encoded Encode(TPxBitmap& bitmap, TIOParamsVals& params, const TPxLayerList& layers = {}) {
  Encoded e;
  TAbortFlag abort{false};
  TFailureReason reason;
  TProgressRec progress;
  progress.Aborting = &abort;
  progress.Reason = &reason;
  TMemoryStream stream;
  EncodePhotoshop(stream, params, progress, bitmap, layers);
  // Copied out here because the stream's memory goes away when Encode returns.
  e.bytes.assign(stream.Memory(), stream.Memory() + stream.Size());
  e.aborted = abort;
  e.reason = reason.Text();
  return e;
}

// Bits above the sixteenth are dropped: 0x12345 is appended as 23 45.
inline void BE16(Bytes& b, unsigned v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
inline void BE32(Bytes& b, uint32_t v) {
  b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
// A section: its 4-byte length and its bytes.
inline Bytes Section(const Bytes& body) {
  // An empty body still gives four zero bytes, which is how File writes a section with nothing in
  // it.
  Bytes b;
  BE32(b, uint32_t(body.size()));
  Append(b, body);
  return b;
}

// Gives 26 bytes, with height before width as the format orders them.
inline Bytes Header(unsigned channels, uint32_t height, uint32_t width, unsigned depth, unsigned mode) {
  Bytes b{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
  BE16(b, channels);
  BE32(b, height);
  BE32(b, width);
  BE16(b, depth);
  BE16(b, mode);
  return b;
}

// An image resource block with the empty name.
inline Bytes Resource(unsigned id, const Bytes& data) {
  Bytes b{'8', 'B', 'I', 'M'};
  BE16(b, id);
  // A zero length byte and the byte that pads the name to an even size.
  BE16(b, 0);
  BE32(b, uint32_t(data.size()));
  Append(b, data);
  // The pad byte is not counted in the length: three bytes of data are stored with length 3 and
  // take four.
  if (data.size() % 2) b.push_back(0);
  return b;
}

inline Bytes Resolution(unsigned dpi_x, unsigned dpi_y) {
  Bytes b;
  // 16.16 fixed point: 72 becomes 0x00480000.
  BE32(b, dpi_x << 16);
  BE16(b, 1);
  BE16(b, 1);
  BE32(b, dpi_y << 16);
  BE16(b, 1);
  BE16(b, 1);
  return b;
}

// A whole file: header, colour data, resources, layer section, merged image data.
inline Bytes File(const Bytes& header, const Bytes& colors, const Bytes& resources, const Bytes& layers,
                  const Bytes& image) {
  // The image goes last and without a length, so it must start with its own compression word, as
  // RawGray's does.
  Bytes b = header;
  Append(b, Section(colors));
  Append(b, Section(resources));
  Append(b, Section(layers));
  Append(b, image);
  return b;
}

// Raw merged data of a gray image whose pixel (x, y) is x + 16 y.
inline Bytes RawGray(int width, int height) {
  Bytes b;
  // Compression 0: the rows follow unpacked.
  BE16(b, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.push_back(uint8_t(x + 16 * y));
  return b;
}

}  // namespace psdtest
