// The viewer's EXIF summary: the five captions of the one-row view and the rows of the
// detailed table, as texts, numbers in the user's locale, and how the table cuts a value too
// long for its column. A field the photo does not carry shows as a dash in the view and as
// nothing in the table, never as its reset value.
#pragma once

#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <QStyledItemDelegate>
#include <array>
#include <string>
#include <vector>

class TIOParamsVals;

struct TExifRow {
  QString Key, Name, Value;  // all empty for a blank row
  bool operator==(const TExifRow&) const = default;
};

// ISO, focal length, exposure bias, f-number, exposure time.
std::array<QString, 5> ExifViewCaptions(const TIOParamsVals& Params, const QLocale& Locale = QLocale::system());
std::vector<TExifRow> ExifTableRows(const TIOParamsVals& Params, const std::string& FileName,
                                    const QLocale& Locale = QLocale::system());

QString FlashText(int Value);
QString WhiteBalanceText(int Value);
QString ExposureProgramText(int Value);
QString SceneCaptureText(int Value);
QString MeteringModeText(int Value);
QString ExposureModeText(int Value);

// Text as it fits Width: whole, else cut after the last whole word that fits with an
// ellipsis, else the ellipsis alone; never within a word.
QString ElideAtWordEnd(const QString& Text, const QFontMetrics& Metrics, int Width);

// Draws the table's values cut by ElideAtWordEnd; their tips show them whole.
class TWordElideDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The text drawn for Index in the rectangle of Option.
  QString ShownText(const QStyleOptionViewItem& Option, const QModelIndex& Index) const;

 protected:
  void initStyleOption(QStyleOptionViewItem* Option, const QModelIndex& Index) const override;
};
