/*
 * Drives the template manager through real Qt widgets over a temporary folder of .bwt files. The
 * fixture replaces its dialogs with callbacks that record each question and answer from fields the
 * test sets. The tests pick templates through the combo box, edit through the form or the current
 * template, and then compare box, CurIndex, view layers and files on disk. Index 0 is the built-in
 * empty template, and named ones follow. The listing arrives asynchronously, so an engine has to
 * report Listed before the box is used.
 */
#include "batch/watermark_engine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "batch/watermark_file.h"
#include "batch/woptionsform.h"
#include "ui/imageview.h"
#include "tests/support/test_support.h"

namespace {

// The angle serves as a label: it shows which mark or template was loaded.
TWatermarkOptions Lines(int angle) {
  TWatermarkOptions o{};
  o.WatermarkType = wtLines;
  o.LinesThickness = 4;
  o.LinesOpasity = 100;
  o.LinesAngle = angle;
  return o;
}

class WatermarkEngineTest : public ::testing::Test {
 protected:
  WatermarkEngineTest() {
    // The photo is the view's one layer at the start, so LayersCount is 1 plus the number of marks
    // in the current template.
    view.PxBitmap().Allocate(400, 300, px24RGB);
    controls = {&view, &list, &box, &form, {}};
  }
  // A manager over the folder whose listing has arrived; every question is answered from
  // the test's fields and recorded.
  std::unique_ptr<TWatermarkEngine> Engine() {
    // The callbacks read the answer fields when they are called, so a test can change answer_ok or
    // typed_name after the engine exists. An empty typed_name plays a cancelled name dialog.
    auto e = std::make_unique<TWatermarkEngine>(controls, dir.path().string());
    e->ConfirmOkCancel = [this](const QString& text) {
      asked.push_back(text);
      return answer_ok;
    };
    e->ConfirmYesNo = [this](const QString& text) {
      asked.push_back(text);
      return answer_yes;
    };
    e->AskTemplateName = [this](QString& name) {
      asked.push_back("name?");
      name = typed_name;
      return !typed_name.isEmpty();
    };
    e->ShowError = [this](const QString& text) { errors.push_back(text); };
    // qWaitFor keeps the event loop running so that the listing can arrive. ASSERT_TRUE would not
    // compile here, as the function returns a value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return e->Listed(); }, 5000));
    return e;
  }
  QStringList BoxItems() const {
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
  }
  bwtest::TempDir dir;
  TPxImageView view;
  QListWidget list;
  QComboBox box;
  TWOptionsForm form;
  // Points at the widgets above, which must outlive the engine. Tests hold the engine in a local
  // variable, so it is destroyed before the fixture's members.
  TVisualWatermarksControls controls;
  bool answer_ok = true, answer_yes = true;
  QString typed_name;
  QStringList asked, errors;
};

TEST_F(WatermarkEngineTest, ListsOnlyTemplateFiles) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("party.bwt"), {Lines(0)}));
  ASSERT_TRUE(WriteWatermarksFile(dir.file("beach.bwt"), {Lines(10)}));
  // Valid template text under another extension, and a folder with the right one, must both stay
  // off the list. The listed names are sorted and lose their extension.
  bwtest::WriteFileText(dir.file("notes.txt"), "[General]\nWatermarkNum=1\n");
  std::filesystem::create_directory(dir.file("folder.bwt"));
  auto e = Engine();
  EXPECT_EQ(e->TemplatesList, (QStringList{"[Empty template]", "beach", "party"}));
  EXPECT_EQ(BoxItems(), e->TemplatesList);
  EXPECT_EQ(box.currentIndex(), 0);
  EXPECT_EQ(e->CurrentTemplate->WatermarksCount(), 0);
}

TEST_F(WatermarkEngineTest, AnEmptyFolderGivesTheEmptyTemplateAlone) {
  auto e = Engine();
  EXPECT_EQ(BoxItems(), QStringList{"[Empty template]"});
  // A folder that does not exist must still finish listing, with the same result as an empty one.
  auto gone = std::make_unique<TWatermarkEngine>(controls, dir.file("missing"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone->Listed(); }, 5000));
  EXPECT_EQ(gone->TemplatesList, QStringList{"[Empty template]"});
}

TEST_F(WatermarkEngineTest, ChoosingTemplatesOpensAndClosesTheWindow) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("party.bwt"), {Lines(0), Lines(20)}));
  auto e = Engine();
  box.setCurrentIndex(1);
  EXPECT_EQ(e->CurIndex, 1);
  EXPECT_EQ(e->CurrentTemplate->WatermarksCount(), 2);
  // Loading selects the last mark, index 1, so the form shows its angle of 20.
  EXPECT_EQ(e->CurrentTemplate->Selected, 1);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.LiAngleBox->value(), 20);
  EXPECT_EQ(view.LayersCount(), 3);
  box.setCurrentIndex(0);
  EXPECT_EQ(e->CurrentTemplate->WatermarksCount(), 0);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(view.LayersCount(), 1);
  // Nothing was edited, so leaving the template must not bring up the question about saving.
  EXPECT_TRUE(asked.isEmpty());
}

TEST_F(WatermarkEngineTest, SavingAnEmptyTemplateAsksForANameOnce) {
  auto e = Engine();
  e->SaveCurrentTemplate();  // no watermark: nothing, not even a question
  EXPECT_TRUE(asked.isEmpty());
  e->CurrentTemplate->AddWatermark(Lines(0));
  // A name with a colon is refused with an error. The engine stays on the unnamed template, so the
  // next save asks for a name again.
  typed_name = "a:b";
  e->SaveCurrentTemplate();
  EXPECT_EQ(errors, QStringList{"Can't save template to file!"});
  typed_name = "party";
  e->SaveCurrentTemplate();
  EXPECT_TRUE(std::filesystem::exists(dir.file("party.bwt")));
  EXPECT_EQ(BoxItems(), (QStringList{"[Empty template]", "party"}));
  EXPECT_EQ(box.currentIndex(), 1);
  EXPECT_EQ(e->CurIndex, 1);
  EXPECT_FALSE(e->CurrentTemplate->CheckForChanges());
  // The named template saves over its file without asking.
  asked.clear();
  e->CurrentTemplate->AddWatermark(Lines(30));
  e->SaveCurrentTemplate();
  EXPECT_TRUE(asked.isEmpty());
  EXPECT_EQ(ReadWatermarksFile(dir.file("party.bwt")).size(), 2u);
}

TEST_F(WatermarkEngineTest, OverwritingANameKeepsOneEntry) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("party.bwt"), {Lines(0)}));
  auto e = Engine();
  e->CurrentTemplate->AddWatermark(Lines(5));
  e->CurrentTemplate->AddWatermark(Lines(6));
  typed_name = "party";
  // Refusing leaves the file with its single mark. The second save asks again and replaces it with
  // the two new ones, selecting the existing entry instead of adding another.
  answer_ok = false;
  e->SaveCurrentTemplate();
  EXPECT_TRUE(asked.contains("This template already exists. Do you want to overwrite it?"));
  EXPECT_EQ(ReadWatermarksFile(dir.file("party.bwt")).size(), 1u);
  answer_ok = true;
  e->SaveCurrentTemplate();
  EXPECT_EQ(ReadWatermarksFile(dir.file("party.bwt")).size(), 2u);
  EXPECT_EQ(BoxItems(), (QStringList{"[Empty template]", "party"}));
  EXPECT_EQ(e->CurIndex, 1);
  EXPECT_EQ(box.currentIndex(), 1);
}

TEST_F(WatermarkEngineTest, DeletingTheFirstNamedTemplateReturnsToTheEmptyOne) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("party.bwt"), {Lines(0)}));
  auto e = Engine();
  box.setCurrentIndex(1);
  ASSERT_TRUE(form.isVisible());
  // A cancelled question must leave the file on disk.
  answer_ok = false;
  e->DeleteCurrentTemplate();
  EXPECT_TRUE(std::filesystem::exists(dir.file("party.bwt")));
  answer_ok = true;
  e->DeleteCurrentTemplate();
  EXPECT_EQ(asked.back(), "Do you want to delete current template?");
  EXPECT_FALSE(std::filesystem::exists(dir.file("party.bwt")));
  EXPECT_EQ(BoxItems(), QStringList{"[Empty template]"});
  EXPECT_EQ(e->CurIndex, 0);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(view.LayersCount(), 1);
  e->DeleteCurrentTemplate();  // the empty template: asked, nothing more
  EXPECT_EQ(BoxItems(), QStringList{"[Empty template]"});
}

TEST_F(WatermarkEngineTest, PickingAnotherTemplateOffersToSaveChangesFirst) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("party.bwt"), {Lines(0)}));
  ASSERT_TRUE(WriteWatermarksFile(dir.file("beach.bwt"), {Lines(10)}));
  auto e = Engine();
  // The names are sorted, so beach is 1 and party is 2.
  box.setCurrentIndex(2);  // party
  // Moving the slider edits the selected mark, whose opacity goes from 100 to 33, and the template
  // then counts as changed.
  form.LiOpasityBar->setValue(33);
  answer_yes = true;
  box.setCurrentIndex(1);  // beach
  EXPECT_TRUE(asked.contains("Watermark template is changed. Do you want to save changes?"));
  // The change goes into party, the template being left, although beach was picked.
  EXPECT_EQ(ReadWatermarksFile(dir.file("party.bwt"))[0].LinesOpasity, 33);
  EXPECT_EQ(e->CurIndex, 1);
  EXPECT_EQ(box.currentIndex(), 1);
  // Changes to the empty template saved under a new name on the way to another one.
  box.setCurrentIndex(0);
  e->CurrentTemplate->AddWatermark(Lines(40));
  typed_name = "new";
  box.setCurrentIndex(2);  // party
  EXPECT_TRUE(std::filesystem::exists(dir.file("new.bwt")));
  // The new name is appended at 3 instead of being sorted in between beach and party, so the
  // requested index 2 still means party.
  EXPECT_EQ(e->TemplatesList, (QStringList{"[Empty template]", "beach", "party", "new"}));
  EXPECT_EQ(e->CurIndex, 2);
  EXPECT_EQ(box.currentIndex(), 2);
  // Angle 0 comes from party.bwt; 40 would mean that the mark of the template just left was
  // carried over.
  EXPECT_EQ(e->CurrentTemplate->WatermarksArray()[0].LinesAngle, 0);
}

TEST_F(WatermarkEngineTest, ATemplateThatDoesNotReadKeepsTheCurrentOne) {
  ASSERT_TRUE(WriteWatermarksFile(dir.file("good.bwt"), {Lines(0), Lines(10)}));
  bwtest::WriteFileText(dir.file("bad.bwt"), "[General]\nWatermarkNum=1\n[Watermark0]\nLiAngle=wide\n");
  auto e = Engine();
  box.setCurrentIndex(2);  // good
  ASSERT_EQ(e->CurrentTemplate->WatermarksCount(), 2);
  box.setCurrentIndex(1);  // bad
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith("Can't read template file")) << errors[0].toStdString();
  EXPECT_TRUE(errors[0].contains("LiAngle")) << errors[0].toStdString();
  // The box had already moved to 1 when reading failed, so it has to be set back to 2, with the
  // two marks and their layers untouched.
  EXPECT_EQ(e->CurIndex, 2);
  EXPECT_EQ(box.currentIndex(), 2);
  EXPECT_EQ(e->CurrentTemplate->WatermarksCount(), 2);
  EXPECT_EQ(view.LayersCount(), 3);
}

}  // namespace
