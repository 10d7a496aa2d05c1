/*
 * Collects compressed bytes in a buffer and passes them to a stream from callbacks the library
 * runs at the start, when the buffer is full and at the end. Each callback leaves the whole buffer
 * free again. An EStreamError counts as nothing written and fails the progress record instead of
 * crossing the library's C frames.
 */
#include "codecs/photo/jpeg/jpeg_dest.h"

namespace {

TJpegStreamDest& Of(j_compress_ptr cinfo) { return *reinterpret_cast<TJpegStreamDest*>(cinfo->dest); }

void WriteOut(TJpegStreamDest& d, size_t count) {
  if (count == 0) return;
  Int64 written = 0;
  try {
    written = d.Stream->Write(d.Buffer.get(), Int64(count));
  } catch (const EStreamError&) {
    written = 0;
  }
  if (written != Int64(count)) d.Progress->Fail(kShortWriteReason);
}

void InitDestination(j_compress_ptr cinfo) {
  TJpegStreamDest& d = Of(cinfo);
  if (!d.Buffer) d.Buffer = std::make_unique<Byte[]>(kJpegDestBufferSize);
  d.pub.next_output_byte = d.Buffer.get();
  d.pub.free_in_buffer = kJpegDestBufferSize;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  TJpegStreamDest& d = Of(cinfo);
  // The library calls this only when the buffer is full, and free_in_buffer may be stale then, so
  // the count ignores it.
  WriteOut(d, kJpegDestBufferSize);
  d.pub.next_output_byte = d.Buffer.get();
  d.pub.free_in_buffer = kJpegDestBufferSize;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  TJpegStreamDest& d = Of(cinfo);
  WriteOut(d, kJpegDestBufferSize - d.pub.free_in_buffer);
  d.pub.next_output_byte = d.Buffer.get();
  d.pub.free_in_buffer = kJpegDestBufferSize;
}

}  // namespace

void AttachJpegStreamDest(j_compress_ptr cinfo, TJpegStreamDest& Dest, TStream& Stream, const TProgressRec& Progress) {
  Dest.pub.init_destination = InitDestination;
  Dest.pub.empty_output_buffer = EmptyOutputBuffer;
  Dest.pub.term_destination = TermDestination;
  Dest.Stream = &Stream;
  Dest.Progress = &Progress;
  cinfo->dest = &Dest.pub;
}

void RedirectJpegStreamDest(j_compress_ptr cinfo, TStream& Stream) {
  // Must come before the swap, or bytes buffered for the old stream would land in the new one.
  TermDestination(cinfo);
  Of(cinfo).Stream = &Stream;
}
