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
