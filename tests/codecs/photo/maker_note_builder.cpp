/*
 * Lays out a small maker note in memory and hands it to a tags handler. Build grows one buffer by
 * signature, optional header, directory and 32 bytes of out-of-line values, and Put fills in the
 * numbers, so space must be reserved before it is written. The note then goes behind filler bytes,
 * which makes absolute offsets differ from offsets inside the note unless it starts at 0. Read
 * sets a stream to the note's start before calling the handler.
 */
#include "tests/codecs/photo/maker_note_builder.h"

#include <algorithm>

#include "platform/core/stream.h"

namespace makernote {

namespace {

// 640 in two bytes becomes 02 80 when big and 80 02 otherwise.
void Put(std::vector<Byte>& out, size_t pos, uint64_t v, int bytes, bool big) {
  for (int i = 0; i < bytes; ++i) out[pos + size_t(i)] = Byte(v >> (big ? 8 * (bytes - 1 - i) : 8 * i));
}

}  // namespace

Built Build(const Note& n, Int64 at) {
  Built b;
  b.at = at;
  std::vector<Byte> note(n.signature.begin(), n.signature.end());
  const size_t header = note.size();
  if (n.header == Note::Tiff) note.resize(note.size() + 8);
  if (n.header == Note::IfdOffset) note.resize(note.size() + 4);
  const size_t dir = note.size();
  const int count = 5;
  note.resize(dir + 2 + 12 * count + 4, 0);
  size_t values = note.size();
  note.resize(values + 12 + 12 + 8, 0);
  // With a 10-byte signature, position 100 is written as 90 when counted from the header.
  auto offset = [&](size_t pos) -> uint64_t {
    switch (n.base) {
      case Note::Absolute: return uint64_t(at) + pos;
      case Note::FromHeader: return pos - header;
      default: return pos;
    }
  };
  if (n.header == Note::Tiff) {
    note[header] = note[header + 1] = n.big ? 'M' : 'I';
    Put(note, header + 2, 42, 2, n.big);
    Put(note, header + 4, 8, 4, n.big);
  }
  // This offset is little-endian even when the note is big-endian.
  if (n.header == Note::IfdOffset) Put(note, header, dir, 4, false);
  Put(note, dir, count, 2, n.big);
  // Returns the position of the entry's value field, where the caller puts either the value itself
  // or an offset.
  auto entry = [&](int i, Word tag, Word type, Cardinal cnt) {
    const size_t e = dir + 2 + 12 * size_t(i);
    Put(note, e, tag, 2, n.big);
    Put(note, e + 2, type, 2, n.big);
    Put(note, e + 4, cnt, 4, n.big);
    return e + 8;
  };
  Put(note, entry(0, 1, 3, 1), 640, 2, n.big);
  Put(note, entry(1, 2, 4, 3), offset(values), 4, n.big);
  for (int i = 0; i < 3; ++i) Put(note, values + 4 * size_t(i), 7 + i, 4, n.big);
  Put(note, entry(2, 3, 2, 11), offset(values + 12), 4, n.big);
  const char serial[] = "Serial 123";
  // Eleven bytes, including the closing zero.
  std::copy(serial, serial + 11, note.begin() + values + 12);
  Put(note, entry(3, 4, 5, 1), offset(values + 24), 4, n.big);
  Put(note, values + 24, 5, 4, n.big);
  Put(note, values + 28, 2, 4, n.big);
  const size_t bytes = entry(4, 5, 1, 2);
  note[bytes] = 1, note[bytes + 1] = 2;
  b.stream.assign(size_t(at), 0xEE);
  b.stream.insert(b.stream.end(), note.begin(), note.end());
  b.size = Integer(note.size());
  return b;
}

void Read(TPxTagsHandler& h, const Built& b, bool little) {
  TMemoryStream s;
  s.WriteBuffer(b.stream.data(), Int64(b.stream.size()));
  s.SetPosition(b.at);
  h.ReadFromStream(s, b.size, little);
}

}  // namespace makernote
