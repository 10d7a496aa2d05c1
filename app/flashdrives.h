// Memory cards: removable mounts that hold a "DCIM" folder.
#pragma once

#include <vector>

#include "app/imptypes.h"
#include "platform/os/mounts.h"

// Empties the list, then adds every readable removable mount with a "DCIM" folder (in any
// letter case), in the order of the mount table, each mount point once.
void GetFlashDrives(TFlashArray& drives, const TMountSource& source = TMountSource());

// True when a device of the list bears this name exactly.
bool DeviceInList(const std::string& name, const std::vector<TDevice>& devices);
