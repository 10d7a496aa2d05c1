#include "tests/support/crw_file.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "codecs/common/le_bytes.h"

namespace bwtest {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 2);
  PokeLE16(out.data() + out.size() - 2, Word(v));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  PokeLE32(out.data() + out.size() - 4, v);
}

// A canonical Huffman code from the number of codes of each length (1 to 16) and the values
// in code order: value -> (code, length).
using TCode = std::map<int, std::pair<uint32_t, int>>;
TCode CanonicalCode(const std::array<int, 16>& counts, const std::vector<int>& values) {
  TCode code;
  uint32_t next = 0;
  size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int n = 0; n < counts[size_t(length - 1)]; ++n) code[values[k++]] = {next++, length};
    next <<= 1;
  }
  return code;
}

// The camera's first pair of tables (the one a file without a table choice uses): the first
// codes the first coefficient of each block, by its number of bits; the second the others,
// by run and number of bits, 0 ending the block. Only the shorter codes of the second table
// are needed here.
const TCode& FirstTable() {
  static const TCode code = CanonicalCode({0, 1, 4, 2, 3, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                          {0x04, 0x03, 0x05, 0x06, 0x02, 0x07, 0x01, 0x08, 0x09, 0x00, 0x0a, 0x0b, 0xff});
  return code;
}
const TCode& SecondTable() {
  static const TCode code = CanonicalCode({0, 2, 2, 2, 1, 4, 2, 1, 2, 0, 0, 0, 0, 0, 0, 0},
                                          {0x03, 0x04, 0x02, 0x05, 0x01, 0x06, 0x07, 0x08, 0x12, 0x13, 0x11, 0x14, 0x09, 0x15, 0x22, 0x00});
  return code;
}

// Bits, most significant first, with a zero byte stuffed after every 0xFF.
class TBitWriter {
 public:
  void Put(uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      acc_ = (acc_ << 1) | ((bits >> i) & 1);
      if (++n_ == 8) {
        out_.push_back(uint8_t(acc_));
        if (acc_ == 0xFF) out_.push_back(0);
        acc_ = n_ = 0;
      }
    }
  }
  void Code(const TCode& table, int value) {
    const auto& [bits, length] = table.at(value);
    Put(bits, length);
  }
  // A difference as its number of bits and those bits (negative ones offset by 2^n - 1).
  void Difference(const TCode& table, int d, int run = 0) {
    int n = 0;
    while ((std::abs(d) >> n) != 0) ++n;
    Code(table, (run << 4) | n);
    if (n) Put(uint32_t(d > 0 ? d : d + (1 << n) - 1), n);
  }
  std::vector<uint8_t> Finish() {
    Put(0, 32);  // the decoder reads ahead
    while (n_) Put(0, 1);
    return std::move(out_);
  }

 private:
  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  int n_ = 0;
};

int EvenValue(int block, int y) { return 512 + (48 * block + 4 * y) % 400; }
int OddValue(int block, int y) { return 512 - (8 * block + 2 * y) % 120; }

// Each block holds 64 pixels of one row. Every row starts both its colours at 512; a block's
// first coefficient, added up over all blocks so far, moves the even pixels' level from the
// block's first pixel on, its second coefficient the odd pixels' from the second pixel on.
std::vector<uint8_t> SensorData(int width, int height) {
  TBitWriter bits;
  const int per_row = width / 64;
  int carry = 0;
  for (int y = 0; y < height; ++y)
    for (int b = 0; b < per_row; ++b) {
      if (y == 0 && b == 0) {
        // Nothing to change in the first block: its first coefficient skipped, then the end of
        // the block. Eight 1 bits and more: the data begin with 0xFF 0x00, which tells the
        // decoders the file stores no separate low bits.
        bits.Code(FirstTable(), 0xff);
        bits.Code(SecondTable(), 0x00);
        continue;
      }
      const int even_step = b == 0 ? EvenValue(0, y) - 512 : EvenValue(b, y) - EvenValue(b - 1, y);
      const int odd_step = b == 0 ? OddValue(0, y) - 512 : OddValue(b, y) - OddValue(b - 1, y);
      bits.Difference(FirstTable(), even_step - carry);
      carry = even_step;
      if (odd_step != 0) bits.Difference(SecondTable(), odd_step);
      bits.Code(SecondTable(), 0x00);
    }
  return bits.Finish();
}

std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> out;
  for (uint16_t w : words) Put16(out, w);
  return out;
}

}  // namespace

std::vector<uint8_t> CiffHeap::Build() const {
  std::vector<uint8_t> out;
  std::vector<std::pair<uint32_t, uint32_t>> places;
  for (const Entry& e : entries) {
    places.push_back({uint32_t(out.size()), uint32_t(e.value.size())});
    out.insert(out.end(), e.value.begin(), e.value.end());
  }
  const uint32_t dir = uint32_t(out.size());
  Put16(out, uint32_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    Put16(out, entries[i].type);
    if (entries[i].self_pointing) {
      Put32(out, 0);  // filled below with the heap's whole length
      Put32(out, 0);
    } else {
      Put32(out, places[i].second);
      Put32(out, places[i].first);
    }
  }
  Put32(out, dir);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].self_pointing) {
      const size_t at = dir + 2 + 10 * i + 2;
      const uint32_t n = uint32_t(out.size());
      for (int b = 0; b < 4; ++b) out[at + size_t(b)] = uint8_t(n >> (8 * b));
    }
  return out;
}

std::vector<uint8_t> CiffFile(const CiffHeap& root) {
  std::vector<uint8_t> file = {'I', 'I', 26, 0, 0, 0, 'H', 'E', 'A', 'P', 'C', 'C', 'D', 'R', 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> heap = root.Build();
  file.insert(file.end(), heap.begin(), heap.end());
  return file;
}

std::vector<uint8_t> CiffTexts(const std::string& a, const std::string& b) {
  std::vector<uint8_t> v(a.begin(), a.end());
  v.push_back(0);
  if (!b.empty()) {
    v.insert(v.end(), b.begin(), b.end());
    v.push_back(0);
  }
  return v;
}

int CrwSensorValue(int x, int y) { return x % 2 == 0 ? EvenValue(x / 64, y) : OddValue(x / 64, y); }

std::vector<uint8_t> MakeCrw(const CrwPicture& p) {
  // The sensor data sit at file offset 540, the first value of the root heap (which starts
  // at 26). The decoders look for separate low bits in the file's first 16 KB: the values
  // after the sensor data (the JPEGs) lie beyond, and the padding is zeros.
  std::vector<uint8_t> sensor(514);
  const std::vector<uint8_t> data = SensorData(p.width, p.height);
  sensor.insert(sensor.end(), data.begin(), data.end());
  if (sensor.size() < 0x4000) sensor.resize(0x4000);

  CiffHeap texts{{{0x080A, CiffTexts(p.make, p.model)}}};
  CiffHeap properties{{
      {0x1031, Words({0, uint16_t(p.width), uint16_t(p.height), 0, 0, 0})},  // the sensor's size
      {0x1810, {}},                                                             // the image's, below
  }};
  // Width, height, pixel aspect (a float, 1) and turn.
  std::vector<uint8_t>& info = properties.entries[1].value;
  Put32(info, uint32_t(p.width));
  Put32(info, uint32_t(p.height));
  Put32(info, 0x3F800000);
  Put32(info, 0);
  CiffHeap root{{{0x2005, sensor}, {0x300A, texts.Build()}, {0x300B, properties.Build()}}};
  if (!p.preview_jpeg.empty()) root.entries.push_back({0x2007, p.preview_jpeg});
  if (!p.thumbnail_jpeg.empty()) root.entries.push_back({0x2008, p.thumbnail_jpeg});
  return CiffFile(root);
}

}  // namespace bwtest
