// Placeholder until plug-in loading lands: no library is loaded, no format is added.
#include "imageio/io/format_plugin_load.h"

Integer LoadFormatPlugin(const std::string&) { return 0; }
