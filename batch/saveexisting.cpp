#include "batch/saveexisting.h"

#include "app/options.h"

bool AskAboutExistingOutputs(const std::vector<std::string>& Files, bool ApplyAll, const TAskExistingOutputs& Ask,
                             TExistingOutputs& Existing) {
  Existing = eoKeepBoth;
  const std::vector<std::string> existing = ExistingOutputs(Files, *TOptions::GetOptions(), ApplyAll);
  if (existing.empty()) return true;
  // Nobody to ask: nothing already there is replaced.
  if (!Ask) return true;
  switch (Ask(QString::fromStdString(ExistingOutputsQuestion(existing)))) {
    case raReplace: Existing = eoReplace; return true;
    case raKeepBoth: return true;
    case raCancel: break;
  }
  return false;
}
