// The objects a PDF document is made of, each able to write itself as PDF text. Arrays,
// dictionaries and streams own their members.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/stream.h"
#include "platform/core/types.h"

class TPxPDFObject {
 public:
  virtual ~TPxPDFObject() = default;
  // Records the stream position in Position, then writes the object's text.
  virtual void Write(TStream& Stream) = 0;

  Integer Index = 0;  // the object number once the object is listed; 0 before
  Int64 Position = 0;

 protected:
  void Mark(TStream& Stream) { Position = Stream.Position(); }
};

// "5 0 R": a reference to object 5, generation 0.
class TPxPDFRefObject : public TPxPDFObject {
 public:
  TPxPDFRefObject(Integer ObjNumber, Integer GenNumber) : ObjectNumber(ObjNumber), GenerationNumber(GenNumber) {}
  void Write(TStream& Stream) override;
  Integer ObjectNumber;
  Integer GenerationNumber;
};

class TPxPDFBooleanObject : public TPxPDFObject {
 public:
  explicit TPxPDFBooleanObject(bool vv) : Value(vv) {}
  void Write(TStream& Stream) override;
  bool Value;
};

// At most 15 significant digits, whole numbers without a point, "." whatever the locale.
class TPxPDFNumericObject : public TPxPDFObject {
 public:
  explicit TPxPDFNumericObject(Double vv) : Value(vv) {}
  void Write(TStream& Stream) override;
  Double Value;
};

// A literal string of bytes in parentheses; line breaks, tabs, parentheses and backslashes
// escaped. Text for a reader's eyes goes through PdfTextString first.
class TPxPDFStringObject : public TPxPDFObject {
 public:
  explicit TPxPDFStringObject(std::string vv) : Value(std::move(vv)) {}
  void Write(TStream& Stream) override;
  std::string Value;
};

// "/" and the name; bytes outside "!" to "~", "#" and the delimiters as "#" and two
// hexadecimal digits ("a b" gives /a#20b).
class TPxPDFNameObject : public TPxPDFObject {
 public:
  explicit TPxPDFNameObject(std::string vv) : Value(std::move(vv)) {}
  void Write(TStream& Stream) override;
  std::string Value;
};

// "[", each item followed by a blank, "]".
class TPxPDFArrayObject : public TPxPDFObject {
 public:
  void Write(TStream& Stream) override;
  void Add(std::unique_ptr<TPxPDFObject> Item) { Items.push_back(std::move(Item)); }
  std::vector<std::unique_ptr<TPxPDFObject>> Items;
};

// "<< ", each entry as "/" key, a blank, the value and a line feed, ">>"; entries keep the
// order they were given in.
class TPxPDFDictionaryObject : public TPxPDFObject {
 public:
  void Write(TStream& Stream) override;
  void Add(std::string Key, std::unique_ptr<TPxPDFObject> Value);
  void Insert(size_t Pos, std::string Key, std::unique_ptr<TPxPDFObject> Value);
  // Replaces the value of an entry, or adds the entry.
  void Set(const std::string& Key, std::unique_ptr<TPxPDFObject> Value);
  TPxPDFObject* Find(const std::string& Key) const;
  size_t Count() const { return items_.size(); }
  const std::string& Key(size_t i) const { return items_[i].first; }

 private:
  std::vector<std::pair<std::string, std::unique_ptr<TPxPDFObject>>> items_;
};

// Its dictionary (Length set to the data's length), "stream", the bytes, "endstream". The
// bytes stay in memory or, once FlushToCache moved them, in a temporary file of their own,
// deleted with the object.
class TPxPDFStreamObject : public TPxPDFObject {
 public:
  TPxPDFStreamObject();
  static std::unique_ptr<TPxPDFStreamObject> CreateCopy(const void* copydata, Int64 copylength);
  // Raises EReadError when the temporary file gives back fewer bytes than it took.
  void Write(TStream& Stream) override;
  // Moves the data to a new temporary file; False (the data kept in memory) when the file
  // could not be made or did not take every byte.
  bool FlushToCache();

  TPxPDFDictionaryObject& Dict() { return *dict_; }
  // The bytes, taken over without a copy; the length becomes theirs.
  void SetData(std::vector<Byte> Data) {
    data_ = std::move(Data);
    length_ = Int64(data_.size());
  }
  const std::vector<Byte>& Data() const { return data_; }
  Int64 Length() const { return length_; }
  bool Cached() const { return cache_ != nullptr; }

 private:
  std::vector<Byte> data_;
  Int64 length_ = 0;
  std::unique_ptr<TPxPDFDictionaryObject> dict_;
  std::unique_ptr<TStream> cache_;
};

// Short constructors for building the object graph.
inline std::unique_ptr<TPxPDFObject> PdfName(std::string v) { return std::make_unique<TPxPDFNameObject>(std::move(v)); }
inline std::unique_ptr<TPxPDFObject> PdfNumber(Double v) { return std::make_unique<TPxPDFNumericObject>(v); }
inline std::unique_ptr<TPxPDFObject> PdfBool(bool v) { return std::make_unique<TPxPDFBooleanObject>(v); }
inline std::unique_ptr<TPxPDFObject> PdfRef(const TPxPDFObject& o) { return std::make_unique<TPxPDFRefObject>(o.Index, 0); }
