#include "imagebase/setup/image_io_unit.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "imagebase/cms/cms_convert.h"
#include "imagebase/registry/registry.h"

namespace {

// Built on first use: registrations run during static initialisation, in no fixed order.
struct TUnitState {
  std::mutex lock;
  std::vector<TImageIOUnitStep> steps;
  bool done = false;
};

TUnitState& UnitState() {
  static TUnitState state;
  return state;
}

}  // namespace

void EnsureImageIOUnit() {
  static std::once_flag once;
  std::call_once(once, [] {
    TUnitState& state = UnitState();
    std::vector<TImageIOUnitStep> steps;
    {
      const std::lock_guard hold(state.lock);
      steps = state.steps;
      state.done = true;
    }
    // The codecs' defaults come first: the parameters and the registry read those slots.
    for (TImageIOUnitStep step : steps) step(PxGlobalSettings());
    InitFileFormats();
    InstallColorManagement();
  });
}

bool AddImageIOUnitStep(TImageIOUnitStep Step) {
  TUnitState& state = UnitState();
  bool late = false;
  {
    const std::lock_guard hold(state.lock);
    if (!Step || std::find(state.steps.begin(), state.steps.end(), Step) != state.steps.end()) return true;
    state.steps.push_back(Step);
    late = state.done;
  }
  if (late) Step(PxGlobalSettings());
  return true;
}

void FinalizeImageIOUnit() { FreeFileFormats(); }
