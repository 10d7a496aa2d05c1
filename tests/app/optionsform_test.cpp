// The options dialog: filled from the settings whenever it shows, applied only on OK, and
// written to the settings file only when the program ends.
#include "app/optionsform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/mainform.h"
#include "app/multiframe.h"
#include "app/options.h"
#include "app/singleframe.h"
#include "ui/imagemview.h"
#include "ui/imageview.h"
#include "tests/app/config_folder.h"

namespace {

// A file that cannot be opened gives an empty string.
std::string FileText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a shown main window and an options dialog built on it, with the settings kept in
// the test's own folder.
class OptionsFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TMainForm>(std::vector<std::string>{});
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    // Keeps the delayed startup work from running in the middle of a test.
    form_->StartupTimer->stop();
    dialog_ = std::make_unique<TOptionsForm>(form_.get());
  }
  void TearDown() override {
    // The dialog was built on the main form, so it goes first and does not outlive it.
    dialog_.reset();
    form_.reset();
  }
  // Shows the dialog modally; `act` runs inside and closes it.
  void Run(const std::function<void()>& act) {
    // Queued before exec, because exec blocks until the dialog closes. The timer fires in the
    // dialog's own event loop, and an act that left the dialog open would hang the test.
    QTimer::singleShot(0, dialog_.get(), act);
    dialog_->exec();
  }

  // Declared first and so destroyed last, which keeps the folder in place while the forms go and
  // the settings are written.
  bwtest::ConfigFolder config_;
  std::unique_ptr<TMainForm> form_;
  std::unique_ptr<TOptionsForm> dialog_;
};

TEST_F(OptionsFormTest, TheControlsListTheirChoicesInOrder) {
  QStringList filters;
  for (int i = 0; i < dialog_->FilterEdit->count(); ++i) filters << dialog_->FilterEdit->itemText(i);
  // The order matters because a filter's number serves as its list index: moving an entry would
  // make a stored number select another filter.
  EXPECT_EQ(filters, (QStringList{"None", "Triangle", "Hermite", "Bell", "BSpline", "Lanczos", "Mitchell", "Nearest",
                                  "Linear", "FastLinear", "Bilinear", "Bicubic"}));
  EXPECT_EQ(dialog_->StoreBox->itemText(0), "Memory");
  EXPECT_EQ(dialog_->StoreBox->itemText(1), "Hard drive");
  // A spin box forces values into its limits, so the 33, 77 and 120 used in the other tests must
  // lie within them.
  EXPECT_EQ(dialog_->CacheEdit->minimum(), 10);
  EXPECT_EQ(dialog_->CacheEdit->maximum(), 300);
  EXPECT_EQ(dialog_->windowTitle(), "Options");
  EXPECT_EQ(dialog_->size(), QSize(230, 205));
}

// Edits closed without OK are forgotten: the next showing has the stored values again.
TEST_F(OptionsFormTest, ClosingWithoutOkChangesNothing) {
  TOptions* options = TOptions::GetOptions();
  options->SetZoomFilter(rfBicubic);
  options->SetCacheSize(120);
  options->SetSaveToDisk(false);
  // The second round is the real check: the first left 33 in the cache box, and only a refill from
  // the settings brings back 120.
  for (int round = 0; round < 2; ++round) {
    Run([&] {
      EXPECT_EQ(dialog_->FilterEdit->currentIndex(), int(rfBicubic)) << round;
      EXPECT_EQ(dialog_->CacheEdit->value(), 120) << round;
      dialog_->FilterEdit->setCurrentIndex(int(rfLanczos3));
      dialog_->CacheEdit->setValue(33);
      dialog_->StoreBox->setCurrentIndex(1);
      dialog_->reject();
    });
  }
  EXPECT_EQ(options->ZoomFilter(), rfBicubic);
  EXPECT_EQ(options->CacheSize(), 120);
  EXPECT_FALSE(options->SaveToDisk());
}

TEST_F(OptionsFormTest, OkStoresAndAppliesAndTheFileFollowsAtTheEnd) {
  TOptions* options = TOptions::GetOptions();
  options->SetCheckUpdatesOnStart(true);
  // Starts opposite to what the dialog will set, so the checks after OK cannot pass on old values.
  options->SetSaveToDisk(false);
  Run([&] {
    EXPECT_EQ(dialog_->StoreBox->currentIndex(), 0);
    EXPECT_TRUE(dialog_->CUBox->isChecked());
    dialog_->FilterEdit->setCurrentIndex(int(rfMitchell));
    dialog_->StoreBox->setCurrentIndex(1);
    dialog_->CacheEdit->setValue(77);
    dialog_->CUBox->setChecked(false);
    // Clicks the button itself, so its handler is tested along with the storing.
    QTest::mouseClick(dialog_->spSkinButton1, Qt::LeftButton);
  });
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_EQ(options->ZoomFilter(), rfMitchell);
  EXPECT_TRUE(options->SaveToDisk());
  EXPECT_EQ(options->CacheSize(), 77);
  EXPECT_FALSE(options->CheckUpdatesOnStart());
  // The open views must take the new values at once, without a restart.
  EXPECT_EQ(form_->SingleFrame->SingleView->ZoomFilter(), rfMitchell);
  EXPECT_TRUE(form_->MultiFrame->ImagesMView->SaveToDisk());
  EXPECT_EQ(form_->MultiFrame->ImagesMView->CacheSize(), 77);
  EXPECT_EQ(FileText(config_.IniFile()).find("StoreDisk=True"), std::string::npos);
  // TearDown resets both pointers again, which does nothing on empty ones.
  dialog_.reset();
  form_.reset();  // the end of the program writes the settings
  EXPECT_NE(FileText(config_.IniFile()).find("StoreDisk=True"), std::string::npos);
}

}  // namespace
