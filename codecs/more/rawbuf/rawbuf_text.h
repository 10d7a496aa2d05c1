// Samples as text, one number a line: decimal, or four upper-case hexadecimal digits;
// floats in general notation with a point whatever the locale.
#pragma once

#include <string>

#include "platform/core/stream.h"
#include "platform/core/types.h"

class TRawTextReader {
 public:
  TRawTextReader(TPxBufferedReadStream& in, bool hex) : in_(in), hex_(hex) {}
  // The next run of digits, skipping whatever comes before it; 0 past the end of the data
  // or for a run that is no number. Decimal runs give their value within 32 bits
  // (so the caller keeps the low 8 or 16 bits), hexadecimal ones their low 32 bits.
  Cardinal NextInteger();
  // The next decimal number as the writer puts it out: sign, point (or comma), exponent.
  Single NextFloat();

 private:
  TPxBufferedReadStream& in_;
  bool hex_;
};

// Appends one sample and its line feed.
void AppendRawTextInteger(std::string& out, Cardinal value, bool hex);
void AppendRawTextFloat(std::string& out, Single value);
