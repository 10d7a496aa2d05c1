// The save engine: writes batches of images on worker threads. Exists once, through GetSave.
#pragma once

#include "app/singleton.h"

class TSaveEngine {
 public:
  static TSaveEngine* GetSave();
  static void FreeSave();
  // Always raises "Cant create class TSaveEngine".
  TSaveEngine();
  ~TSaveEngine();

 private:
  friend class TSingletonHolder<TSaveEngine>;
  explicit TSaveEngine(TSingletonHolder<TSaveEngine>::TTag);
};
