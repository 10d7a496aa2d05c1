// Text of imaging annotation marks drawn with Qt's fonts: the image layer has none of its
// own, so a program that shows annotations installs this painter once at start.
#pragma once

// Safe to call more than once; the painter may then run on any thread.
void InstallAnnotTextPainter();
