// The template manager: owns the viewer's current watermark template and the list of
// stored templates, fills the viewer's templates box from the templates folder (listed on a
// worker the manager owns), replaces the current template when the user picks an entry,
// and saves, overwrites and deletes template files. Entry 0 is always "[Empty template]".
#pragma once

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "batch/watermark_template.h"

class QWidget;

// The ".bwt" files directly in a folder, sorted by name; other files and folders are not
// templates.
std::vector<std::string> ListTemplateFiles(const std::string& folder);

class TWatermarkEngine : public QObject {
  Q_OBJECT
 public:
  // `folder` is the templates folder (the settings' TemplateDataFolder). The listing starts
  // at once; until it ends the current template is an empty one.
  TWatermarkEngine(const TVisualWatermarksControls& Contr, const std::string& folder);
  // Waits for the listing worker.
  ~TWatermarkEngine() override;

  void UpdateTemplatesList();
  void SaveCurrentTemplate();
  void DeleteCurrentTemplate();
  // Offers to save the current template's changes.
  void CheckToSave();

  // "[Empty template]" followed by the templates' names, in the templates box's order.
  QStringList TemplatesList;
  int CurIndex = 0;
  // Set while the manager itself changes the templates box.
  bool EditingMode = false;
  std::unique_ptr<TWatermarkTemplate> CurrentTemplate;
  // True once the first listing has filled the templates box.
  bool Listed() const { return listed_; }

  // The questions and reports, replaceable so that the manager can be driven without a user.
  std::function<bool(const QString& text)> ConfirmOkCancel;
  std::function<bool(const QString& text)> ConfirmYesNo;
  std::function<bool(QString& name)> AskTemplateName;
  std::function<void(const QString& text)> ShowError;

  // The path of a named template's file.
  std::string TemplatePath(const QString& name) const;
  // The window the manager's questions open over: the options window while it shows (it
  // stays on top, and a question beneath it could not be reached), else the viewer's.
  QWidget* DialogParent() const;

 private:
  void TemplatesListed(const std::vector<std::string>& files);
  // Makes entry Index current: False, with the former template kept, when its file does not read.
  bool SelectTemplate(int Index);
  void TemplatesBoxChange(int Index);
  // Sets the templates box's entry without the change reaching SelectTemplate.
  void SetBoxIndex(int Index);

  TVisualWatermarksControls Controls;
  std::string folder_;
  std::thread UpdateThread;
  std::atomic<bool> cancel_{false};
  bool listed_ = false;
};
