// Whether HD Photo images can be coded on this machine: the codec library loads.
#pragma once

// Asked once per process; the answer is remembered.
bool IsWicAvailable();

// Tests switch the library off to see the system without it: IsWicAvailable answers false
// while the switch is on, whatever the machine has.
void SwitchOffHdPhotoForTesting(bool off);

// The reason of every HD Photo operation refused for want of the library.
inline constexpr char kHdPhotoUnavailableReason[] = "HD Photo: the codec library cannot be loaded on this system";
