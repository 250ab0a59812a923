/*
 * Shows the ball-bar statistics in a modal dialog and turns the button pressed into the result
 * that runBallBarDialog returns. The dialog works on the caller's BallBarStats by reference, so
 * typing a calibrated length or pressing Close changes the caller's object at once. An edit of the
 * length goes through calibratedChanged, which rebuilds the plot and the figures line from the
 * same statistics. Value fields are found again by an object name made from their control id, so
 * the ids laid out here must match those of ballBarDialogFields.
 */
#include "cert/dialogs/result_controls.h"
#include "cert/dialogs/ball_bar_dialog.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"

namespace cert {

namespace {

constexpr int kHelpTopic = 1014;

}  // namespace

PlotData ballBarPlot(const BallBarStats& stats, const QString& unitLabel) {
  PlotData data;
  const QString unit = unitLabel.trimmed();
  data.title = QStringLiteral("Bar Length per Reading");
  data.xTitle = QStringLiteral("Reading");
  data.yTitle =
      unit.isEmpty() ? QStringLiteral("Bar length") : QStringLiteral("Bar length (%1)").arg(unit);
  data.seriesName = QStringLiteral("Bar length");
  // Close zeroes count but leaves lengths filled, so the smaller of the two decides: a count of 0
  // with five lengths stored plots nothing. Readings are numbered from 1.
  const size_t n = std::min<size_t>(stats.count, stats.lengths.size());
  for (size_t i = 0; i < n; ++i) data.points.emplace_back(double(i + 1), stats.lengths[i]);
  if (stats.calibratedLength)
    data.references.push_back({QStringLiteral("Calibrated"), *stats.calibratedLength});
  // mean() gives 0.0 for no points, and a reference line at zero would stretch the y axis away
  // from the calibrated length.
  if (n) data.references.push_back({QStringLiteral("Mean"), stats.mean()});
  return data;
}

QString ballBarFiguresText(const BallBarStats& stats, const QString& unitLabel) {
  const std::optional<BallBarFigures> f = ballBarFigures(stats);
  if (!f) return {};
  const QString unit = unitLabel.trimmed();
  // One arg call fills all four markers, so %4, the unit, serves both places. The 2 sigma text
  // brings its own unit, which lets a single length read a bare NA.
  QString text = QStringLiteral("Maximum deviation %1 %4, range %2 %4, 2 sigma %3")
                     .arg(formatted("%+.4f", shown(f->maxDeviation)), formatted("%.4f", f->range),
                          f->twoSigma ? formatted("%.4f", *f->twoSigma) + QLatin1Char(' ') + unit
                                      : QStringLiteral("NA"),
                          unit);
  return text;
}

BallBarDialog::BallBarDialog(BallBarStats& stats, std::function<void()> writeReport, QWidget* owner,
                             const QString& unitLabel)
    : QDialog(owner), stats_(stats), writeReport_(std::move(writeReport)), unitLabel_(unitLabel) {
  setWindowTitle(QStringLiteral("Ball Bar Statistics"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  // Captures row by reference and moves it on, so the order of the calls below is the order on
  // screen.
  auto single = [&](const QString& caption, int id) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(valueField(this, id), row, 1);
    ++row;
  };
  single(QStringLiteral("# of Points"), 1167);
  single(QStringLiteral("Mean Bar Length"), 1168);
  single(QStringLiteral("Min Bar Length"), 1169);
  single(QStringLiteral("Max Bar Length"), 1170);
  single(QStringLiteral("(Max-Min)/2"), 1171);
  grid->addWidget(new QLabel(QStringLiteral("Min"), this), row, 1, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("Max"), this), row, 2, Qt::AlignHCenter);
  grid->addWidget(new QLabel(QStringLiteral("(Max-Min)/2"), this), row, 3, Qt::AlignHCenter);
  ++row;
  const char* axes[] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis, ++row) {
    grid->addWidget(new QLabel(QString::fromLatin1(axes[axis]), this), row, 0);
    // Ids run row by row in the order min, max, half range: the maximum of Z is 1172 + 2 * 3 + 1 =
    // 1179.
    for (int n = 0; n < 3; ++n) grid->addWidget(valueField(this, 1172 + axis * 3 + n), row, 1 + n);
  }

  auto* calibrated = new QHBoxLayout;
  layout->addLayout(calibrated);
  calibrated->addWidget(new QLabel(QStringLiteral("Calibrated length:"), this));
  auto* lengthEdit = new QLineEdit(this);
  lengthEdit->setProperty("controlId", kCalibratedLengthField);
  lengthEdit->setObjectName(QStringLiteral("field%1").arg(kCalibratedLengthField));
  auto* validator = new QDoubleValidator(0.0, 1.0e6, 6, lengthEdit);
  validator->setNotation(QDoubleValidator::StandardNotation);
  // The prefilled text, the validator and the parser below all use the C locale, so the decimal
  // separator is a point on every system.
  validator->setLocale(QLocale::c());
  lengthEdit->setValidator(validator);
  if (stats_.calibratedLength)
    lengthEdit->setText(QString::number(*stats_.calibratedLength, 'f', 4));
  calibrated->addWidget(lengthEdit, 1);
  auto* figures = new QLabel(this);
  figures->setProperty("controlId", kStandardFiguresField);
  figures->setObjectName(QStringLiteral("field%1").arg(kStandardFiguresField));
  layout->addWidget(figures);
  // Connected after the prefilled text is set. Otherwise that text, rounded to four decimals,
  // would replace the stored length, and calibratedChanged would run while plot_ is still null.
  connect(lengthEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The validator lets an empty text or 0 through while typing. Both clear the calibrated
    // length, which takes its plot line and the figures away.
    stats_.calibratedLength =
        ok && std::isfinite(v) && v > 0 ? std::optional<double>(v) : std::nullopt;
    calibratedChanged();
  });

  plot_ = new ResultPlot(ballBarPlot(stats_, unitLabel), this);
  layout->addWidget(plot_, 1);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  QPushButton* save = button(this, QStringLiteral("Save"), 1);
  QPushButton* print = button(this, QStringLiteral("Print"), 1288);
  QPushButton* resume = button(this, QStringLiteral("Resume"), 1181);
  QPushButton* close = button(this, QStringLiteral("Close"), 2);
  QPushButton* help = button(this, QStringLiteral("Help"), 9);
  for (QPushButton* b : {save, print, resume, close, help}) buttons->addWidget(b);
  // button() turns auto-default off, so Enter presses Save even when the focus is on another
  // button.
  save->setDefault(true);
  help->setEnabled(platform::helpAvailable());

  connect(save, &QPushButton::clicked, this, [this] { platform::endDialog(*this, kBallBarSave); });
  connect(print, &QPushButton::clicked, this, [this] {
    if (writeReport_) writeReport_();
    platform::endDialog(*this, kBallBarPrint);
  });
  connect(resume, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kBallBarResume); });
  connect(close, &QPushButton::clicked, this, [this] {
    // The result is the same as for Resume, so the caller recognises Close by the zero count.
    stats_.count = 0;
    platform::endDialog(*this, kBallBarResume);
  });
  connect(help, &QPushButton::clicked, this, [this] { platform::showHelp(this, kHelpTopic); });

  // Gives the figures label its first text; it needs both the label and plot_ to exist.
  calibratedChanged();
  // Before the first point the extremes still hold their start values of 1.0e11 and -1.0e11, so
  // the fields stay blank. Each id returned by ballBarDialogFields needs a field laid out above,
  // because the label found is used without a null check.
  if (stats_.count != 0) {
    for (const auto& [id, text] : ballBarDialogFields(stats_))
      findChild<QLabel*>(QStringLiteral("field%1").arg(id))->setText(text);
    adjustSize();
    platform::centreWindow(this);
  }
}

void BallBarDialog::calibratedChanged() {
  plot_->setData(ballBarPlot(stats_, unitLabel_));
  // Without a calibrated length the text is empty, so clearing the edit also clears this label.
  if (auto* figures = findChild<QLabel*>(QStringLiteral("field%1").arg(kStandardFiguresField)))
    figures->setText(ballBarFiguresText(stats_, unitLabel_));
}

QString BallBarDialog::fieldText(int id) const {
  // Edits and labels share the same naming scheme, so the edit is tried first, then the label; an
  // unknown id gives an empty string.
  if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("field%1").arg(id)))
    return edit->text();
  const QLabel* label = findChild<QLabel*>(QStringLiteral("field%1").arg(id));
  return label ? label->text() : QString();
}

int runBallBarDialog(BallBarStats& stats, std::function<void()> writeReport, QWidget* owner,
                     const QString& unitLabel) {
  BallBarDialog dialog(stats, std::move(writeReport), owner, unitLabel);
  return platform::runDialog(dialog);
}

}  // namespace cert
