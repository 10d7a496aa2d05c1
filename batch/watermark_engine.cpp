/*
 * Manages the watermark templates: it lists the .bwt files of a folder on a worker thread, shows
 * them in a combo box, and loads, saves and deletes the current one. TemplatesList and the box
 * hold the same entries in the same order, so CurIndex serves for both, and entry 0 is the empty
 * template without a file. EditingMode is true while the code itself changes the box, which keeps
 * TemplatesBoxChange from taking that for a user's choice.
 */
#include "batch/watermark_engine.h"

#include <QComboBox>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/filenames.h"
#include "batch/watermark_file.h"
#include "batch/woptionsform.h"
#include "platform/core/exception.h"
#include "platform/widgets/messagebox.h"
#include "ui/imageview.h"

namespace {

// SelectTemplate recognises the empty template by this text, not by its index.
const QString kEmptyTemplate = "[Empty template]";
const QString kCantSave = "Can't save template to file!";

}  // namespace

// Errors go into error codes instead of being thrown: a missing folder gives an empty list, and an
// error midway ends the walk with the files found so far. The result is sorted because directory
// order is unspecified.
std::vector<std::string> ListTemplateFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::filesystem::path& p = it->path();
    // A separate code, so an entry whose type can't be read is skipped without ending the loop.
    std::error_code type_ec;
    if (it->is_regular_file(type_ec) && p.extension() == ".bwt") files.push_back(p.string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TWatermarkEngine::TWatermarkEngine(const TVisualWatermarksControls& Contr, const std::string& folder)
    : Controls(Contr), folder_(folder) {
  // The window is looked up at each question: the options window may come or go meanwhile.
  ConfirmOkCancel = [this](const QString& text) { return ::ConfirmOkCancel(DialogParent(), text); };
  ConfirmYesNo = [this](const QString& text) { return ::ConfirmYesNo(DialogParent(), text); };
  AskTemplateName = [this](QString& name) {
    return InputBox(DialogParent(), "Enter your template name", "Saving template", name);
  };
  ShowError = [this](const QString& text) { ShowErrorMessage(DialogParent(), text); };
  // A current template from the start, so the viewer's buttons always have one to work on.
  CurrentTemplate = std::make_unique<TWatermarkTemplate>(Controls);
  UpdateTemplatesList();
  EditingMode = false;
  connect(Controls.TemplatesBox, &QComboBox::currentIndexChanged, this, &TWatermarkEngine::TemplatesBoxChange);
}

// The worker uses this object, so it must have ended before the members go. The flag is read only
// after the folder has been listed, so the join may wait for that.
TWatermarkEngine::~TWatermarkEngine() {
  cancel_ = true;
  if (UpdateThread.joinable()) UpdateThread.join();
}

QWidget* TWatermarkEngine::DialogParent() const {
  // The options window is made after the viewer, so the manager may not have it yet.
  QWidget* options = Controls.OptionsForm ? Controls.OptionsForm : WOptionsForm;
  if (options && options->isVisible()) return options;
  return Controls.ImageView ? Controls.ImageView->window() : nullptr;
}

std::string TWatermarkEngine::TemplatePath(const QString& name) const {
  return (std::filesystem::path(folder_) / (name.toStdString() + ".bwt")).string();
}

void TWatermarkEngine::UpdateTemplatesList() {
  TemplatesList = {kEmptyTemplate};
  // Assigning to a std::thread that is still joinable terminates the program, so an earlier
  // listing is waited for first.
  if (UpdateThread.joinable()) UpdateThread.join();
  QPointer<TWatermarkEngine> self(this);
  UpdateThread = std::thread([this, self, folder = folder_] {
    std::vector<std::string> files = ListTemplateFiles(folder);
    if (cancel_) return;
    // Delivered on the GUI thread; dropped when the manager has gone meanwhile.
    QMetaObject::invokeMethod(
        this,
        [self, files = std::move(files)] {
          if (self) self->TemplatesListed(files);
        },
        Qt::QueuedConnection);
  });
}

void TWatermarkEngine::TemplatesListed(const std::vector<std::string>& files) {
  for (const std::string& f : files) TemplatesList.append(QString::fromStdString(ExtractNameWithoutExt(f)));
  SelectTemplate(0);
  // Clearing and filling the box signals index changes, which would otherwise start a save
  // question and a template switch.
  EditingMode = true;
  Controls.TemplatesBox->clear();
  Controls.TemplatesBox->addItems(TemplatesList);
  Controls.TemplatesBox->setCurrentIndex(0);
  EditingMode = false;
  listed_ = true;
}

// The file is read before anything is replaced, so after a failed read the current template and
// CurIndex are unchanged and the caller can put the box back.
bool TWatermarkEngine::SelectTemplate(int Index) {
  if (Index < 0 || Index >= TemplatesList.size()) return false;
  if (!Controls.OptionsForm) Controls.OptionsForm = WOptionsForm;
  if (TemplatesList[Index] != kEmptyTemplate) {
    const std::string path = TemplatePath(TemplatesList[Index]);
    TWatermarksArray watermarks;
    try {
      watermarks = ReadWatermarksFile(path);
    } catch (const Exception& e) {
      ShowError("Can't read template file " + QString::fromStdString(path) + ": " + QString::fromStdString(e.Message()));
      return false;
    }
    CurIndex = Index;
    // Destroyed first on purpose: a plain assignment would construct the new template while the
    // old one still existed on the same controls.
    CurrentTemplate.reset();
    CurrentTemplate = std::make_unique<TWatermarkTemplate>(Controls, path, watermarks);
  } else {
    CurIndex = Index;
    CurrentTemplate.reset();
    // While the window closes there is no current template, so code that runs then must accept a
    // null one.
    if (Controls.OptionsForm && Controls.OptionsForm->isVisible()) Controls.OptionsForm->close();
    CurrentTemplate = std::make_unique<TWatermarkTemplate>(Controls);
  }
  return true;
}

// Leaves EditingMode false whatever it was before, so a caller that still needs it true has to set
// it again.
void TWatermarkEngine::SetBoxIndex(int Index) {
  EditingMode = true;
  Controls.TemplatesBox->setCurrentIndex(Index);
  EditingMode = false;
}

void TWatermarkEngine::TemplatesBoxChange(int Index) {
  if (EditingMode || Index == CurIndex) return;
  // Unsaved changes are offered for saving before another template replaces them; a save
  // under a new name changes the box, so the user's choice is taken first.
  const QString chosen = Controls.TemplatesBox->itemText(Index);
  CheckToSave();
  // Looked up by name in the list as it is after a possible save.
  const int target = int(TemplatesList.indexOf(chosen));
  if (target < 0 || !SelectTemplate(target)) {
    SetBoxIndex(CurIndex);
    return;
  }
  // A save under a new name has moved the box to that entry; this brings it back to the user's
  // choice.
  SetBoxIndex(target);
}

void TWatermarkEngine::SaveCurrentTemplate() {
  if (!CurrentTemplate || CurrentTemplate->WatermarksCount() == 0) return;
  // A listed template is written to its own file without a question; only the empty one needs a
  // name.
  if (CurIndex > 0) {
    if (!CurrentTemplate->SaveToFile(TemplatePath(TemplatesList[CurIndex]))) ShowError(kCantSave);
    return;
  }
  QString name;
  if (!AskTemplateName(name)) return;
  if (!IsValidFileName(name.toStdString())) {
    ShowError(kCantSave);
    return;
  }
  const std::string path = TemplatePath(name);
  std::error_code ec;
  if (std::filesystem::exists(path, ec) &&
      !ConfirmOkCancel("This template already exists. Do you want to overwrite it?"))
    return;
  if (!CurrentTemplate->SaveToFile(path)) {
    ShowError(kCantSave);
    return;
  }
  CurrentTemplate->FileName = path;
  // Overwriting a listed template makes that entry current instead of listing it twice.
  int index = int(TemplatesList.indexOf(name));
  // With the entries empty, A and B, saving as C appends it and gives index 3, while saving as A
  // finds index 1 and appends nothing.
  if (index <= 0) {
    TemplatesList.append(name);
    EditingMode = true;
    Controls.TemplatesBox->addItem(name);
    EditingMode = false;
    index = int(TemplatesList.size()) - 1;
  }
  CurIndex = index;
  SetBoxIndex(index);
}

void TWatermarkEngine::DeleteCurrentTemplate() {
  if (!ConfirmOkCancel("Do you want to delete current template?")) return;
  if (CurIndex <= 0) return;
  const std::string path = TemplatePath(TemplatesList[CurIndex]);
  std::error_code ec;
  // A file that is already gone returns false without an error code, and its entry is then removed
  // as usual.
  if (!std::filesystem::remove(path, ec) && ec) {
    // The entry stays while its file does: it would come back at the next start.
    ShowError("Can't delete template file " + QString::fromStdString(path) + ": " + QString::fromStdString(ec.message()));
    return;
  }
  // Kept in a local because SelectTemplate changes CurIndex.
  const int removed = CurIndex;
  EditingMode = true;
  Controls.TemplatesBox->removeItem(removed);
  EditingMode = false;
  TemplatesList.removeAt(removed);
  // The entry before the deleted one becomes current: after deleting 3, entry 2. If its file can't
  // be read, the empty template is taken, which needs no file.
  if (!SelectTemplate(removed - 1)) SelectTemplate(0);
  SetBoxIndex(CurIndex);
}

// The question is asked only when the template reports changes. Declining it returns normally, so
// the caller goes on with its switch.
void TWatermarkEngine::CheckToSave() {
  if (CurrentTemplate && CurrentTemplate->CheckForChanges() &&
      ConfirmYesNo("Watermark template is changed. Do you want to save changes?"))
    SaveCurrentTemplate();
}
