/*
 * Serves as the host of the sphere-to-sphere test, giving it digitizing, dialogs, the pair log and
 * printing. The test object decides when to call these methods and holds the statistics, which the
 * dialogs and the report read. The report goes into the buffer window's text at most once while
 * reportWritten is set, and reportUndo_ keeps what is needed to take it out again when a save or
 * print does not happen.
 */
#include "app/sphere_sphere_session.h"

#include "app/app_state.h"
#include "app/buffer_window.h"
#include "app/main_window.h"
#include "app/readout_window.h"
#include "cert/dialogs/result_plot.h"
#include "cert/dialogs/sphere_sphere_dialog.h"
#include "digitize/digitize_dialog.h"
#include "files/data_file.h"
#include "geometry/feature_fit.h"
#include "resources/string_table.h"

namespace {

constexpr int kTitle = 174;
constexpr int kFirstText = 81, kSecondText = 83;
constexpr int kFirstPicture = 163, kSecondPicture = 164;
constexpr int kHelpTopic = 1015;

// Both spheres share one job of a single step with 50 hits at most; sphere 0 gets the first text
// and picture, another number the second.
DigitizeSetup sphereJob(int sphere) {
  DigitizeSetup s;
  s.title = res::loadText(kTitle).toLatin1().toStdString();
  s.textId = sphere == 0 ? kFirstText : kSecondText;
  s.pictureId = sphere == 0 ? kFirstPicture : kSecondPicture;
  s.stepCount = 1;
  s.maxHits = 50;
  s.minHits = static_cast<int32_t>(cert::kSphereMinHits);
  s.allowStepping = false;
  s.allowDelete = true;
  return s;
}

}  // namespace

SphereSphereSession::SphereSphereSession(AppState& state, files::DataFile& dataFile,
                                         MainWindow& window, Services services)
    : state_(state), dataFile_(dataFile), window_(window), services_(std::move(services)) {}

QString SphereSphereSession::unitLabel() const {
  return QString::fromLatin1(state_.settings.controller.unitLabel.c_str());
}

double SphereSphereSession::tipRadius() const {
  const ControllerState& c = state_.settings.controller;
  const TipTable& tips = c.tipTable;
  // A tip index outside the table gives a radius of 0 instead of reading past its end.
  if (tips.currentTip < 0 || tips.currentTip >= static_cast<int>(tips.tipDiameters.size()))
    return 0.0;
  // Before the first status reply the unit is not known yet: inches.
  const double factor = c.unitFactor > 1.0 ? c.unitFactor : 1.0;
  // The leading :: reaches the free function; without it the name would mean this method.
  return ::tipRadius(tips.tipDiameters[static_cast<size_t>(tips.currentTip)], factor);
}

// Appends to points without clearing them, whatever the outcome; the caller judges by the returned
// result.
int SphereSphereSession::digitizeSphere(int sphere, std::vector<Vector3>& points) {
  DigitizeSetup setup = sphereJob(sphere);
  DigitizeHost host;
  host.buttons = &state_.buttons;
  DigitizeOutcome run = runDigitizeJob(&window_, host, setup, kHelpTopic);
  for (const HitRecord* hit = run.hits.head; hit; hit = hit->next)
    points.push_back({hit->x, hit->y, hit->z});
  // The hit list belongs to this function once the dialog returns, so it is freed after the points
  // are copied.
  freeHitList(run.hits);
  return run.result;
}

// The same dialog as showStatistics, but in deciding mode: it also gets the second sphere's
// points, the tip radius and the arm's buttons, and has no save or report callbacks.
int SphereSphereSession::decidePair(cert::SphereSphereStats& stats,
                                    std::span<const Vector3> points) {
  cert::SphereSphereDialogSetup setup;
  setup.deciding = true;
  setup.secondPoints = points;
  setup.tipRadius = tipRadius();
  setup.unitLabel = unitLabel();
  setup.buttons = &state_.buttons;
  return cert::runSphereSphereDialog(stats, test_.standard, setup, &window_);
}

int SphereSphereSession::showStatistics(cert::SphereSphereStats& stats) {
  cert::SphereSphereDialogSetup setup;
  setup.unitLabel = unitLabel();
  setup.save = [this] {
    const bool saved = dataFile_.saveDataFile();
    if (!saved) takeBackReport();
    return saved;
  };
  setup.writeReport = [this] { writeReport(); };
  return cert::runSphereSphereDialog(stats, test_.standard, setup, &window_);
}

void SphereSphereSession::logPair(const QString& text) {
  // Text that could not be appended must not mark the file as modified.
  if (!dataFile_.appendBufferText(text)) return;
  // A logged pair is a change to save.
  state_.dataBuffer.dataFileModified = true;
  if (BufferWindow* buffer = window_.bufferWindow()) buffer->update();
}

void SphereSphereSession::writeReport() {
  const cert::SphereSphereStats& stats = test_.stats();
  // Repeated calls are harmless: a written report is not inserted twice, and a test without kept
  // pairs gets none.
  if (test_.reportWritten || stats.keptPairs() == 0) return;
  BufferWindow* buffer = window_.bufferWindow();
  if (!buffer || !buffer->bufferText()) return;
  const cert::ReportContext context = services_.reportContext();
  QStringList footer = cert::sphereSphereFooter(stats, context);
  footer << cert::sphereStandardLines(stats, test_.standard, context.unitLabel);
  cert::insertReport(buffer->bufferText(), cert::sphereSphereHeader(context), footer, &reportUndo_);
  test_.reportWritten = true;
  // The undo record points at the flag inside test_, so both have to live equally long, as members
  // of this session do.
  reportUndo_.written = &test_.reportWritten;
}

// A Save or Print that did not happen leaves the buffer as it was.
void SphereSphereSession::takeBackReport() {
  if (BufferWindow* buffer = window_.bufferWindow())
    cert::takeBackReport(buffer->bufferText(), reportUndo_);
}

bool SphereSphereSession::printReport() {
  files::PrintOptions options;
  const cert::PlotData plot = cert::sphereSpherePlot(test_.stats(), test_.standard, unitLabel());
  // The plot is captured by value, so the page callback does not depend on this function's local
  // variable.
  options.extraPages.push_back(
      [plot](QPainter& painter, const QRect& page) { cert::drawPlot(painter, page, plot); });
  const bool printed = services_.print(options);
  if (!printed) takeBackReport();
  return printed;
}
