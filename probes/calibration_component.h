// The point collection of the calibration modules: the guided digitize
// dialog packaged for a calibration link, which owns one of these for its
// lifetime. The component keeps its own job description, run state and hit
// list (apart from the program's), takes its overview and step texts and its
// step pictures from the calibration module, and reaches the button events
// and the help through callbacks its owner installs.
//
//   CalibrationDigitizeComponent collect;
//   collect.setResourceModule(&moduleResources);
//   collect.setRegistration(registration);         // without it run() is 0
//   collect.setHelp(help);  collect.setHelpTopic(1024);
//   collect.setTitleFromModule(1);
//   collect.setKind(kFeatureKindPoint, "MODE:point", 170, 1, 1);
//   collect.setModuleTexts(true);  collect.setOkText("Next");
//   for each pass: setTextId, setStepCount, setStepPicture(i, ...), run(owner),
//                  read hits(), emptyHitList().
#pragma once

#include <QPixmap>
#include <QString>
#include <array>
#include <functional>
#include <string>

#include "calib/calibration_module_api.h"
#include "digitize/digitize_run.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"

class QObject;
class QWidget;

namespace platform {
class Module;
}

namespace probes {

// The texts and pictures of a loaded calibration module, read through its two
// resource entries. A module without them (or none) has neither.
class ModuleResourceSource {
 public:
  ModuleResourceSource() = default;
  explicit ModuleResourceSource(platform::Module& module);

  bool bound() const { return text_ != nullptr && picture_ != nullptr; }
  // Text id; a null string when the module has none.
  QString text(int id) const;
  bool hasPicture(int id) const;
  // Picture id rendered at size on a transparent ground; null when missing.
  QPixmap picture(int id, QSize size) const;

 private:
  KelmModuleTextFn text_ = nullptr;
  KelmModulePictureFn picture_ = nullptr;
};

class CalibrationDigitizeComponent {
 public:
  static constexpr int kMaxStepPictures = 10;
  // Registers (0) or removes (1) a window as the button-event target.
  using Registration = std::function<void(QObject* window, int operation)>;
  using HelpCallback = std::function<void(QWidget* owner, int topic)>;

  // Created empty, with per-step kinds on.
  CalibrationDigitizeComponent();
  ~CalibrationDigitizeComponent();
  CalibrationDigitizeComponent(const CalibrationDigitizeComponent&) = delete;
  CalibrationDigitizeComponent& operator=(const CalibrationDigitizeComponent&) = delete;

  // Where the title, the texts and the step pictures come from; not owned.
  void setResourceModule(const ModuleResourceSource* module) { module_ = module; }
  void setRegistration(Registration registration) { registration_ = std::move(registration); }
  void setHelp(HelpCallback help) { help_ = std::move(help); }
  void setHelpTopic(int topic) { helpTopic_ = topic; }
  // The title from a text of the resource module, or as given (both cut to
  // the job's title length).
  void setTitleFromModule(int textId);
  void setTitle(const QString& title);
  void setTextId(int id) { job_.textId = id; }
  void setPictureId(int id) { job_.pictureId = id; }
  // The picture of step i (0-based, below kMaxStepPictures); it becomes the
  // job's picture too.
  void setStepPicture(int step, int id);
  void setStepCount(int count) { job_.stepCount = count; }
  void setMaxHits(int hits) { job_.maxHits = hits; }
  void setMinHits(int hits) { job_.minHits = hits; }
  void setAllowDelete(bool on) { job_.allowDelete = on; }
  void setAllowStepping(bool on) { job_.allowStepping = on; }
  void setPerStepKinds(bool on) { job_.perStepKinds = on; }
  // Texts and step pictures from the resource module (otherwise the program's).
  void setModuleTexts(bool on) { moduleTexts_ = on; }
  // The OK caption; empty gives the program's default.
  void setOkText(const std::string& text) { job_.okText = text; }
  // A feature kind with its Mode label, step icon (a program bitmap) and hit
  // limits; limits of 0 take the job's. Every step gets the first kind set.
  void setKind(int kind, const std::string& label, int iconId, int minHits, int maxHits);

  const DigitizeSetup& job() const { return job_; }
  DigitizeSetup& job() { return job_; }
  int stepPicture(int step) const;
  bool moduleTexts() const { return moduleTexts_; }
  int helpTopic() const { return helpTopic_; }

  // The hit list: its head, its length, and emptying it between runs.
  const HitRecord* hits() const { return hits_.head; }
  const HitList& hitList() const { return hits_; }
  int hitCount() const;
  void emptyHitList() { freeHitList(hits_); }
  // The run state as the last run left it.
  const DigitizeState& runState() const { return runState_; }

  // Runs the dialog modally, centred on the screen: 1 finished, 0 cancelled.
  // 0 at once, showing nothing, when no registration callback is installed.
  int run(QWidget* owner);

 private:
  DigitizeSetup preparedJob() const;

  DigitizeSetup job_;
  std::array<int, kMaxStepPictures> stepPictures_{};
  bool moduleTexts_ = false;
  int firstKind_ = -1;
  const ModuleResourceSource* module_ = nullptr;
  Registration registration_;
  HelpCallback help_;
  int helpTopic_ = 0;
  HitList hits_;
  DigitizeState runState_;
};

}  // namespace probes
