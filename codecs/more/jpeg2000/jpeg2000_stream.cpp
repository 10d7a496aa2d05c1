/*
 * Adapts a TStream to OpenJPEG's callbacks. Each opened stream carries a small block with the
 * TStream and its position at opening, from which the library's absolute offsets are counted. The
 * TStream is borrowed and must outlive the library stream, as must the failure flag when writing.
 */
#include "codecs/more/jpeg2000/jpeg2000_stream.h"

#include <algorithm>
#include <thread>

namespace {

// Large blocks: the library asks for its data in pieces of this size.
constexpr OPJ_SIZE_T kChunk = 1 << 20;

struct TReadSource {
  TStream* stream;
  Int64 start;
};

struct TWriteSink {
  TStream* stream;
  Int64 start;
  bool* failed;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* src = static_cast<TReadSource*>(user);
  const Int64 got = src->stream->Read(buffer, Int64(n));
  // The library takes -1 as the end of the data; a return of 0 would not tell it to stop.
  return got > 0 ? OPJ_SIZE_T(got) : OPJ_SIZE_T(-1);
}

OPJ_OFF_T SkipRead(OPJ_OFF_T n, void* user) {
  auto* src = static_cast<TReadSource*>(user);
  const Int64 pos = src->stream->Position();
  const Int64 size = src->stream->Size();
  // The skip stops at the ends of the data and the distance really moved is returned: at 450 of
  // 500 bytes, a skip of 100 moves 50.
  const Int64 to = std::clamp<Int64>(pos + n, src->start, size);
  src->stream->Seek(to, soBeginning);
  return to - pos;
}

OPJ_BOOL SeekRead(OPJ_OFF_T n, void* user) {
  auto* src = static_cast<TReadSource*>(user);
  const Int64 to = src->start + n;
  if (n < 0 || to > src->stream->Size()) return OPJ_FALSE;
  return src->stream->Seek(to, soBeginning) == to;
}

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T n, void* user) {
  auto* sink = static_cast<TWriteSink*>(user);
  // After one short write the later ones are refused too, so no data lands behind a gap.
  if (*sink->failed) return OPJ_SIZE_T(-1);
  const Int64 put = sink->stream->Write(buffer, Int64(n));
  if (put != Int64(n)) {
    *sink->failed = true;
    return OPJ_SIZE_T(-1);
  }
  return n;
}

OPJ_OFF_T SkipWrite(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<TWriteSink*>(user);
  const Int64 pos = sink->stream->Position();
  return sink->stream->Seek(pos + n, soBeginning) - pos;
}

OPJ_BOOL SeekWrite(OPJ_OFF_T n, void* user) {
  auto* sink = static_cast<TWriteSink*>(user);
  return sink->stream->Seek(sink->start + n, soBeginning) == sink->start + n;
}

void KeepError(const char* msg, void* user) {
  auto* first = static_cast<std::string*>(user);
  // Later errors are often consequences of the first, so the first text is kept, without its
  // trailing newlines and spaces.
  if (!first->empty() || !msg) return;
  *first = msg;
  while (!first->empty() && (first->back() == '\n' || first->back() == ' ')) first->pop_back();
}

void Ignore(const char*, void*) {}

}  // namespace

TOpjStream OpenOpjReadStream(TStream& stream) {
  TOpjStream s(opj_stream_create(kChunk, OPJ_TRUE));
  if (!s) return s;
  // The library stream owns this block and frees it through the deleter given below when it is
  // destroyed.
  auto* src = new TReadSource{&stream, stream.Position()};
  opj_stream_set_user_data(s.get(), src, [](void* p) { delete static_cast<TReadSource*>(p); });
  // The length counts from the start position, not from the beginning of the TStream, and is 0
  // when the position lies past the end.
  opj_stream_set_user_data_length(s.get(), OPJ_UINT64(std::max<Int64>(stream.Size() - src->start, 0)));
  opj_stream_set_read_function(s.get(), ReadBytes);
  opj_stream_set_skip_function(s.get(), SkipRead);
  opj_stream_set_seek_function(s.get(), SeekRead);
  return s;
}

TOpjStream OpenOpjWriteStream(TStream& stream, bool* write_failed) {
  TOpjStream s(opj_stream_create(kChunk, OPJ_FALSE));
  if (!s) return s;
  auto* sink = new TWriteSink{&stream, stream.Position(), write_failed};
  opj_stream_set_user_data(s.get(), sink, [](void* p) { delete static_cast<TWriteSink*>(p); });
  opj_stream_set_write_function(s.get(), WriteBytes);
  opj_stream_set_skip_function(s.get(), SkipWrite);
  opj_stream_set_seek_function(s.get(), SeekWrite);
  return s;
}

void TOpjMessages::Attach(opj_codec_t* codec) {
  // The codec keeps the address of first_error_, so this object must stay in place for as long as
  // the codec can report.
  opj_set_error_handler(codec, KeepError, &first_error_);
  opj_set_warning_handler(codec, Ignore, nullptr);
  opj_set_info_handler(codec, Ignore, nullptr);
}

// hardware_concurrency may return 0 when the number is unknown; one thread is used then.
int OpjThreadCount() { return int(std::max(1u, std::thread::hardware_concurrency())); }
