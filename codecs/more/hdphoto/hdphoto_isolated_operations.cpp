// The codec library's work in the helper program's children: each call maps the file handed
// over and opens its frame, then decodes the frame's rows and sends them.
#include "codecs/more/hdphoto/hdphoto_isolated_calls.h"
#include "codecs/more/hdphoto/hdphoto.h"
#include "codecs/more/hdphoto/hdphoto_decoder.h"
#include "codecs/more/hdphoto/hdphoto_stream.h"

using namespace hdphoto_calls;

namespace {

// Rows the library decodes per call: a whole number of its 16-row macroblock rows, so the
// progress moves and a cancel is seen while a large image decodes.
constexpr int kBandRows = 128;

int Refuse(TChildReport& report, const std::string& why) {
  report.why.Set(why);
  return kRefused;
}

// The frame of the file handed over, opened by the library: 0, or the child's answer.
struct TChildFrame {
  std::unique_ptr<TIsolatedFileView> file;
  std::unique_ptr<TJxrStream> bridge;
  THdpFrame frame;

  int Open(const TIsolatedChild& child, const TIsolatedSpan& span, Integer index, TChildReport& report) {
    file = std::make_unique<TIsolatedFileView>(child.Descriptor(0), span);
    TStream* stream = file->Stream();
    if (!stream) return kNoInput;
    bridge = std::make_unique<TJxrStream>(*stream);
    std::string why;
    return OpenHdpFrame(*bridge, index, frame, why) ? 0 : Refuse(report, why);
  }
};

int Open(TIsolatedChild& child) {
  TOpenArguments arguments;
  TChildReport* report = child.Report<TChildReport>();
  if (!child.Arguments(arguments) || !report) return kNoInput;
  TChildFrame opened;
  if (const int code = opened.Open(child, arguments.file, arguments.index, *report)) return code;
  const THdpFrame& frame = opened.frame;
  const U32 orientation = U32(frame.decoder->WMP.wmiI.oOrientation);
  report->info = THdpFrameInfo{frame.frames, frame.width, frame.height, frame.stored, frame.res_x, frame.res_y, orientation};
  return 0;
}

int Decode(TIsolatedChild& child) {
  TDecodeArguments arguments;
  TChildReport* report = child.Report<TChildReport>();
  if (!child.Arguments(arguments) || !report) return kNoInput;
  const THdpRowsJob& job = arguments.job;
  TChildFrame opened;
  if (const int code = opened.Open(child, arguments.file, job.index, *report)) return code;
  const THdpFrame& frame = opened.frame;
  if (frame.width != job.frame_width || frame.height != job.frame_height)
    return Refuse(*report, "the file changed while it was read");
  PKImageDecode* decoder = frame.decoder.get();
  // The library decodes band by band, and refuses a quarter turn there (it would need the
  // whole frame): the rows go out as stored, and the reader turns the picture.
  decoder->WMP.wmiI.oOrientation = O_NONE;
  // The whole frame, at full or reduced resolution: the library takes both from these, in
  // the stored size (its reported size is already turned).
  decoder->WMP.wmiI.cROILeftX = 0;
  decoder->WMP.wmiI.cROITopY = 0;
  decoder->WMP.wmiI.cROIWidth = size_t(decoder->uWidth);
  decoder->WMP.wmiI.cROIHeight = size_t(decoder->uHeight);
  decoder->WMP.wmiI.cThumbnailWidth = size_t(job.width);
  decoder->WMP.wmiI.cThumbnailHeight = size_t(job.height);
  decoder->WMP.wmiI.bSkipFlexbits = FALSE;
  // Alpha is decoded only when asked for, whether the file keeps it in a plane of its own
  // or among the colours.
  decoder->WMP.wmiSCP.uAlphaMode = job.alpha ? 2 : 0;
  TJxrConverter converter;
  if (job.convert) {
    PKFormatConverter* raw = nullptr;
    ERR err = PKCodecFactory_CreateFormatConverter(&raw);
    if (Failed(err)) return Refuse(*report, JxrStepFailure("the pixel format converter cannot be created", err));
    converter.reset(raw);
    err = raw->Initialize(raw, decoder, nullptr, job.format);
    if (Failed(err)) return Refuse(*report, JxrStepFailure("the pixel format cannot be converted", err));
  }
  // A reduced decode is made in one call: the library's bands are of the full image.
  const bool reduced = U32(job.width) != decoder->uWidth || U32(job.height) != decoder->uHeight;
  const int band = reduced ? job.height : kBandRows;
  // The library's rows go to the reader a band at a time, from memory of the child's own.
  std::vector<Byte> rows(job.row_bytes * size_t(std::min(band, job.height)));
  for (int y = 0; y < job.height; y += band) {
    const int n = std::min(band, job.height - y);
    const PKRect rect{0, y, job.width, n};
    const ERR err = converter ? converter->Copy(converter.get(), &rect, rows.data(), U32(job.row_bytes))
                              : decoder->Copy(decoder, &rect, rows.data(), U32(job.row_bytes));
    if (Failed(err)) return Refuse(*report, JxrStepFailure("the image data cannot be decoded", err));
    if (!child.Send(rows.data(), job.row_bytes * size_t(n)))
      return Refuse(*report, "the decoder's rows cannot be handed over");
    child.done.store(y + n);
  }
  return 0;
}

const TIsolatedOperation kOperations[] = {
    {kOpen, Open},
    {kDecode, Decode},
};

}  // namespace

std::span<const TIsolatedOperation> HdPhotoIsolatedOperations() { return kOperations; }
