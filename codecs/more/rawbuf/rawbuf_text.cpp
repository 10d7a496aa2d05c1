#include "codecs/more/rawbuf/rawbuf_text.h"

#include <charconv>
#include <cstdio>

namespace {

// A run longer than this is cut; the byte after the last digit kept is dropped with it.
constexpr size_t kMaxRun = 34;

int DigitValue(Byte b, bool hex) {
  if (b >= '0' && b <= '9') return b - '0';
  if (hex && b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

bool IsFloatChar(Byte b) {
  return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.' || b == ',' || b == 'e' || b == 'E';
}

bool StartsFloat(Byte b) { return (b >= '0' && b <= '9') || b == '+' || b == '-' || b == '.'; }

}  // namespace

Cardinal TRawTextReader::NextInteger() {
  Byte b = 0;
  do {
    if (!in_.ReadByte(b)) return 0;
  } while (DigitValue(b, hex_) < 0);
  // Decimal runs keep their digits until the end so that an overlong run can be refused
  // as a whole, as a text-to-integer conversion refuses it.
  Cardinal hex_value = 0;
  Int64 decimal = 0;
  bool too_big = false;
  size_t taken = 0;
  for (int d = DigitValue(b, hex_); d >= 0; d = DigitValue(b, hex_)) {
    hex_value = hex_value * 16 + Cardinal(d);
    decimal = decimal * 10 + d;
    if (decimal > INT32_MAX) {
      too_big = true;
      decimal = 0;
    }
    if (++taken == kMaxRun) {
      in_.ReadByte(b);
      break;
    }
    if (!in_.ReadByte(b)) break;
  }
  if (hex_) return hex_value;
  return too_big ? 0 : Cardinal(decimal);
}

Single TRawTextReader::NextFloat() {
  Byte b = 0;
  do {
    if (!in_.ReadByte(b)) return 0;
  } while (!StartsFloat(b));
  char run[kMaxRun];
  size_t n = 0;
  for (; IsFloatChar(b); ) {
    run[n++] = b == ',' ? '.' : char(b);
    if (n == kMaxRun) {
      in_.ReadByte(b);
      break;
    }
    if (!in_.ReadByte(b)) break;
  }
  const char* first = run;
  if (n > 0 && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, run + n, value);
  if (error != std::errc() || end == first) return 0;
  return Single(value);
}

void AppendRawTextInteger(std::string& out, Cardinal value, bool hex) {
  char text[16];
  const int n = hex ? std::snprintf(text, sizeof text, "%04X\n", value)
                    : std::snprintf(text, sizeof text, "%u\n", value);
  out.append(text, size_t(n));
}

void AppendRawTextFloat(std::string& out, Single value) {
  char text[40];
  const auto [end, error] = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 15);
  out.append(text, error == std::errc() ? end : text);
  out += '\n';
}
