// The encoder's option text, "rate=R prg=lrcp|rlcp", and its meaning for the library: R is
// the coded size as a fraction of the uncompressed size (1 or more: lossless), the
// progression is by layer or by resolution first.
#pragma once

#include <openjpeg.h>

#include <string>

class TIOParamsVals;

// The text the parameters ask for.
std::string Jpeg2000Options(const TIOParamsVals& params);
// Sets up the library's encoder parameters from the text. False for a text it does not
// know, or a rate of 0 or less.
bool ApplyJpeg2000Options(const std::string& options, opj_cparameters_t& out);
