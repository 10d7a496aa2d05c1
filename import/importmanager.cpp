#include "import/importmanager.h"

TImport* TImport::GetImport() { return TSingletonHolder<TImport>::Get(); }
void TImport::FreeImport() { TSingletonHolder<TImport>::Free(); }
TImport::TImport() { RaiseCantCreateClass("TImport"); }
TImport::TImport(TSingletonHolder<TImport>::TTag) {}
TImport::~TImport() = default;

void TImport::StartImportByName(const std::string&, TDeviceType) {}

void TImport::ReceiveProgressPointers(std::atomic<Integer>* PCamPr, TSharedText* PDevFile, std::atomic<bool>* PCan,
                                      std::atomic<Integer>* SFiles) {
  PCameraPr = PCamPr;
  PDeviceFile = PDevFile;
  PCancel = PCan;
  PSFiles = SFiles;
}
