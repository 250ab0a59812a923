/*
 * Collects points for a calibration link by running the guided digitize dialog on a job that the
 * link fills in beforehand. The setters write into one stored job; each run works on a prepared
 * copy of it, and only the step kinds, the run state and the hits are kept afterwards. Texts and
 * pictures are fetched from the calibration module on demand through two function pointers, so the
 * module and its resource source must outlive the runs that use them.
 */
#include "probes/calibration_component.h"

#include <QPainter>
#include <QSvgRenderer>

#include "digitize/digitize_dialog.h"
#include "platform/module.h"
#include "platform/run_dialog.h"

namespace probes {

namespace {

// The array returned does not copy the data: it points into the memory the module handed out, so
// it may be used only while that memory stays valid. A missing entry, an id of 0 or less, a failed
// call or an empty picture all give an empty array.
QByteArray pictureBytes(KelmModulePictureFn entry, int id) {
  if (entry == nullptr || id <= 0) return {};
  const void* data = nullptr;
  int32_t size = 0;
  if (entry(id, &data, &size) != 1 || data == nullptr || size <= 0) return {};
  return QByteArray::fromRawData(static_cast<const char*>(data), size);
}

// Latin-1 has one byte per character, so cutting at a byte count can't split a character.
std::string cutTitle(const QString& title) {
  std::string text = title.toLatin1().toStdString();
  if (text.size() > DigitizeSetup::kTitleLength) text.resize(DigitizeSetup::kTitleLength);
  return text;
}

}  // namespace

// The two pointers lead into the module's code, so this object and its copies are usable only
// while the module stays loaded.
ModuleResourceSource::ModuleResourceSource(platform::Module& module) {
  text_ = reinterpret_cast<KelmModuleTextFn>(module.symbol(KELM_MODULE_TEXT_ENTRY));
  picture_ = reinterpret_cast<KelmModulePictureFn>(module.symbol(KELM_MODULE_PICTURE_ENTRY));
}

QString ModuleResourceSource::text(int id) const {
  if (text_ == nullptr) return {};
  // The first call passes no buffer and only asks for the length; the second fills a buffer one
  // byte longer. A length of 5 gives 6 zeroed bytes, which leaves a terminator for fromUtf8() to
  // stop at.
  const int32_t length = text_(id, nullptr, 0);
  if (length < 0) return {};
  QByteArray buffer(length + 1, '\0');
  const int32_t again = text_(id, buffer.data(), static_cast<int32_t>(buffer.size()));
  if (again < 0) return {};
  return QString::fromUtf8(buffer.constData());
}

bool ModuleResourceSource::hasPicture(int id) const {
  return !pictureBytes(picture_, id).isEmpty();
}

QPixmap ModuleResourceSource::picture(int id, QSize size) const {
  const QByteArray bytes = pictureBytes(picture_, id);
  if (bytes.isEmpty() || size.isEmpty()) return {};
  QSvgRenderer renderer(bytes);
  if (!renderer.isValid()) return {};
  // A picture twice as wide as high, asked for at 144 x 144, is drawn 144 x 72 and the rest stays
  // transparent.
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  QPixmap pixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return pixmap;
}

CalibrationDigitizeComponent::CalibrationDigitizeComponent() {
  job_.perStepKinds = true;
}

CalibrationDigitizeComponent::~CalibrationDigitizeComponent() = default;

void CalibrationDigitizeComponent::setTitleFromModule(int textId) {
  job_.title = cutTitle(module_ != nullptr ? module_->text(textId) : QString());
}

void CalibrationDigitizeComponent::setTitle(const QString& title) {
  job_.title = cutTitle(title);
}

void CalibrationDigitizeComponent::setStepPicture(int step, int id) {
  if (step < 0 || step >= kMaxStepPictures) return;
  stepPictures_[static_cast<std::size_t>(step)] = id;
  // With several steps the last call decides the job's picture. A step out of range changes
  // neither value.
  job_.pictureId = id;
}

int CalibrationDigitizeComponent::stepPicture(int step) const {
  if (step < 0 || step >= kMaxStepPictures) return 0;
  return stepPictures_[static_cast<std::size_t>(step)];
}

void CalibrationDigitizeComponent::setKind(int kind, const std::string& label, int iconId,
                                           int minHits, int maxHits) {
  if (kind < 0 || kind >= DigitizeSetup::kKindCount) return;
  const auto k = static_cast<std::size_t>(kind);
  job_.kindLabel[k] = label.substr(0, DigitizeSetup::kKindLabelLength);
  job_.kindIconId[k] = iconId;
  job_.kindMinHits[k] = minHits;
  job_.kindMaxHits[k] = maxHits;
  // firstKind_ is -1 until the first valid call. Later calls only fill the tables, so they don't
  // undo the step kinds that run() has kept from an earlier pass.
  if (firstKind_ < 0) {
    firstKind_ = kind;
    job_.currentKind = kind;
    job_.stepKind.fill(kind);
  }
}

int CalibrationDigitizeComponent::hitCount() const {
  int count = 0;
  for (const HitRecord* hit = hits_.head; hit != nullptr; hit = hit->next) ++count;
  return count;
}

DigitizeSetup CalibrationDigitizeComponent::preparedJob() const {
  // Working on a copy keeps the zero limits in job_ as zeros, so they follow whatever job limits
  // are set for the next pass.
  DigitizeSetup job = job_;
  job.startStep = 0;
  // A step's kind brings its texts, picture and limits: with one job per pass
  // they are the job's own.
  for (int kind = 0; kind < DigitizeSetup::kKindCount; ++kind) {
    const auto k = static_cast<std::size_t>(kind);
    job.kindTextId[k] = job.textId;
    job.kindPictureId[k] = job.pictureId;
    // A kind with limits 0 and 3 in a job with limits 2 and 5 ends up with 2 and 3.
    if (job.kindMinHits[k] == 0) job.kindMinHits[k] = job.minHits;
    if (job.kindMaxHits[k] == 0) job.kindMaxHits[k] = job.maxHits;
  }
  // This must follow the loop: it replaces the job's own limits, which the loop still needs as
  // defaults. The clamp keeps the index within 0 to 9.
  if (job.perStepKinds) {
    const auto k = static_cast<std::size_t>(std::clamp(job.currentKind, 0, 9));
    job.minHits = job.kindMinHits[k];
    job.maxHits = job.kindMaxHits[k];
  }
  return job;
}

int CalibrationDigitizeComponent::run(QWidget* owner) {
  if (!registration_) return 0;
  DigitizeSetup job = preparedJob();

  DigitizeHost host;
  host.registerTarget = registration_;
  host.showHelp = help_;
  host.programHelp = false;
  host.mouseIcons = 5;
  host.centreOnScreen = true;
  // The callbacks hold the module pointer and a copy of the picture ids instead of this object.
  // With no module they return an empty text or pixmap.
  const ModuleResourceSource* module = module_;
  if (moduleTexts_) {
    host.text = [module](int id) { return module != nullptr ? module->text(id) : QString(); };
    if (job.perStepKinds) {
      const auto pictures = stepPictures_;
      host.stepPicture = [module, pictures](int step, QSize size) {
        if (module == nullptr || step < 0 || step >= kMaxStepPictures) return QPixmap();
        return module->picture(pictures[static_cast<std::size_t>(step)], size);
      };
    }
  }

  DigitizeDialog dialog(owner, host, job, hits_, helpTopic_);
  const int result = platform::runDialog(dialog);
  // If the dialog has no run, the state of the previous one stays.
  if (dialog.run() != nullptr) runState_ = dialog.run()->state();
  // The kinds the operator chose stay with the job for the next pass.
  job_.stepKind = job.stepKind;
  // Any result but 1 counts as cancelled. The hits are not emptied here in either case; that is
  // left to the caller, through emptyHitList().
  return result == 1 ? 1 : 0;
}

}  // namespace probes
