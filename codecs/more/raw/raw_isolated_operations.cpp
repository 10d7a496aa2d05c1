// The RAW decoders' work in the helper program's children: each call maps the file handed
// over, identifies it, and develops it or unpacks its preview.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/more/raw/raw_decoders.h"
#include "codecs/more/raw/raw_isolated_calls.h"
#include "codecs/more/raw/raw_stream_source.h"

using namespace raw_calls;

namespace {

// The decoders on the file handed over: 0, or why not.
struct TChildDecoders {
  std::unique_ptr<TIsolatedFileView> file;
  std::unique_ptr<TRawStreamSource> input;
  std::unique_ptr<TRawDecoders> decoders;

  int Open(TIsolatedChild& child, const TIsolatedSpan& span, std::vector<bool>* pages_read = nullptr,
           const std::vector<bool>* present = nullptr) {
    file = std::make_unique<TIsolatedFileView>(child.Descriptor(kFileDescriptor), span);
    TStream* stream = file->Stream();
    if (!stream) return kNoInput;
    decoders = std::make_unique<TRawDecoders>();
    input = std::make_unique<TRawStreamSource>(*stream);
    input->RecordPagesRead(pages_read);
    input->RestrictToPages(present);
    // The input can advise the decoders' sensor pages once they are made.
    input->BeforeRead = [this] { return decoders->AdviseSensorPages(); };
    const int opened = decoders->open_datastream(input.get());
    // Stopped by design, through the library's own handling of a read error: nothing of the
    // call's is left in the process.
    if (input->MissedPage()) {
      child.KeepWorker();
      return kElsewhere;
    }
    if (opened != LIBRAW_SUCCESS) return kUnknown;
    return 0;
  }
  ~TChildDecoders() { decoders.reset(); }  // before the input they read
};

constexpr int64_t kPage = TRawStreamSource::kPageBytes;

// The pages read, as stretches of the file.
void ListStretches(const std::vector<bool>& pages, TIdentityReport& report) {
  int count = 0;
  for (size_t page = 0; page < pages.size(); ++page) {
    if (!pages[page]) continue;
    if (page > 0 && pages[page - 1]) {
      report.stretches[count - 1].bytes += kPage;
      continue;
    }
    if (count == kMaxStretches) {
      report.stretch_count = -1;
      return;
    }
    report.stretches[count++] = {int64_t(page) * kPage, kPage};
  }
  report.stretch_count = count;
}

int Identify(TIsolatedChild& child) {
  TIdentifyArguments arguments;
  TIdentityReport* report = child.Report<TIdentityReport>();
  if (!child.Arguments(arguments) || !report) return kNoInput;
  const int present_count = std::clamp(arguments.present_count, 0, kMaxStretches);
  std::vector<bool> present;
  for (int i = 0; i < present_count; ++i) {
    const TFileStretch& s = arguments.present[i];
    if (s.at < 0 || s.bytes <= 0 || s.at > arguments.file.bytes) return kNoInput;
    // Whole pages only, the last one as far as the file goes.
    const int64_t end = s.at + std::min(s.bytes, arguments.file.bytes - s.at);
    for (int64_t page = (s.at + kPage - 1) / kPage; page * kPage < end; ++page) {
      if ((page + 1) * kPage > end && end < arguments.file.bytes) break;
      if (size_t(page) >= present.size()) present.resize(size_t(page) + 1);
      present[size_t(page)] = true;
    }
  }
  TChildDecoders decoders;
  std::vector<bool> pages_read;
  if (const int code = decoders.Open(child, arguments.file, &pages_read, present_count ? &present : nullptr)) {
    if (code == kElsewhere) report->elsewhere_at = decoders.input->MissedAt();
    return code;
  }
  RawOutputSize(*decoders.decoders, arguments.options, report->width, report->height);
  const libraw_image_sizes_t& s = decoders.decoders->imgdata.sizes;
  report->raw_width = s.raw_width;
  report->raw_height = s.raw_height;
  report->sensor_width = s.width;
  report->sensor_height = s.height;
  const std::string camera = RawCameraName(*decoders.decoders);
  std::memcpy(report->camera, camera.data(), std::min(camera.size(), sizeof report->camera - 1));
  ListStretches(pages_read, *report);
  return 0;
}

int Develop(TIsolatedChild& child) {
  TDevelopArguments arguments;
  TDevelopReport* report = child.Report<TDevelopReport>();
  if (!child.Arguments(arguments) || !report) return kNoInput;
  const auto block = TSharedMemory::Attach(child.Descriptor(kRowsDescriptor));
  const size_t row_bytes = size_t(std::max(arguments.width, 0)) * PixelBytes(arguments.layout);
  if (!block || block->Size() < row_bytes * size_t(std::max(arguments.height, 0))) return kNoInput;
  // While the decoders work, the block's pages are mapped into the child (until it goes).
  block->PopulateAhead();
  TChildDecoders decoders;
  if (const int code = decoders.Open(child, arguments.file)) return code;
  const std::string error = DevelopRaw(
      *decoders.decoders, arguments.options, arguments.layout,
      [&](int w, int h, int y) -> uint8_t* {
        if (y == 0) {
          report->width = w;
          report->height = h;
        }
        if (w != arguments.width || h != arguments.height) return nullptr;
        return block->Data() + size_t(y) * row_bytes;
      },
      [&](int percent) {
        if (percent >= 0) child.done.store(percent);
        return true;
      });
  // Asked for its first row at another size than the block's: nothing was written.
  if (report->width > 0 && (report->width != arguments.width || report->height != arguments.height)) return kResize;
  if (!error.empty()) {
    report->why.Set(error);
    return kRefused;
  }
  return 0;
}

int Preview(TIsolatedChild& child) {
  TPreviewArguments arguments;
  TPreviewReport* report = child.Report<TPreviewReport>();
  if (!child.Arguments(arguments) || !report) return kNoInput;
  TChildDecoders decoders;
  if (const int code = decoders.Open(child, arguments.file)) return code;
  const int rc = decoders.decoders->unpack_thumb();
  const libraw_thumbnail_t& t = decoders.decoders->imgdata.thumbnail;
  if (rc != LIBRAW_SUCCESS || !t.thumb || t.tlength <= 0) {
    report->why.Set("the file carries no preview");
    return kRefused;
  }
  if (uint64_t(t.tlength) > arguments.max_bytes) {
    report->why.Set("the file's preview is larger than the file can hold");
    return kRefused;
  }
  report->format = t.tformat;
  report->width = t.twidth;
  report->height = t.theight;
  report->colors = t.tcolors;
  report->bytes = t.tlength;
  if (!child.Send(t.thumb, size_t(t.tlength))) {
    report->why.Set("the decoder's preview cannot be handed over");
    return kRefused;
  }
  return 0;
}

const TIsolatedOperation kOperations[] = {
    {kIdentify, Identify},
    {kDevelop, Develop},
    {kPreview, Preview},
};

}  // namespace

std::span<const TIsolatedOperation> RawIsolatedOperations() { return kOperations; }
