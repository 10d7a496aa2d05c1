// Text for a reader's eyes (title, author...) as the bytes of a PDF text string: ASCII as it
// stands, anything else as UTF-16BE after its byte order mark, so that every character
// reaches the reader whole.
#pragma once

#include <string>
#include <string_view>

std::string PdfTextString(std::string_view Utf8);
