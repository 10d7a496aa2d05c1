/*
 * Prepares a coefficient-level JPEG rewrite: how blocks are turned, how large the output becomes
 * and where its blocks come from. Planning changes the output's parameters after they were copied
 * from the source, and later steps read the changed sampling factors, so the order is plan,
 * arrays, writing. The arrays are filled on demand from the source's blocks, so the source must
 * stay open until the output is finished.
 */
#include "codecs/photo/jpeg/jpeg_transform_plan.h"

#include <jerror.h>

#include <algorithm>
#include <utility>

#include "codecs/photo/jpeg/jpeg_transform.h"

namespace {

// The output's components keep the luminance only: a YCbCr or gray source whose first
// component is sampled at the full rate, with its own quantisation table.
void MakeGrayscale(jpeg_decompress_struct& source, jpeg_compress_struct& output) {
  const bool luma_source = (output.jpeg_color_space == JCS_YCbCr && output.num_components == 3) ||
                           (output.jpeg_color_space == JCS_GRAYSCALE && output.num_components == 1);
  if (!luma_source || source.comp_info[0].h_samp_factor != source.max_h_samp_factor ||
      source.comp_info[0].v_samp_factor != source.max_v_samp_factor)
    ERREXIT(&output, JERR_CONVERSION_NOTIMPL);
  // jpeg_set_colorspace resets the component to table 0, while the coefficients were quantised
  // with the source's table, so its number is carried over.
  const int table = output.comp_info[0].quant_tbl_no;
  jpeg_set_colorspace(&output, JCS_GRAYSCALE);
  output.comp_info[0].quant_tbl_no = table;
}

// A transposing turn exchanges the sampling factors and transposes the quantisation
// tables along with the blocks.
void TransposeParameters(jpeg_compress_struct& output) {
  for (int ci = 0; ci < output.num_components; ++ci)
    std::swap(output.comp_info[ci].h_samp_factor, output.comp_info[ci].v_samp_factor);
  // Looping over tables rather than components transposes a table once even when two components
  // share it; a second pass would undo the first.
  for (JQUANT_TBL* table : output.quant_tbl_ptrs) {
    if (!table) continue;
    for (int i = 0; i < DCTSIZE; ++i)
      for (int j = 0; j < i; ++j) std::swap(table->quantval[i * DCTSIZE + j], table->quantval[j * DCTSIZE + i]);
  }
}

}  // namespace

TJpegTranscoding::TJpegTranscoding(const TProgressRec& progress) {
  source.err = SetupJpegErrorManager(errors, progress);
  output.err = source.err;
  JpegGuarded(errors, [&] { jpeg_create_decompress(&source); });
  source_created = true;
  arrays.Serve(reinterpret_cast<j_common_ptr>(&source));
  JpegGuarded(errors, [&] { jpeg_create_compress(&output); });
  output_created = true;
  arrays.Serve(reinterpret_cast<j_common_ptr>(&output));
}

TJpegTranscoding::~TJpegTranscoding() {
  if (output_created) jpeg_destroy_compress(&output);
  if (source_created) jpeg_destroy_decompress(&source);
}

// The transposition comes first and the mirrors act on its result: a clockwise quarter turn sends
// (x, y) to (y, x), then reverses the columns. A crop and unknown codes turn nothing.
TJpegBlockTurn JpegTurnOf(Integer Transform) {
  TJpegBlockTurn turn;
  switch (Transform) {
    case jtFlipHorizontal: turn.MirrorX = true; break;
    case jtFlipVertical: turn.MirrorY = true; break;
    case jtTranspose: turn.Transposes = true; break;
    case jtTransverse: turn.Transposes = turn.MirrorX = turn.MirrorY = true; break;
    case jtRotate90: turn.Transposes = turn.MirrorX = true; break;
    case jtRotate180: turn.MirrorX = turn.MirrorY = true; break;
    case jtRotate270: turn.Transposes = turn.MirrorY = true; break;
    default: break;
  }
  return turn;
}

bool PlanJpegOutput(TJpegTranscoding& T, const TJpegBlockTurn& Turn, Integer Transform, bool ForceGrayscale,
                    const TRect& CropRect, TJpegOutputFrame& Frame) {
  jpeg_decompress_struct& source = T.source;
  jpeg_compress_struct& output = T.output;
  if (ForceGrayscale) MakeGrayscale(source, output);
  else if (source.num_components == 1) output.comp_info[0].h_samp_factor = output.comp_info[0].v_samp_factor = 1;
  const bool single = output.num_components == 1;
  const JDIMENSION mcu_h = single ? DCTSIZE : JDIMENSION(source.max_h_samp_factor) * DCTSIZE;
  const JDIMENSION mcu_v = single ? DCTSIZE : JDIMENSION(source.max_v_samp_factor) * DCTSIZE;
  Frame.Width = Turn.Transposes ? source.image_height : source.image_width;
  Frame.Height = Turn.Transposes ? source.image_width : source.image_height;
  Frame.McuWidth = Turn.Transposes ? mcu_v : mcu_h;
  Frame.McuHeight = Turn.Transposes ? mcu_h : mcu_v;
  if (Transform == jtCrop) {
    TJpegCropRegion region;
    // The region is laid on the source's iMCU grid, then counted in output iMCUs: with 16-pixel
    // iMCUs a left edge of 40 starts at 32, which is column 2, or column 4 when grayscale output
    // makes the unit 8 pixels.
    if (!WidenJpegCrop(Integer(source.image_width), Integer(source.image_height),
                       source.max_h_samp_factor * DCTSIZE, source.max_v_samp_factor * DCTSIZE, CropRect, region))
      return false;
    Frame.Width = JDIMENSION(region.Width);
    Frame.Height = JDIMENSION(region.Height);
    Frame.CropColumns = JDIMENSION(region.Left) / Frame.McuWidth;
    Frame.CropRows = JDIMENSION(region.Top) / Frame.McuHeight;
  }
  // A mirror would bring the partial iMCU to the leading edge, where the format has no place for
  // one, so it is cut: 1000 columns in 16-pixel iMCUs become 992. A picture smaller than one iMCU
  // keeps its size.
  if (Turn.MirrorX && Frame.Width >= Frame.McuWidth) Frame.Width -= Frame.Width % Frame.McuWidth;
  if (Turn.MirrorY && Frame.Height >= Frame.McuHeight) Frame.Height -= Frame.Height % Frame.McuHeight;
  output.image_width = Frame.Width;
  output.image_height = Frame.Height;
  // Comes after the frame's units were taken from the source and before JpegComponentTurn, which
  // expects the factors already swapped.
  if (Turn.Transposes) TransposeParameters(output);
  return true;
}

TJpegBlockTurn JpegComponentTurn(const TJpegTranscoding& T, const TJpegBlockTurn& Turn, const TJpegOutputFrame& Frame,
                                 int Component) {
  const jpeg_compress_struct& output = T.output;
  int max_h = 1, max_v = 1;
  for (int ci = 0; ci < output.num_components; ++ci) {
    max_h = std::max(max_h, output.comp_info[ci].h_samp_factor);
    max_v = std::max(max_v, output.comp_info[ci].v_samp_factor);
  }
  // The source's whole iMCUs along each output axis, measured in the output's iMCUs.
  const JDIMENSION whole_columns =
      (Turn.Transposes ? T.source.image_height : T.source.image_width) / JDIMENSION(max_h * DCTSIZE);
  const JDIMENSION whole_rows =
      (Turn.Transposes ? T.source.image_width : T.source.image_height) / JDIMENSION(max_v * DCTSIZE);
  const jpeg_component_info& c = output.comp_info[Component];
  TJpegBlockTurn turn = Turn;
  // Mirroring spans whole iMCUs only: 1000 columns with a largest factor of 2 hold 62 of them, so
  // 124 blocks for a factor of 2 and 62 for a factor of 1.
  turn.MirrorWidth = whole_columns * JDIMENSION(c.h_samp_factor);
  turn.MirrorHeight = whole_rows * JDIMENSION(c.v_samp_factor);
  turn.OffsetX = Frame.CropColumns * JDIMENSION(c.h_samp_factor);
  turn.OffsetY = Frame.CropRows * JDIMENSION(c.v_samp_factor);
  return turn;
}

jvirt_barray_ptr* JpegOutputArrays(TJpegTranscoding& T, jvirt_barray_ptr* SourceArrays, const TJpegBlockTurn& Turn,
                                   const TJpegOutputFrame& Frame) {
  // Without movement or offset the source's arrays serve as they are; a crop from the top left
  // corner only narrows what is written.
  if (!Turn.Transposes && !Turn.MirrorX && !Turn.MirrorY && Frame.CropColumns == 0 && Frame.CropRows == 0)
    return SourceArrays;
  jpeg_compress_struct& output = T.output;
  auto* arrays = static_cast<jvirt_barray_ptr*>((*output.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&output), JPOOL_IMAGE, sizeof(jvirt_barray_ptr) * output.num_components));
  const JDIMENSION mcu_columns = (Frame.Width + Frame.McuWidth - 1) / Frame.McuWidth;
  const JDIMENSION mcu_rows = (Frame.Height + Frame.McuHeight - 1) / Frame.McuHeight;
  for (int ci = 0; ci < output.num_components; ++ci) {
    const jpeg_component_info& c = output.comp_info[ci];
    const TJpegBlockTurn component = JpegComponentTurn(T, Turn, Frame, ci);
    const JBLOCKROW* source = TJpegBlockArrays::RowsOf(SourceArrays[ci]);
    // The component's size in blocks is known once the output has been set up for writing.
    const jpeg_component_info* sized = &c;
    const auto make = [component, source, sized](JDIMENSION first, JDIMENSION count, JBLOCKARRAY out) {
      // The arrays are rounded up to whole iMCUs, so a request can reach past the component: 600
      // pixel rows at a vertical factor of 2 make 75 block rows in an array of 76, and asking for
      // 2 from row 74 yields 1.
      const JDIMENSION rows = first < sized->height_in_blocks ? std::min(count, sized->height_in_blocks - first) : 0;
      TurnBlocks(component, source, out, sized->width_in_blocks, first, rows);
    };
    arrays[ci] = T.arrays.AllocateMade(mcu_columns * JDIMENSION(c.h_samp_factor),
                                       mcu_rows * JDIMENSION(c.v_samp_factor), JDIMENSION(c.v_samp_factor), make);
    if (!arrays[ci]) ERREXIT1(&output, JERR_OUT_OF_MEMORY, 11);
  }
  return arrays;
}
