// The import manager: knows the cameras and cards and runs imports from them. Exists once,
// through GetImport.
#pragma once

#include <string>

#include "app/imptypes.h"
#include "app/singleton.h"

class TImport {
 public:
  static TImport* GetImport();
  static void FreeImport();
  // Always raises "Cant create class TImport".
  TImport();
  ~TImport();

  // Starts an import from the device of that name (a camera's name or a card's mount point).
  void StartImportByName(const std::string& name, TDeviceType device_type);

 private:
  friend class TSingletonHolder<TImport>;
  explicit TImport(TSingletonHolder<TImport>::TTag);
};
