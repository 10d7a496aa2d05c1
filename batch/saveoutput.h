// Where each file of a batch is written and in which format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"

class TIOParamsVals;

// One file of a batch: read from Source, written to Output. Output == Source writes the
// file over itself.
struct TSaveJob {
  std::string Source;
  std::string Output;
  bool operator==(const TSaveJob&) const = default;
};

// What a batch does with a file that is already where one of its outputs goes: replace
// it, or keep both by giving the new file a name of its own.
enum TExistingOutputs : uint8_t { eoKeepBoth, eoReplace };

// The outputs of a batch, in the order of Files. A direct Apply (ApplyAll) and
// "replace original images" write every file over itself; otherwise the file goes into the
// save folder under its own name, or under its name with the converted format's extension.
// Every output is a name of its own: when two files would meet in one name (photo.jpg and
// photo.png both converted to JPEG), or an output would fall on a file of the batch (its
// own source included: a photo is written over only by those two choices), the later one is
// named "photo (2).jpg", then "(3)" and so on. A file listed twice is saved once. Another
// file already in an output's place is replaced only when Existing says so; otherwise the
// output takes the next free name in the same way.
std::vector<TSaveJob> PlanSaveJobs(const std::vector<std::string>& Files, const TOptions& Settings,
                                   bool ApplyAll, TExistingOutputs Existing = eoKeepBoth);

// The files already on disk that the batch would replace if told to, in the order of the
// outputs: what the user is asked about before the batch starts. Files written over
// themselves by choice are not among them.
std::vector<std::string> ExistingOutputs(const std::vector<std::string>& Files, const TOptions& Settings,
                                         bool ApplyAll);

// The file type a job writes: the converted format, or the output's extension.
Integer OutputFileType(const std::string& Output, const TOptions& Settings, bool ApplyAll);

// Sets the writer parameters a job writes with: nothing for a direct Apply (the file keeps
// the parameters it was read with), JPEG quality 80 for a file kept in its format, and the
// converted format's options from the settings.
void SetOutputParams(TIOParamsVals& Params, const TOptions& Settings, bool ApplyAll);

// True when the job is converted to another format by the settings.
bool ConvertsFormat(const TOptions& Settings, bool ApplyAll);
