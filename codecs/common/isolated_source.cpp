#include "codecs/common/isolated_source.h"

#include <algorithm>
#include <new>

namespace {

bool UsedAsItIs(TStream& stream) {
  return dynamic_cast<TPxMemStream*>(&stream) || dynamic_cast<TMemoryStream*>(&stream) ||
         dynamic_cast<TPxWideFileStream*>(&stream);
}

}  // namespace

TIsolatedSource::TIsolatedSource(TStream& stream, Int64 base, Int64 bytes) : base_(base) {
  // A buffer in front of such a stream is read around: the child reads what lies under it,
  // which spares a copy of the whole file.
  TStream* under = &stream;
  while (auto* buffered = dynamic_cast<TPxBufferedReadStream*>(under)) {
    base_ += buffered->SourceBase();
    under = &buffered->Source();
  }
  if (UsedAsItIs(*under)) {
    stream_ = under;
    return;
  }
  base_ = base;
  try {
    copy_.resize(size_t(std::max<Int64>(bytes, 0)));
  } catch (const std::bad_alloc&) {
    return;
  }
  stream.Seek(base, soBeginning);
  Int64 got = 0;
  while (got < Int64(copy_.size())) {
    const Int64 n = stream.Read(copy_.data() + got, Int64(copy_.size()) - got);
    if (n <= 0) break;
    got += n;
  }
  stream.Seek(base, soBeginning);
  copy_.resize(size_t(got));
  view_ = std::make_unique<TPxMemStream>(copy_.data(), Int64(copy_.size()));
  stream_ = view_.get();
  base_ = 0;
}

TStream* TIsolatedSource::Stream() {
  if (stream_) stream_->Seek(base_, soBeginning);
  return stream_;
}
