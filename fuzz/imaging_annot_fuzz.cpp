// Reads any byte sequence as the annotation tag's data, writes the marks back, reads that
// again (it must be whole and give the same marks), and draws them onto a small page. None
// may crash, hang, or allocate more than the data can describe.
#include <cstdint>
#include <cstdlib>

#include "imagebase/metadata/imaging_annot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t(1) << 20)) return 0;
  TPxImagingAnnot annot;
  annot.LoadFromStandardBuffer(data, Integer(size));
  const std::vector<Byte> saved = annot.SaveToStandardBuffer();
  TPxImagingAnnot again;
  if (!again.LoadFromStandardBuffer(saved.data(), Integer(saved.size()))) std::abort();
  if (again.ObjectsCount() != annot.ObjectsCount() || again.SaveToStandardBuffer() != saved) std::abort();
  TPxBitmap page(64, 48, px24RGB);
  page.Fill(clWhite);
  annot.DrawToBitmap(page, size % 2 == 0);
  return 0;
}
