/*
 * Writes the PDF object types in their document syntax. Arrays and dictionaries own their children
 * and write them recursively, so one call on a numbered object puts out its whole direct content,
 * while a reference writes just the number of another object. A stream object keeps its bytes in
 * memory until FlushToCache moves them to a temporary file, and Write takes them from whichever
 * place holds them.
 */
#include "codecs/more/pdf/pdf_objects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {

void Put(TStream& s, std::string_view text) { s.Write(text.data(), Int64(text.size())); }

// Gives up to 15 significant digits, and "0" for infinities and NaN. A result with an exponent is
// redone with six decimals and trimmed: 0.00001 comes as "1e-05", then "0.000010", and ends as
// "0.00001". The decimal point stops the trimming, so the zeros of 1e20 survive. A tiny negative
// value shrinks to "-0" and is written as "0".
std::string NumberText(Double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  std::string text(buf, r.ptr);
  // Numbers in a document have no exponent.
  if (text.find('e') != std::string::npos) {
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
    text.assign(buf, r.ptr);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

void PutName(TStream& s, std::string_view name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "/";
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127. A space, for example, turns
  // "A B" into "/A#20B".
  for (unsigned char c : name) {
    if (c < '!' || c > '~' || std::string_view("#()<>[]{}/%").find(char(c)) != std::string_view::npos) {
      text += '#';
      text += kHex[c >> 4];
      text += kHex[c & 15];
    } else {
      text += char(c);
    }
  }
  Put(s, text);
}

}  // namespace

void TPxPDFRefObject::Write(TStream& Stream) {
  Mark(Stream);
  Put(Stream, std::to_string(ObjectNumber) + " " + std::to_string(GenerationNumber) + " R");
}

void TPxPDFBooleanObject::Write(TStream& Stream) {
  Mark(Stream);
  Put(Stream, Value ? "true" : "false");
}

void TPxPDFNumericObject::Write(TStream& Stream) {
  Mark(Stream);
  Put(Stream, NumberText(Value));
}

void TPxPDFStringObject::Write(TStream& Stream) {
  Mark(Stream);
  std::string text = "(";
  for (char c : Value) {
    switch (c) {
      case '\b': text += "\\b"; break;
      case '\t': text += "\\t"; break;
      case '\n': text += "\\n"; break;
      case '\f': text += "\\f"; break;
      // A bare carriage return inside a literal string would be read back as a line feed, so it
      // has to be escaped.
      case '\r': text += "\\r"; break;
      case '(': text += "\\("; break;
      case ')': text += "\\)"; break;
      case '\\': text += "\\\\"; break;
      default: text += c;
    }
  }
  text += ')';
  Put(Stream, text);
}

void TPxPDFNameObject::Write(TStream& Stream) {
  Mark(Stream);
  PutName(Stream, Value);
}

void TPxPDFArrayObject::Write(TStream& Stream) {
  Mark(Stream);
  Put(Stream, "[");
  for (const auto& item : Items) {
    item->Write(Stream);
    Put(Stream, " ");
  }
  Put(Stream, "]");
}

// Does not look for an existing key, so a second Add of the same key writes it twice; Set is the
// call that replaces.
void TPxPDFDictionaryObject::Add(std::string Key, std::unique_ptr<TPxPDFObject> Value) {
  items_.emplace_back(std::move(Key), std::move(Value));
}

void TPxPDFDictionaryObject::Insert(size_t Pos, std::string Key, std::unique_ptr<TPxPDFObject> Value) {
  // A position past the end appends: 9 in a dictionary of three entries acts as 3.
  items_.emplace(items_.begin() + std::ptrdiff_t(std::min(Pos, items_.size())), std::move(Key), std::move(Value));
}

void TPxPDFDictionaryObject::Set(const std::string& Key, std::unique_ptr<TPxPDFObject> Value) {
  for (auto& item : items_)
    if (item.first == Key) {
      // The entry keeps its place, but the old value is destroyed, and with it the target of a
      // pointer Find gave out earlier.
      item.second = std::move(Value);
      return;
    }
  Add(Key, std::move(Value));
}

TPxPDFObject* TPxPDFDictionaryObject::Find(const std::string& Key) const {
  for (const auto& item : items_)
    if (item.first == Key) return item.second.get();
  return nullptr;
}

void TPxPDFDictionaryObject::Write(TStream& Stream) {
  Mark(Stream);
  Put(Stream, "<< ");
  for (const auto& [key, value] : items_) {
    PutName(Stream, key);
    Put(Stream, " ");
    value->Write(Stream);
    Put(Stream, "\n");
  }
  Put(Stream, ">>");
}

TPxPDFStreamObject::TPxPDFStreamObject() : dict_(std::make_unique<TPxPDFDictionaryObject>()) {
  // Holds the first place for the length; Write puts in the real value.
  dict_->Add("Length", PdfNumber(0));
}

std::unique_ptr<TPxPDFStreamObject> TPxPDFStreamObject::CreateCopy(const void* copydata, Int64 copylength) {
  auto s = std::make_unique<TPxPDFStreamObject>();
  const Byte* bytes = static_cast<const Byte*>(copydata);
  if (copylength > 0) s->data_.assign(bytes, bytes + copylength);
  s->length_ = std::max<Int64>(copylength, 0);
  return s;
}

bool TPxPDFStreamObject::FlushToCache() {
  try {
    auto file = std::make_unique<TPxTemporaryFileStream>();
    if (file->Write(data_.data(), Int64(data_.size())) != Int64(data_.size())) return false;
    // The file is adopted only after a full write, so on failure the bytes are still in memory and
    // Write can use them.
    cache_ = std::move(file);
  } catch (const std::exception&) {
    return false;
  }
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<Byte>().swap(data_);
  return true;
}

void TPxPDFStreamObject::Write(TStream& Stream) {
  Mark(Stream);
  dict_->Set("Length", PdfNumber(Double(length_)));
  dict_->Write(Stream);
  Put(Stream, "\nstream\n");
  if (cache_) {
    // Writing the cache left its position at the end, so it is rewound before reading.
    cache_->SetPosition(0);
    // At most 1 MiB is held at a time: 2,500,000 bytes go out as 1,048,576 twice and then 402,848.
    // With a length of 0 the chunk is empty and the loop does not run.
    std::vector<Byte> chunk(size_t(std::min<Int64>(length_, 1 << 20)));
    for (Int64 left = length_; left > 0;) {
      const Int64 n = std::min<Int64>(left, Int64(chunk.size()));
      cache_->ReadBuffer(chunk.data(), n);
      Stream.Write(chunk.data(), n);
      left -= n;
    }
  } else {
    Stream.Write(data_.data(), std::min<Int64>(length_, Int64(data_.size())));
  }
  Put(Stream, "\nendstream");
}
