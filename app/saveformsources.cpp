/*
 * Builds two callbacks that read the form's frames when they are called, so the form must outlive
 * them; without a watermark engine the template list is empty, and the photos come in grid order.
 */
#include "app/saveformsources.h"

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/singleframe.h"
#include "batch/watermark_engine.h"
#include "ui/imagemview.h"

TSaveFormSources MainWindowSaveSources(TMainForm* Form) {
  TSaveFormSources sources;
  sources.TemplateNames = [Form] {
    const TWatermarkEngine* engine = Form->SingleFrame->WatermarkEngine.get();
    return engine ? engine->TemplatesList : QStringList();
  };
  sources.GridFiles = [Form] {
    const TPxImageMView* grid = Form->MultiFrame->ImagesMView;
    std::vector<std::string> files;
    files.reserve(size_t(grid->ImageCount()));
    for (int i = 0; i < grid->ImageCount(); ++i) files.push_back(grid->ImageFileName(i));
    return files;
  };
  return sources;
}
