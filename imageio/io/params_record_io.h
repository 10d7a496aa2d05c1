// The two directions of the parameter record over one list of fields: each call names the
// first version that has the field, and a record of an earlier version neither writes nor
// reads it. The reader checks every length and count against what the record still holds
// and raises EParamsRecordError, naming the field, for anything it cannot take.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "imageio/io/params_stream.h"
#include "imagebase/params/params_format_fields.h"
#include "platform/core/stream.h"
#include "platform/core/stream_reader.h"
#include "platform/core/string_list.h"
#include "platform/pximage/pixel_format.h"

class TRecordWriter {
 public:
  TRecordWriter(TStream& stream, Integer version) : stream_(stream), version_(version) {}
  Integer Version() const { return version_; }
  bool Has(Integer from) const { return version_ >= from; }

  void Int32(const Integer& v) { Put32(Cardinal(v)); }
  void Int32(Integer from, const Integer& v) { if (Has(from)) Int32(v); }
  void Int8(Integer from, const Integer& v) { if (Has(from)) PutByte(Byte(v)); }
  void Bool(Integer from, const Boolean& v) { if (Has(from)) PutByte(v ? 1 : 0); }
  template <class E> void Enum(Integer from, const E& v) { if (Has(from)) PutByte(Byte(v)); }
  void Real(Integer from, const Double& v) { if (Has(from)) stream_.WriteBuffer(&v, 8); }
  void Rgb(Integer from, const TRGB& c) {
    if (!Has(from)) return;
    const Byte b[3] = {c.b, c.g, c.r};
    stream_.WriteBuffer(b, 3);
  }
  void Text(Integer from, const std::string& s) {
    if (!Has(from)) return;
    Put32(Cardinal(s.size()));
    stream_.WriteBuffer(s.data(), Int64(s.size()));
  }
  void List(Integer from, const TStringList& list) {
    if (!Has(from)) return;
    Put32(Cardinal(list.Count()));
    for (const std::string& s : list) Text(from, s);
  }
  void Bytes(const std::vector<Byte>& b, const char*) {
    Put32(Cardinal(b.size()));
    stream_.WriteBuffer(b.data(), Int64(b.size()));
  }
  // A field that older versions stored as an int32.
  void RealOnceInt32(Integer from, Integer realFrom, const Double& v) {
    if (!Has(from)) return;
    if (Has(realFrom)) Real(from, v);
    else Int32(Integer(Trunc(v)));
  }
  // An owned object's own stream form.
  void Block(Integer from, const char*, const std::function<void(TStream&)>& save,
             const std::function<void(TStream&)>&) {
    if (Has(from)) save(stream_);
  }

 private:
  void Put32(Cardinal v) {
    const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
    stream_.WriteBuffer(b, 4);
  }
  void PutByte(Byte v) { stream_.WriteBuffer(&v, 1); }

  TStream& stream_;
  Integer version_;
};

class TRecordReader {
 public:
  // checkOnly: a trial read that only checks the record; what costs time and checks
  // nothing more (opening colour profiles) is left out.
  TRecordReader(TStream& stream, bool checkOnly) : in_(stream), check_only_(checkOnly) {}
  bool CheckOnly() const { return check_only_; }
  void SetVersion(Integer v) { version_ = v; }
  Integer Version() const { return version_; }
  bool Has(Integer from) const { return version_ >= from; }

  void Int32(Integer& v) { Check(in_.LE(v), "a number"); }
  void Int32(Integer from, Integer& v) { if (Has(from)) Int32(v); }
  void Int8(Integer from, Integer& v) {
    if (!Has(from)) return;
    Byte b = 0;
    Check(in_.U8(b), "a number");
    v = b;
  }
  void Bool(Integer from, Boolean& v) {
    if (!Has(from)) return;
    Byte b = 0;
    Check(in_.U8(b), "a flag");
    v = b != 0;
  }
  template <class E> void Enum(Integer from, E& v) {
    if (!Has(from)) return;
    Byte b = 0;
    Check(in_.U8(b), "a choice");
    if (b >= EnumCount<E>) Fail("a choice out of its range");
    v = E(b);
  }
  void Real(Integer from, Double& v) { if (Has(from)) Check(in_.LE(v), "a decimal number"); }
  void Rgb(Integer from, TRGB& c) {
    if (!Has(from)) return;
    Byte b[3];
    Check(in_.Bytes(b, 3), "a colour");
    c = TRGB{b[0], b[1], b[2]};
  }
  void Text(Integer from, std::string& s) {
    if (!Has(from)) return;
    const Integer n = Count(1, "a text");
    Check(in_.Block(s, n), "a text");
  }
  void List(Integer from, TStringList& list) {
    if (!Has(from)) return;
    // Every item takes at least its 4-byte length.
    const Integer n = Count(4, "a list");
    TStringList items;
    std::string s;
    for (Integer i = 0; i < n; ++i) {
      Text(from, s);
      items.Add(s);
    }
    list = std::move(items);
  }
  void Bytes(std::vector<Byte>& b, const char* what) {
    const Integer n = Count(1, what);
    Check(in_.Block(b, n), what);
  }
  void RealOnceInt32(Integer from, Integer realFrom, Double& v) {
    if (!Has(from)) return;
    if (Has(realFrom)) {
      Real(from, v);
    } else {
      Integer i = 0;
      Int32(i);
      v = i;
    }
  }
  void Block(Integer from, const char* what, const std::function<void(TStream&)>&,
             const std::function<void(TStream&)>& load) {
    if (!Has(from)) return;
    try {
      load(in_.Stream());
    } catch (const EParamsRecordError&) {
      throw;
    } catch (const EStreamError&) {
      Fail(what);
    }
  }
  // A count of items of at least itemSize bytes each, checked against what is left.
  Integer Count(Int64 itemSize, const char* what) {
    Integer n = 0;
    Check(in_.LE(n), what);
    if (n < 0 || Int64(n) > in_.Remaining() / itemSize) Fail(std::string(what) + " longer than the record");
    return n;
  }

  [[noreturn]] static void Fail(const std::string& what) {
    throw EParamsRecordError("The parameter record is damaged: " + what);
  }

 private:
  void Check(bool ok, const char* what) {
    if (!ok) Fail(std::string(what) + " cut off by the record's end");
  }

  TStreamReader in_;
  bool check_only_ = false;
  Integer version_ = 0;
};
