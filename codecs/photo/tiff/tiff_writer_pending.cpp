// Stands in until page deletion is written: it fails cleanly and touches nothing.
#include "codecs/photo/tiff/tiff.h"

Integer DeleteTiffFrame(TStream&, Integer) { return 0; }
