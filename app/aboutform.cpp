/*
 * Builds the About box in code and refreshes its changing parts whenever it is shown: showEvent
 * calls FormShow, which sets the version line and draws each link label by whether UpdateUrl gives
 * an address. A TClickFilter on each of those labels passes mouse releases to the form's click
 * methods, which look the address up again through OpenServerPage.
 */
#include "app/aboutform.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "app/numbertext.h"
#include "app/updateserver.h"
#include "app/version.h"

// The constructor does not set this pointer, so it stays null until it is assigned from outside
// the class.
TAboutForm* AboutForm = nullptr;

namespace {

// A label is drawn as a link only when it leads somewhere: with no server address set, the
// same text is shown greyed, so nobody clicks a link that cannot open.
void ShowAsLink(QLabel* label, const std::string& url) {
  QFont font = label->font();
  font.setUnderline(!url.empty());
  label->setFont(font);
  label->setEnabled(!url.empty());
  label->setCursor(url.empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  label->setToolTip(QString::fromStdString(url));
}

void OpenServerPage(const char* page) {
  const std::string url = UpdateUrl(page);
  // Tested here as well as in ShowAsLink, so a click with no address opens nothing, however the
  // label is drawn.
  if (!url.empty()) QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

// Clicks on a label: labels have no click signal of their own.
class TClickFilter : public QObject {
 public:
  TClickFilter(QObject* parent, std::function<void()> on_click) : QObject(parent), on_click_(std::move(on_click)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // The button is not looked at, so a release of the right or middle one counts as a click too.
    if (event->type() == QEvent::MouseButtonRelease) on_click_();
    // False passes the event on, so the label still handles it in its usual way.
    return false;
  }

 private:
  std::function<void()> on_click_;
};

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle("              About");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(586, 217);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(194, 199);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setPixmap(style()->standardIcon(QStyle::SP_DesktopIcon).pixmap(128, 128));

  sLabelFX1 = new QLabel("Brackwater", this);
  sLabelFX1->setObjectName("sLabelFX1");
  QFont name_font = sLabelFX1->font();
  name_font.setPixelSize(29);
  sLabelFX1->setFont(name_font);
  auto* shadow = new QGraphicsDropShadowEffect(sLabelFX1);
  shadow->setOffset(2, 2);
  shadow->setBlurRadius(4);
  // The label takes ownership of the effect, so nothing here deletes it.
  sLabelFX1->setGraphicsEffect(shadow);

  VersionLabel = new QLabel(this);
  VersionLabel->setObjectName("VersionLabel");
  DescriptionLabel = new QLabel("Photo viewer and manager", this);
  DescriptionLabel->setObjectName("DescriptionLabel");
  WebsiteLabel = new QLabel("Website", this);
  WebsiteLabel->setObjectName("WebsiteLabel");
  LicenseLabel = new QLabel("License information", this);
  LicenseLabel->setObjectName("LicenseLabel");
  // installEventFilter takes no ownership, so each filter is made a child of its label. The labels
  // are children of this form, so the captured pointer stays valid for as long as the filter can
  // be called.
  WebsiteLabel->installEventFilter(new TClickFilter(WebsiteLabel, [this] { WebsiteLabelClick(); }));
  LicenseLabel->installEventFilter(new TClickFilter(LicenseLabel, [this] { LicenseLabelClick(); }));

  auto* texts = new QVBoxLayout;
  texts->addWidget(sLabelFX1);
  texts->addWidget(VersionLabel);
  texts->addWidget(DescriptionLabel);
  texts->addStretch(1);
  auto* links = new QHBoxLayout;
  links->addWidget(WebsiteLabel);
  links->addWidget(LicenseLabel);
  links->addStretch(1);
  texts->addLayout(links);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(Image1);
  layout->addLayout(texts, 1);
}

TAboutForm::~TAboutForm() {
  // Only the shared box clears the pointer; destroying another TAboutForm leaves it alone.
  if (AboutForm == this) AboutForm = nullptr;
}

QString TAboutForm::VersionText() {
  return QString::fromStdString("Version " + FormatFloatDot("0.###", kProgramVersion) + "    Release date: " +
                                kReleaseDate);
}

void TAboutForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs on showing and not in the constructor, so a server address that has changed since takes
// effect the next time the box opens.
void TAboutForm::FormShow() {
  VersionLabel->setText(VersionText());
  ShowAsLink(WebsiteLabel, UpdateUrl(kSiteRoot));
  ShowAsLink(LicenseLabel, UpdateUrl(kLicensePage));
}

void TAboutForm::WebsiteLabelClick() { OpenServerPage(kSiteRoot); }

void TAboutForm::LicenseLabelClick() { OpenServerPage(kLicensePage); }
