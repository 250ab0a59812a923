/*
 * Shows the sphere-to-sphere statistics in one of two modes, chosen by setup_.deciding. When
 * deciding, the constructor fits the second sphere, previews the pair and lets the operator keep
 * or discard it by click or by arm button. Otherwise it shows the totals of the kept pairs, with
 * Save, Print, Resume and Close enabled. The choice comes back as the dialog's result. Calibrated
 * values typed in go straight into the caller's SphereStandard, and standardChanged then renews
 * the plot and the summary text.
 */
#include "cert/dialogs/result_controls.h"
#include "cert/dialogs/sphere_sphere_dialog.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "link/position_sample.h"
#include "platform/centre_window.h"
#include "platform/help_request.h"
#include "platform/run_dialog.h"

namespace cert {

namespace {

// Values not measured yet read "NA".
const QString kNotAvailable = QStringLiteral("NA");

constexpr int kHelpTopic = 1015;

QLineEdit* calibratedEdit(QWidget* parent, int id, const std::optional<double>& value) {
  auto* edit = new QLineEdit(parent);
  edit->setProperty("controlId", id);
  edit->setObjectName(QStringLiteral("field%1").arg(id));
  auto* validator = new QDoubleValidator(0.0, 1.0e6, 6, edit);
  validator->setNotation(QDoubleValidator::StandardNotation);
  // The same locale as QString::number writes and calibratedValue reads, so a decimal point means
  // the same in all three.
  validator->setLocale(QLocale::c());
  edit->setValidator(validator);
  if (value) edit->setText(QString::number(*value, 'f', 4));
  return edit;
}

// A positive number, or nothing.
std::optional<double> calibratedValue(const QString& text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(text.trimmed(), &ok);
  // Unfinished input such as an empty text or 0 passes the validator while typing and ends here as
  // no value.
  if (!ok || !std::isfinite(v) || !(v > 0)) return std::nullopt;
  return v;
}

// Signed, four decimals, padded to ten characters: 500.1234 reads +500.1234 after one blank.
QString length(double v) {
  return formatted("%+10.4lf", v);
}

}  // namespace

PlotData sphereSpherePlot(const SphereSphereStats& stats, const SphereStandard& standard,
                          const QString& unitLabel, std::optional<double> pending) {
  PlotData data;
  const QString unit = unitLabel.trimmed();
  data.title = QStringLiteral("Pair Length per Pair");
  data.xTitle = QStringLiteral("Pair");
  data.yTitle = unit.isEmpty() ? QStringLiteral("Length") : QStringLiteral("Length (%1)").arg(unit);
  data.seriesName = QStringLiteral("Pair length");
  for (size_t i = 0; i < stats.kept.size(); ++i)
    data.points.emplace_back(double(i + 1), stats.kept[i].length);
  // The pair being decided is not in kept yet, so it is drawn one place after the last: with three
  // kept pairs it stands at 4.
  if (pending) data.points.emplace_back(double(stats.kept.size() + 1), *pending);
  if (standard.length) data.references.push_back({QStringLiteral("Calibrated"), *standard.length});
  if (!stats.kept.empty()) data.references.push_back({QStringLiteral("Mean"), stats.mean()});
  return data;
}

QString sphereStandardSummary(const SphereSphereStats& stats, const SphereStandard& standard,
                              std::optional<double> pending, const QString& unitLabel) {
  const QString unit = unitLabel.trimmed();
  QStringList parts;
  if (standard.length) {
    // The pair in hand comes before the history: while one is pending only its own deviation is
    // reported, not the largest of the kept pairs.
    if (pending) {
      parts << QStringLiteral("E_UNI of this pair: %1 %2")
                   .arg(formatted("%+.4f", shown(*pending - *standard.length)), unit);
    } else if (!stats.kept.empty()) {
      // Compared by size but stored with its sign. Against a calibrated 500, pairs of 500.002 and
      // 499.997 deviate by +0.002 and -0.003, and -0.003 is reported.
      double worst = 0;
      for (const KeptPair& p : stats.kept)
        if (std::fabs(p.length - *standard.length) > std::fabs(worst))
          worst = p.length - *standard.length;
      parts << QStringLiteral("E_UNI largest of %1 pairs: %2 %3")
                   .arg(stats.kept.size())
                   .arg(formatted("%+.4f", shown(worst)), unit);
    }
  }
  // P_Form needs no calibrated value itself, yet the sphere lines appear only once a length or a
  // diameter has been given.
  if (standard.length || standard.diameter) {
    // The spheres of the pair in hand (deciding) or of the last kept pair.
    const SphereResult* spheres[2] = {nullptr, nullptr};
    if (pending) {
      spheres[0] = &stats.sphere[0];
      spheres[1] = &stats.sphere[1];
    } else if (!stats.kept.empty()) {
      spheres[0] = &stats.kept.back().first;
      spheres[1] = &stats.kept.back().second;
    }
    for (int n = 0; n < 2; ++n) {
      // The pointers are null when there is neither a pending nor a kept pair. A sphere probed
      // with fewer than kSphereFormPoints points gets no line at all, not even its P_Size.
      if (!spheres[n] || spheres[n]->points < kSphereFormPoints) continue;
      QString text = QStringLiteral("Sphere %1:").arg(n + 1);
      // The fitted radius is doubled before the comparison: a radius of 12.501 against a diameter
      // of 25 gives +0.002.
      if (standard.diameter)
        text += QStringLiteral(" P_Size %1")
                    .arg(formatted("%+.4f",
                                   shown(2.0 * double(spheres[n]->radius) - *standard.diameter)));
      text += QStringLiteral(" P_Form %1").arg(formatted("%.4f", spheres[n]->formRange));
      parts << text + QLatin1Char(' ') + unit;
    }
  }
  // With nothing to report this is an empty string, which blanks the label.
  return parts.join(QLatin1Char('\n'));
}

SphereSphereDialog::SphereSphereDialog(SphereSphereStats& stats, SphereStandard& standard,
                                       const SphereSphereDialogSetup& setup, QWidget* owner)
    : QDialog(owner), stats_(stats), standard_(standard), setup_(setup) {
  setWindowTitle(QStringLiteral("Sphere-to-Sphere Statistics"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  const char* heads[] = {"X", "Y", "Z", "R"};
  for (int n = 0; n < 4; ++n)
    grid->addWidget(new QLabel(QString::fromLatin1(heads[n]), this), 0, 1 + n, Qt::AlignHCenter);
  // Four ids per sphere in the order of the heads: 1293 to 1296 for the first, 1297 to 1300 for
  // the second. The setField calls below rely on this numbering.
  for (int sphere = 0; sphere < 2; ++sphere) {
    grid->addWidget(new QLabel(QStringLiteral("Sphere %1").arg(sphere + 1), this), 1 + sphere, 0);
    for (int n = 0; n < 4; ++n)
      grid->addWidget(valueField(this, 1293 + sphere * 4 + n, kNotAvailable, 100), 1 + sphere,
                      1 + n);
  }
  // Takes two columns, caption and value, so a second entry in the same row starts at column 2.
  // Each field reads NA until setField replaces it, and those the current mode does not fill stay
  // that way.
  auto captioned = [&](int row, int column, const QString& caption, int id) {
    grid->addWidget(new QLabel(caption, this), row, column);
    grid->addWidget(valueField(this, id, kNotAvailable, 100), row, column + 1);
  };
  captioned(3, 0, QStringLiteral("Length:"), 1302);
  captioned(3, 2, QStringLiteral("Mean:"), 1303);
  captioned(4, 0, QStringLiteral("Count:"), 1301);
  captioned(5, 0, QStringLiteral("MIN:"), 1304);
  captioned(5, 2, QStringLiteral("MAX:"), 1305);
  captioned(6, 0, QStringLiteral("(MAX-MIN)/2:"), 1306);

  auto* calibrated = new QHBoxLayout;
  layout->addLayout(calibrated);
  calibrated->addWidget(new QLabel(QStringLiteral("Calibrated length:"), this));
  QLineEdit* lengthEdit = calibratedEdit(this, kCalibratedLengthField, standard_.length);
  calibrated->addWidget(lengthEdit);
  calibrated->addWidget(new QLabel(QStringLiteral("Sphere diameter:"), this));
  QLineEdit* diameterEdit = calibratedEdit(this, kCalibratedDiameterField, standard_.diameter);
  calibrated->addWidget(diameterEdit);
  auto* figures = new QLabel(this);
  figures->setObjectName(QStringLiteral("field%1").arg(kStandardFiguresField));
  figures->setProperty("controlId", kStandardFiguresField);
  layout->addWidget(figures);

  auto* decide = new QHBoxLayout;
  layout->addLayout(decide);
  discard_ = button(this, QStringLiteral("Discard <Front Button>"), kPairDiscard);
  keep_ = button(this, QStringLiteral("Keep <Back Button>"), kPairKeep);
  decide->addWidget(discard_);
  decide->addWidget(keep_);

  // Starts empty because the pending length is known only after the fit below; standardChanged at
  // the end supplies the data.
  plot_ = new ResultPlot(PlotData{}, this);
  layout->addWidget(plot_, 1);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  QPushButton* save = button(this, QStringLiteral("Save"), kStatsSave);
  QPushButton* print = button(this, QStringLiteral("Print"), kStatsPrint);
  QPushButton* resume = button(this, QStringLiteral("Resume"), kStatsResume);
  QPushButton* close = button(this, QStringLiteral("Close"), kStatsClose);
  QPushButton* help = button(this, QStringLiteral("Help"), 9);
  for (QPushButton* b : {save, print, resume, close, help}) buttons->addWidget(b);
  help->setEnabled(platform::helpAvailable());

  connect(keep_, &QPushButton::clicked, this, [this] { platform::endDialog(*this, kPairKeep); });
  connect(discard_, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kPairDiscard); });
  // If no save function was set up, a click does nothing and the dialog stays open.
  connect(save, &QPushButton::clicked, this, [this] {
    // A save that did not happen leaves the dialog open.
    if (setup_.save && setup_.save()) platform::endDialog(*this, kStatsSave);
  });
  connect(print, &QPushButton::clicked, this, [this] {
    if (setup_.writeReport) setup_.writeReport();
    platform::endDialog(*this, kStatsPrint);
  });
  connect(resume, &QPushButton::clicked, this,
          [this] { platform::endDialog(*this, kStatsResume); });
  connect(close, &QPushButton::clicked, this, [this] { platform::endDialog(*this, kStatsClose); });
  connect(help, &QPushButton::clicked, this, [this] { platform::showHelp(this, kHelpTopic); });
  // Connected after calibratedEdit has filled in the text, so that opening the dialog does not
  // replace a stored value with its four-decimal rounding.
  connect(lengthEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    standard_.length = calibratedValue(text);
    standardChanged();
  });
  connect(diameterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    standard_.diameter = calibratedValue(text);
    standardChanged();
  });

  if (setup_.deciding) {
    for (QPushButton* b : {close, save, print, resume}) b->setEnabled(false);
    // Only the second sphere is fitted here, so the caller must have fitted the first before
    // opening the dialog to decide.
    const SphereResult& first = stats_.sphere[0];
    setField(1293, length(first.centre.x));
    setField(1294, length(first.centre.y));
    setField(1295, length(first.centre.z));
    setField(1296, formatted("%+10.4f", double(first.radius)));
    setField(1301, formatted("%d", static_cast<int>(stats_.pairNumber)));
    // Has to run before previewPair and before stats_.sphere[1] is read. If the fit fails, the
    // fields of the second sphere and of the pair's length, mean and extremes keep NA.
    secondFitted_ = fitSphere(stats_, 1, setup_.secondPoints, setup_.tipRadius);
    if (secondFitted_) {
      const SphereResult& second = stats_.sphere[1];
      const PairPreview p = previewPair(stats_);
      setField(1302, length(p.length));
      setField(1303, length(p.mean));
      setField(1305, length(p.max));
      setField(1304, length(p.min));
      setField(1306, length(p.halfRange));
      setField(1297, length(second.centre.x));
      setField(1298, length(second.centre.y));
      setField(1299, length(second.centre.z));
      setField(1300, formatted("%+10.4f", double(second.radius)));
    }
    // A second sphere that did not fit can only be discarded.
    keep_->setEnabled(secondFitted_);
    (secondFitted_ ? keep_ : discard_)->setDefault(true);
    // The arm buttons are taken over only while deciding. registered_ records it, so that
    // leaveButtons knows there is a target to remove.
    if (setup_.buttons) {
      pushButtonTarget(*setup_.buttons, this);
      registered_ = true;
    }
  } else {
    // There is no pair in hand in this mode, so nothing can be kept or discarded.
    keep_->setEnabled(false);
    discard_->setEnabled(false);
    // These totals need at least one kept pair; runSphereSphereDialog does not open this mode
    // without one.
    setField(1304, length(stats_.minLength));
    setField(1305, length(stats_.maxLength));
    setField(1306, length((double(stats_.maxLength) - double(stats_.minLength)) / 2));
    setField(1303, length(stats_.mean()));
    setField(1301, formatted("%d", static_cast<int>(stats_.keptPairs())));
    save->setDefault(true);
  }
  // Comes after the fit because it reads secondFitted_ to decide whether there is a pending length
  // to show.
  standardChanged();
  // Sized before centring, so that the position is worked out from the final size.
  adjustSize();
  platform::centreWindow(this);
}

SphereSphereDialog::~SphereSphereDialog() {
  // Covers the ways out that bypass onArmButtons, such as a click on Keep. Without it the button
  // targets would still refer to a destroyed dialog.
  leaveButtons();
}

void SphereSphereDialog::leaveButtons() {
  // The flag makes a second call harmless: after an arm button has ended the dialog, the
  // destructor calls this again. It also guards setup_.buttons, which is dereferenced only if it
  // was set at registration.
  if (!registered_) return;
  registered_ = false;
  removeButtonTarget(*setup_.buttons, this);
}

void SphereSphereDialog::onArmButtons(PositionSample& sample) {
  if (!setup_.deciding) return;
  // Front is tested first, so a sample with both buttons pressed discards the pair. Back is
  // ignored when the second sphere did not fit, in step with the disabled Keep button.
  if (sample.frontPressed) {
    // Gives the buttons back before ending, so that the dialog is no longer a target once its
    // result is decided.
    leaveButtons();
    platform::endDialog(*this, kPairDiscard);
  } else if (sample.backPressed && secondFitted_) {
    leaveButtons();
    platform::endDialog(*this, kPairKeep);
  }
}

void SphereSphereDialog::setField(int id, const QString& text) {
  // Searches labels only, so the edits cannot be overwritten from here; an id without a label is
  // passed over.
  if (auto* label = findChild<QLabel*>(QStringLiteral("field%1").arg(id))) label->setText(text);
}

void SphereSphereDialog::standardChanged() {
  std::optional<double> pending;
  // Set only for a pair whose second sphere was fitted. In every other case the plot and the
  // summary fall back on the kept pairs.
  if (setup_.deciding && secondFitted_) pending = stats_.currentLength();
  plot_->setData(sphereSpherePlot(stats_, standard_, setup_.unitLabel, pending));
  setField(kStandardFiguresField,
           sphereStandardSummary(stats_, standard_, pending, setup_.unitLabel));
}

QString SphereSphereDialog::fieldText(int id) const {
  // The calibrated values are edits and the rest are labels under the same naming scheme, so both
  // kinds are tried; an unknown id gives an empty string.
  if (const auto* edit = findChild<QLineEdit*>(QStringLiteral("field%1").arg(id)))
    return edit->text();
  const QLabel* label = findChild<QLabel*>(QStringLiteral("field%1").arg(id));
  return label ? label->text() : QString();
}

int runSphereSphereDialog(SphereSphereStats& stats, SphereStandard& standard,
                          const SphereSphereDialogSetup& setup, QWidget* owner) {
  // With no kept pair there are no totals to show, so the call answers as if Close had been
  // pressed, without opening a window. A deciding call goes on regardless, since the first pair is
  // decided while none is kept.
  if (!setup.deciding && stats.keptPairs() == 0) return kStatsClose;
  SphereSphereDialog dialog(stats, standard, setup, owner);
  return platform::runDialog(dialog);
}

}  // namespace cert
