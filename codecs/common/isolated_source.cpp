#include "codecs/common/isolated_source.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A file the child can map: a regular one, open for reading.
bool HandedOverAsItIs(TStream& stream) {
  const auto* file = dynamic_cast<TPxWideFileStream*>(&stream);
  struct stat s {};
  return file && fstat(file->Handle(), &s) == 0 && S_ISREG(s.st_mode);
}

}  // namespace

TIsolatedSource::TIsolatedSource(TStream& stream, Int64 base, Int64 bytes) {
  bytes = std::max<Int64>(bytes, 0);
  // A buffer in front of a plain file is read around: the child reads what lies under it,
  // which spares a copy of the whole file.
  TStream* under = &stream;
  Int64 under_base = base;
  while (auto* buffered = dynamic_cast<TPxBufferedReadStream*>(under)) {
    under_base += buffered->SourceBase();
    under = &buffered->Source();
  }
  if (HandedOverAsItIs(*under)) {
    fd_ = static_cast<TPxWideFileStream*>(under)->Handle();
    span_ = {under_base, bytes};
    return;
  }
  // A block of at least a byte, so that an empty file still has one to hand over.
  copy_ = std::make_unique<TSharedMemory>(size_t(std::max<Int64>(bytes, 1)));
  if (!copy_->Data()) return;
  copy_->Populate();
  const Int64 position = stream.Position();
  stream.Seek(base, soBeginning);
  Int64 got = 0;
  while (got < bytes) {
    const Int64 n = stream.Read(copy_->Data() + got, bytes - got);
    if (n <= 0) break;
    got += n;
  }
  stream.Seek(position, soBeginning);
  fd_ = copy_->Descriptor();
  span_ = {0, got};
}

TIsolatedSource::TIsolatedSource(const TSharedMemory& block, Int64 bytes)
    : fd_(block.Descriptor()), span_{0, std::clamp<Int64>(bytes, 0, Int64(block.Size()))} {}

TIsolatedFileView::TIsolatedFileView(int fd, const TIsolatedSpan& span) {
  if (fd < 0 || span.base < 0 || span.bytes < 0) return;
  // Mappings start on a page.
  const Int64 page = sysconf(_SC_PAGESIZE);
  const Int64 start = span.base / page * page;
  const Int64 lead = span.base - start;
  if (span.bytes > 0) {
    mapped_bytes_ = size_t(lead + span.bytes);
    void* p = mmap(nullptr, mapped_bytes_, PROT_READ, MAP_SHARED, fd, off_t(start));
    if (p == MAP_FAILED) return;
    mapped_ = p;
  }
  const Byte* data = mapped_ ? static_cast<const Byte*>(mapped_) + lead : nullptr;
  stream_ = std::make_unique<TPxMemStream>(data, span.bytes);
}

TIsolatedFileView::~TIsolatedFileView() {
  stream_.reset();
  if (mapped_) munmap(mapped_, mapped_bytes_);
}

TStream* TIsolatedFileView::Stream() {
  if (stream_) stream_->Seek(0, soBeginning);
  return stream_.get();
}
