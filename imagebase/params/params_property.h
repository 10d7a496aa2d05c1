// Declaration helpers for the parameters object's many properties. Each property X keeps
// its value in a public field fX, which codecs may write directly when they must bypass a
// linking rule; callers read X() and write SetX(v).
#pragma once

#include <utility>

// A property that reads and writes its field with no further effect.
#define BW_PROPERTY(Type, Name)                              \
 public:                                                     \
  Type f##Name{};                                            \
  const Type& Name() const { return f##Name; }               \
  void Set##Name(Type v) { f##Name = std::move(v); }

// A property whose writer keeps other fields in step; the owning class defines SetName.
#define BW_LINKED_PROPERTY(Type, Name)                       \
 public:                                                     \
  Type f##Name{};                                            \
  const Type& Name() const { return f##Name; }

// A property that callers only read; its producer (a reader) writes the field.
#define BW_READONLY_PROPERTY(Type, Name) BW_LINKED_PROPERTY(Type, Name)
