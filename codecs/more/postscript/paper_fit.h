// Where an image goes on a page: at the top-left corner, enlarged or reduced to fill the
// paper in one direction with its proportions kept.
#pragma once

#include "platform/core/types.h"

struct TPaperFit {
  Integer Width = 0;   // points
  Integer Height = 0;
};

// The fitted size, each side at least 1 point; {0, 0} when the image or the paper has no
// area, which the writers refuse as a page.
TPaperFit FitToPaper(Integer ImageWidth, Integer ImageHeight, Integer PaperWidth, Integer PaperHeight);
