// Whether HD Photo images can be coded on this machine: the codec library loads.
#pragma once

// Asked once per process; the answer is remembered.
bool IsWicAvailable();
