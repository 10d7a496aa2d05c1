/*
 * Loads a stream or file into memory in one piece and swaps finished contents into place under the
 * same name.
 */
#include "codecs/photo/gif/gif_file_copy.h"

#include <cerrno>
#include <cstring>

#include "platform/core/atomic_file.h"
#include "platform/core/text.h"

std::vector<Byte> ReadRestOfStream(TStream& stream) {
  const Int64 start = stream.Position();
  const Int64 size = stream.Size();
  std::vector<Byte> bytes;
  // At or past the end the result is empty; without the test a negative difference would become a
  // huge size.
  if (size > start) {
    bytes.resize(size_t(size - start));
    stream.ReadBuffer(bytes.data(), Int64(bytes.size()));
  }
  return bytes;
}

std::vector<Byte> ReadGifFile(const std::string& file_name) {
  TPxWideFileStream file(file_name, fmOpenRead | fmShareDenyWrite);
  return ReadRestOfStream(file);
}

void ReplaceGifFile(const std::string& file_name, const std::vector<Byte>& contents) {
  // Cleared first so that the message cannot quote an error left by an earlier call.
  errno = 0;
  if (!ReplaceFileAtomically(file_name, std::string(contents.begin(), contents.end())))
    throw EFCreateError(Format("Cannot create file \"%s\". %s", file_name.c_str(), std::strerror(errno)));
}
