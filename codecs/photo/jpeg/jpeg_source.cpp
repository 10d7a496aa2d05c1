#include "codecs/photo/jpeg/jpeg_source.h"

namespace {

TJpegStreamSource& Of(j_decompress_ptr cinfo) { return *reinterpret_cast<TJpegStreamSource*>(cinfo->src); }

void InitSource(j_decompress_ptr cinfo) { Of(cinfo).StartOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  TJpegStreamSource& s = Of(cinfo);
  Int64 got = 0;
  try {
    got = s.Stream->Read(s.Buffer.get(), Int64(kJpegSourceBufferSize));
  } catch (const EStreamError&) {
    // A failing stream reads as its end; the library then sees the end of the image.
    got = 0;
  }
  if (got < 1) {
    if (s.StartOfFile) s.Progress->Fail("JPEG: there is no data");
    // An end-of-image marker lets the library finish on its own terms: data cut inside
    // the entropy-coded part becomes a warning and the rows stay filled.
    s.Buffer[0] = 0xFF;
    s.Buffer[1] = JPEG_EOI;
    got = 2;
  }
  s.pub.next_input_byte = s.Buffer.get();
  s.pub.bytes_in_buffer = size_t(got);
  s.StartOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long num_bytes) {
  if (num_bytes <= 0) return;
  jpeg_source_mgr& pub = Of(cinfo).pub;
  size_t left = size_t(num_bytes);
  while (left > pub.bytes_in_buffer) {
    left -= pub.bytes_in_buffer;
    FillInputBuffer(cinfo);
  }
  pub.next_input_byte += left;
  pub.bytes_in_buffer -= left;
}

void TermSource(j_decompress_ptr) {}

}  // namespace

void AttachJpegStreamSource(j_decompress_ptr cinfo, TJpegStreamSource& Source, TStream& Stream,
                            const TProgressRec& Progress) {
  if (!Source.Buffer) Source.Buffer = std::make_unique<Byte[]>(kJpegSourceBufferSize);
  Source.pub.init_source = InitSource;
  Source.pub.fill_input_buffer = FillInputBuffer;
  Source.pub.skip_input_data = SkipInputData;
  Source.pub.resync_to_restart = jpeg_resync_to_restart;
  Source.pub.term_source = TermSource;
  Source.pub.next_input_byte = nullptr;
  Source.pub.bytes_in_buffer = 0;
  Source.Stream = &Stream;
  Source.Progress = &Progress;
  cinfo->src = &Source.pub;
}
