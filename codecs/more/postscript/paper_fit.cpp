/*
 * Scales both image sides by one factor.
 */
#include "codecs/more/postscript/paper_fit.h"

#include <algorithm>

TPaperFit FitToPaper(Integer ImageWidth, Integer ImageHeight, Integer PaperWidth, Integer PaperHeight) {
  if (ImageWidth <= 0 || ImageHeight <= 0 || PaperWidth <= 0 || PaperHeight <= 0) return {};
  // The smaller ratio fits both ways: 200 x 100 on 600 x 800 gives min(8, 3) = 3, so 600 x 300.
  const double f = std::min(double(PaperHeight) / ImageHeight, double(PaperWidth) / ImageWidth);
  return {Integer(std::max<Int64>(1, Round(ImageWidth * f))), Integer(std::max<Int64>(1, Round(ImageHeight * f)))};
}
