// The one question a batch asks before it writes anything: what becomes of the files that
// already stand where its outputs go.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "batch/saveoutput.h"
#include "platform/widgets/messagebox.h"

using TAskExistingOutputs = std::function<TReplaceAnswer(const QString& text)>;

// With the settings as they stand: when files are in the way of the batch's outputs, asks
// once (replace them, keep both, or cancel) and sets Existing. Without files in the way,
// nothing is asked. False when the user cancelled: nothing may be written then.
bool AskAboutExistingOutputs(const std::vector<std::string>& Files, bool ApplyAll, const TAskExistingOutputs& Ask,
                             TExistingOutputs& Existing);

// The name the batch gives, when both are kept, to the new file that would otherwise
// replace InTheWay (one of ExistingOutputs); "" when no output of the batch falls there.
// The batch's own plan names it, so the question shows the name the file will have.
std::string KeptBothName(const std::vector<std::string>& Files, const TOptions& Settings, bool ApplyAll,
                         const std::string& InTheWay);

// The question put to the user about the files in the way: the folder and the first few of
// them, and KeptAs as the example of a name of its own.
std::string ExistingOutputsQuestion(const std::vector<std::string>& Existing, const std::string& KeptAs);
