/*
 * Builds two modal dialogs: a bold warning about an accumulated error with a keep or discard
 * choice, and a window with the step gauge figures above their plot. The warning puts itself on
 * the arm button registry, so clicks, Escape and arm buttons lead to the same finish, which leaves
 * the registry and then ends the dialog. The statistics dialog works on the caller's own
 * StepGaugeStats: it reads the figures and the plot once, during construction, and Close clears
 * the count there. Each run function builds its dialog on the stack, runs it and turns its result
 * into the return value.
 */
#include "cert/dialogs/result_controls.h"
#include "cert/dialogs/step_gauge_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "link/position_sample.h"
#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"

namespace cert {

namespace {

constexpr int kWarningTextId = 1182;
constexpr int kHelpTopic = 1016;

}  // namespace

StepGaugeWarningDialog::StepGaugeWarningDialog(float accumulated, ButtonTargetRegistry& buttons,
                                               QWidget* owner)
    : QDialog(owner), buttons_(buttons) {
  setWindowTitle(QStringLiteral("Increment Warning"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLabel(stepGaugeWarningText(accumulated), this);
  text_->setProperty("controlId", kWarningTextId);
  text_->setObjectName(QStringLiteral("field%1").arg(kWarningTextId));
  text_->setAlignment(Qt::AlignCenter);
  QFont font = text_->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() * 2);
  text_->setFont(font);
  layout->addWidget(text_);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  QPushButton* keep = button(this, QStringLiteral("Keep <Back Button>"), 1);
  QPushButton* discard = button(this, QStringLiteral("Discard <Front Button>"), 2);
  row->addWidget(keep);
  row->addWidget(discard);
  // Enter presses the default button and so keeps the point, while Escape discards it through
  // reject.
  keep->setDefault(true);
  connect(keep, &QPushButton::clicked, this, [this] { finish(kWarningKeep); });
  connect(discard, &QPushButton::clicked, this, [this] { finish(kWarningDiscard); });
  // Joined last, when the text and both buttons exist. registered_ records it, so that the entry
  // is removed just once, by finish or by the destructor.
  pushButtonTarget(buttons_, this);
  registered_ = true;
  adjustSize();
  platform::centreWindow(this);
}

StepGaugeWarningDialog::~StepGaugeWarningDialog() {
  // Covers a dialog destroyed without a choice; the registry would otherwise hold a pointer to a
  // dead object.
  if (registered_) removeButtonTarget(buttons_, this);
}

QString StepGaugeWarningDialog::text() const {
  return text_->text();
}

// A sample that arrives after finish is ignored. The front button is tested first, so a sample
// with both buttons pressed discards the point.
void StepGaugeWarningDialog::onArmButtons(PositionSample& sample) {
  if (!registered_) return;
  if (sample.frontPressed)
    finish(kWarningDiscard);
  else if (sample.backPressed)
    finish(kWarningKeep);
}

void StepGaugeWarningDialog::reject() {
  // Escape and the close box are the Discard button.
  finish(kWarningDiscard);
}

void StepGaugeWarningDialog::finish(int result) {
  // The registry is left before the dialog ends, and the cleared flag stops the destructor from
  // removing the entry a second time.
  if (registered_) {
    removeButtonTarget(buttons_, this);
    registered_ = false;
  }
  platform::endDialog(*this, result);
}

bool runStepGaugeWarning(float accumulated, ButtonTargetRegistry& buttons, QWidget* owner) {
  StepGaugeWarningDialog dialog(accumulated, buttons, owner);
  // A result other than kWarningKeep counts as discard.
  return platform::runDialog(dialog) == kWarningKeep;
}

PlotData stepGaugePlot(const StepGaugeStats& stats, const QString& unitLabel) {
  PlotData data;
  // Trimmed so that a padded label such as "mm " still gives "Distance (mm)"; a blank label gives
  // no brackets.
  const QString unit = unitLabel.trimmed();
  const QString suffix = unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(unit);
  data.title = QStringLiteral("Accumulated Error against Distance");
  data.xTitle = QStringLiteral("Distance") + suffix;
  data.yTitle = QStringLiteral("Accumulated error") + suffix;
  data.seriesName = QStringLiteral("Accumulated error");
  // Bounded by both the count and the entries present: a count of 5 with 3 readings plots 3
  // points, and a count of 0 leaves just the nominal line.
  const size_t n = std::min<size_t>(stats.count, stats.readings.size());
  for (size_t i = 0; i < n; ++i)
    data.points.emplace_back(double(stats.readings[i].first), double(stats.readings[i].second));
  data.references.push_back({QStringLiteral("Nominal"), 0.0});
  return data;
}

StepGaugeDialog::StepGaugeDialog(StepGaugeStats& stats, std::function<void()> writeReport,
                                 QWidget* owner, const QString& unitLabel)
    : QDialog(owner), stats_(stats), writeReport_(std::move(writeReport)) {
  setWindowTitle(QStringLiteral("Step Gauge Statistics"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  int row = 0;
  // row is captured by reference, so each call fills the next grid line. The id given here is the
  // key by which the value is looked up later.
  auto single = [&](const QString& caption, int id) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(valueField(this, id), row, 1);
    ++row;
  };
  single(QStringLiteral("# Points"), 1183);
  single(QStringLiteral("Min"), 1184);
  single(QStringLiteral("Max"), 1185);
  single(QStringLiteral("(Max-Min)/2"), 1186);
  single(QStringLiteral("Largest error (E_UNI)"), kStepGaugeLargestField);
  plot_ = new ResultPlot(stepGaugePlot(stats_, unitLabel), this);
  layout->addWidget(plot_, 1);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  QPushButton* save = button(this, QStringLiteral("Save"), 1);
  QPushButton* print = button(this, QStringLiteral("Print"), 1288);
  // The id 1187 names the button only; its handler ends the dialog with kStepGaugeResume, which is
  // 0.
  QPushButton* resume = button(this, QStringLiteral("Resume"), kStepGaugeResumeButton);
  QPushButton* close = button(this, QStringLiteral("Close"), 2);
  QPushButton* help = button(this, QStringLiteral("Help"), 9);
  for (QPushButton* b : {save, print, resume, close, help}) buttons->addWidget(b);
  save->setDefault(true);
  help->setEnabled(platform::helpAvailable());

  connect(save, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kStepGaugeSave); });
  connect(print, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function throws, so a dialog made without a report writer just ends
    // with the print result.
    if (writeReport_) writeReport_();
    platform::endDialog(*this, kStepGaugePrint);
  });
  connect(resume, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kStepGaugeResume); });
  connect(close, &QPushButton::clicked, this, [this] {
    // Close ends with the same result as Resume, so the zero count is what sets it apart. It must
    // be written before the dialog ends, and it reaches the caller through the reference.
    stats_.count = 0;
    platform::endDialog(*this, kStepGaugeResume);
  });
  connect(help, &QPushButton::clicked, this, [this] { platform::showHelp(this, kHelpTopic); });

  // With no points the fields keep the text they were built with. Otherwise each id from
  // stepGaugeDialogFields must match a field made by single above, since the label found is used
  // directly.
  if (stats_.count != 0) {
    for (const auto& [id, text] : stepGaugeDialogFields(stats_))
      findChild<QLabel*>(QStringLiteral("field%1").arg(id))->setText(text);
    adjustSize();
    platform::centreWindow(this);
  }
}

// An unknown id gives an empty string, which looks the same as a blank field.
QString StepGaugeDialog::fieldText(int id) const {
  const QLabel* label = findChild<QLabel*>(QStringLiteral("field%1").arg(id));
  return label ? label->text() : QString();
}

int runStepGaugeDialog(StepGaugeStats& stats, std::function<void()> writeReport, QWidget* owner,
                       const QString& unitLabel) {
  StepGaugeDialog dialog(stats, std::move(writeReport), owner, unitLabel);
  return platform::runDialog(dialog);
}

}  // namespace cert
