// The import dialog driven as a user would: the device list, the settings it writes back
// into the manager's list, the date subfolder, and no devices at all.
#include "import/importform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/options.h"
#include "platform/core/datetime.h"
#include "tests/import/import_fixture.h"

namespace fs = std::filesystem;

namespace {

class ImportFormTest : public bwtest::ImportWorld {
 protected:
  // The card and both cameras exist before the form is made, and the tests rely on their order in
  // the list: card at 0, "Nikon D750" at 1, "Empty Cam" at 2. The card's DCIM folder holds no
  // photos, so an import from it has nothing to copy.
  void SetUp() override {
    card_ = Card("PHOTOS");
    fs::create_directories(card_ / "DCIM");
    const fs::path camera = Camera("Nikon D750");
    fs::create_directories(camera / "DCIM" / "100NIKON");
    // Three photos and one video: the label later reads "3 image(s)", so the NEF counts as an
    // image and the MOV does not.
    for (const char* name : {"DSC_1.JPG", "DSC_2.JPG", "DSC_3.NEF", "MOV_4.MOV"})
      bwtest::WriteFileBytes((camera / "DCIM/100NIKON" / name).string(), bwtest::PhotoBytes(500, 1));
    Camera("Empty Cam");
    form_ = std::make_unique<TImportForm>();
    // Shown, as the user sees it: showing refreshes the device list.
    form_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    // The dialog's own answers go to the test's recorders again.
    import_->Calls.AskOverwrite = nullptr;
  }
  // The form works on the manager that the base class's destructor frees, so it has to go first.
  void TearDown() override { form_.reset(); }

  fs::path card_;
  std::unique_ptr<TImportForm> form_;
};

TEST_F(ImportFormTest, ListsCardsAndCamerasWithTheirTexts) {
  form_->UpdateDevices();
  QComboBox* box = form_->CameraSelectBox;
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0).toStdString(), card_.string() + ": PHOTOS");
  // The image role tells the two kinds of device apart: 1 for the card, 0 for a camera.
  EXPECT_EQ(box->itemData(0, TImportForm::kImageRole).toInt(), 1);
  EXPECT_EQ(box->itemText(1).toStdString(), "Nikon D750");
  EXPECT_EQ(box->itemData(1, TImportForm::kImageRole).toInt(), 0);
  EXPECT_EQ(box->currentIndex(), 0);
  EXPECT_EQ(form_->FilesNumLabel->text().toStdString(), "Click Import button to proceed");
  EXPECT_TRUE(form_->ImportButton->isEnabled());

  struct Case {
    int index;
    const char* label;
    bool import_enabled;
  };
  // The card comes last on purpose in this order: the empty camera has just disabled the import
  // button, so the last step shows that it is enabled again.
  for (const Case& c : {Case{1, "3 image(s) found on Nikon D750", true}, Case{2, "0 image(s) found on Empty Cam", false},
                        Case{0, "Click Import button to proceed", true}}) {
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to reach the form's handler.
    box->setCurrentIndex(c.index);
    emit box->activated(c.index);
    EXPECT_EQ(import_->DeviceSelected(), c.index);
    EXPECT_EQ(form_->FilesNumLabel->text().toStdString(), c.label);
    EXPECT_EQ(form_->ImportButton->isEnabled(), c.import_enabled);
  }
}

// The edits go to the selected device, which after UpdateDevices is the card at index 0. They are
// checked twice: in the manager's list right after the clicks, and in the stored options once the
// import has been started.
TEST_F(ImportFormTest, SettingsAreWrittenBackAndStoredWhenTheImportStarts) {
  form_->UpdateDevices();
  const std::string folder = target_.file("Bilder");
  form_->ImageFolderBox->setText(QString::fromStdString(folder));
  QTest::mouseClick(form_->SubfolderBox, Qt::LeftButton);  // the default has it ticked: now off
  EXPECT_FALSE(import_->D_CreateSubfolder());
  EXPECT_FALSE(form_->SubfolderEdit->isEnabled());
  EXPECT_FALSE(form_->DateSubfolderBox->isEnabled());
  QTest::mouseClick(form_->SubfolderBox, Qt::LeftButton);
  EXPECT_TRUE(form_->DateSubfolderBox->isEnabled());
  // A ticked date box keeps the name field locked, so it has to be off before "Trip" can be typed.
  if (form_->DateSubfolderBox->isChecked()) QTest::mouseClick(form_->DateSubfolderBox, Qt::LeftButton);
  EXPECT_TRUE(form_->SubfolderEdit->isEnabled());
  form_->SubfolderEdit->clear();
  QTest::keyClicks(form_->SubfolderEdit, "Trip");
  // Setting the box first fixes the state from which the click toggles, so the result does not
  // depend on the default: the delete box ends ticked, and the automatic box below, set to true
  // first, ends unticked.
  form_->DeleteBox->setChecked(false);
  QTest::mouseClick(form_->DeleteBox, Qt::LeftButton);
  form_->AutoBox->setChecked(true);
  QTest::mouseClick(form_->AutoBox, Qt::LeftButton);

  EXPECT_EQ(import_->D_DownloadPath(), folder);
  EXPECT_EQ(import_->D_SubfolderName(), "Trip");
  EXPECT_TRUE(import_->D_DeleteAfterImport());
  EXPECT_FALSE(import_->D_ImportAutomatically());
  EXPECT_FALSE(import_->D_SubfolderDate());

  QTest::mouseClick(form_->ImportButton, Qt::LeftButton);
  // The workers must have ended before the test finishes, because teardown destroys the form and
  // then the manager.
  WaitForImport();
  const TDeviceOptions stored = TOptions::GetOptions()->GetDeviceOptions("PHOTOS");
  // Settings are stored under the card's label, not its mount path. The two true values are
  // deleting after import and creating the subfolder; automatic import and the date name are
  // false.
  EXPECT_EQ(stored, (TDeviceOptions{"PHOTOS", true, folder, true, false, "Trip", false}));
  EXPECT_EQ(panels_.size(), 1u);
}

TEST_F(ImportFormTest, TheDateBoxPutsTodayInTheNameAndLocksIt) {
  form_->UpdateDevices();
  // Both boxes are brought to a known state first, subfolder on and date off, so that the next
  // click on the date box surely ticks it and has "Mine" to replace.
  if (!form_->SubfolderBox->isChecked()) QTest::mouseClick(form_->SubfolderBox, Qt::LeftButton);
  if (form_->DateSubfolderBox->isChecked()) QTest::mouseClick(form_->DateSubfolderBox, Qt::LeftButton);
  form_->SubfolderEdit->setText("Mine");
  QTest::mouseClick(form_->DateSubfolderBox, Qt::LeftButton);
  const std::string today = FormatDateTime("yyyy.mm.dd", Date());
  EXPECT_EQ(form_->SubfolderEdit->text().toStdString(), today);
  EXPECT_FALSE(form_->SubfolderEdit->isEnabled());
  EXPECT_EQ(import_->D_SubfolderName(), today);
  EXPECT_TRUE(import_->D_SubfolderDate());
  // Unticking unlocks the name field and clears the date flag; what text then stands in the field
  // is not checked.
  QTest::mouseClick(form_->DateSubfolderBox, Qt::LeftButton);
  EXPECT_TRUE(form_->SubfolderEdit->isEnabled());
  EXPECT_FALSE(import_->D_SubfolderDate());
}

TEST_F(ImportFormTest, WithoutDevicesEverySettingIsLocked) {
  // SetUp has already shown the form with three devices, so emptying both lists here also covers
  // devices that vanish while the dialog is open.
  bwtest::WriteFileText(mount_table_, "");
  bwtest::WriteFileText(cameras_file_, "");
  form_->UpdateDevices();
  // The box is not left empty: one placeholder row takes the place of the devices, hence a count
  // of 1.
  ASSERT_EQ(form_->CameraSelectBox->count(), 1);
  EXPECT_EQ(form_->CameraSelectBox->itemText(0).toStdString(), "<None devices found>");
  EXPECT_EQ(form_->FilesNumLabel->text().toStdString(), "Connect camera/sd card to import from");
  // The list's type is spelled out because check boxes, line edits and a button give no common
  // type to deduce.
  for (QWidget* control : std::initializer_list<QWidget*>{form_->DeleteBox, form_->ImageFolderBox, form_->SubfolderBox,
                                                          form_->AutoBox, form_->ImportButton, form_->SubfolderEdit,
                                                          form_->DateSubfolderBox})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
}

}  // namespace
