// A shared library that is no format plug-in: it lacks the exports.
extern "C" __attribute__((visibility("default"))) int NotAPlugin() { return 1; }
