// The module side of the texts and pictures a calibration module carries:
// answers the two resource entries from the module's own Qt resources under
// ":/<prefix>/", a table "texts.tsv" (one "<number><TAB><text>" per line, "\n"
// standing for a line break) and one "<number>.svg" per picture. Each module
// keeps one of these and forwards its two entry points to it.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <mutex>

namespace calib {

class ModuleResources {
 public:
  explicit ModuleResources(QString prefix);

  // The entry points' contracts (calib/calibration_module_api.h).
  int32_t text(int32_t id, char* buffer, int32_t size);
  int32_t picture(int32_t id, const void** data, int32_t* size);

  // Text id, or a null string when there is none.
  QString textOf(int32_t id);

 private:
  void loadTexts();

  QString prefix_;
  std::mutex mutex_;
  bool textsLoaded_ = false;
  QHash<int32_t, QByteArray> texts_;
  // Pictures once read stay here, so the pointers handed out stay valid for
  // the module's lifetime.
  QHash<int32_t, QByteArray> pictures_;
};

}  // namespace calib
