/*
 * Inflates a whole layer channel in a single zlib call, then, for predicted data, adds up the
 * differences in place, starting afresh on each row.
 */
#include "codecs/photo/psd/psd_zip.h"

#include <zlib.h>

#include <limits>

bool InflatePsdChannel(const Byte* src, size_t len, std::vector<Byte>& out, size_t row_bytes, int depth,
                       bool predicted) {
  if (len > std::numeric_limits<uInt>::max() || out.size() > std::numeric_limits<uInt>::max()) return false;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Byte*>(src);
  z.avail_in = uInt(len);
  z.next_out = out.data();
  z.avail_out = uInt(out.size());
  const int status = inflate(&z, Z_FINISH);
  // The full output buffer is what counts: zlib may answer Z_OK or Z_BUF_ERROR when the rows are
  // complete but the stream has not reached its end.
  const bool whole = z.avail_out == 0 && (status == Z_STREAM_END || status == Z_OK || status == Z_BUF_ERROR);
  inflateEnd(&z);
  if (!whole) return false;
  if (!predicted || row_bytes == 0) return true;
  for (size_t at = 0; at + row_bytes <= out.size(); at += row_bytes) {
    Byte* row = out.data() + at;
    if (depth == 16) {
      for (size_t i = 2; i + 1 < row_bytes; i += 2) {
        // Adds whole big-endian words so that the carry survives: 0x01F0 plus 0x0020 gives 0x0210.
        const unsigned v = ((unsigned(row[i - 2]) << 8 | row[i - 1]) + (unsigned(row[i]) << 8 | row[i + 1])) & 0xFFFF;
        row[i] = Byte(v >> 8);
        row[i + 1] = Byte(v);
      }
    } else if (depth == 8) {
      // Sums wrap at 256: 10, 5, 255 becomes 10, 15, 14.
      for (size_t i = 1; i < row_bytes; ++i) row[i] = Byte(row[i] + row[i - 1]);
    }
  }
  return true;
}
