// An open PDF document: its objects in number order and the owners of those that make
// its pages.
#pragma once

#include <memory>
#include <vector>

#include "codecs/more/pdf/pdf_objects.h"

struct TPdfDocument {
  std::vector<TPxPDFObject*> Objects;  // every numbered object, object n at n - 1
  std::vector<std::unique_ptr<TPxPDFDictionaryObject>> Pages;
  std::vector<std::unique_ptr<TPxPDFStreamObject>> Images;
  std::vector<std::unique_ptr<TPxPDFStreamObject>> Contents;
  std::unique_ptr<TPxPDFDictionaryObject> Resources;
  std::unique_ptr<TPxPDFDictionaryObject> Catalog;
  TPxPDFDictionaryObject* XObjects = nullptr;  // inside Resources
};

// Appends Object to the document's list; it takes the next object number.
void AddPdfObject(TPdfDocument& Document, TPxPDFObject& Object);
