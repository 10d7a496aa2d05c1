// Where the save dialog finds the viewer's templates and the browser's photos.
#pragma once

#include "batch/saveform.h"

class TMainForm;

// Reads the frames of this main window each time the dialog asks.
TSaveFormSources MainWindowSaveSources(TMainForm* Form);
