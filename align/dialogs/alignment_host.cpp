/*
 * Reads the shared records through the pointers in the host, so that procedures and dialogs need
 * not know where a value is stored. The accessors keep nothing, so a call sees the values of that
 * moment. The settings pointer is used without a test and must be set, whereas a null link counts
 * as offline.
 */
#include "align/dialogs/alignment_host.h"

#include "align/leap_frog_file.h"
#include "config/settings_record.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_fits.h"
#include "link/link_state.h"
#include "platform/paths.h"

CurrentAlignment& currentAlignment(const AlignmentHost& host) {
  return host.settings->controller.alignment;
}

double unitFactor(const AlignmentHost& host) {
  // Before the first status reply the unit is not known yet: inches.
  return host.settings->controller.unitFactor > 1.0 ? host.settings->controller.unitFactor : 1.0;
}

std::string unitLabel(const AlignmentHost& host) {
  return host.settings->controller.unitLabel.str();
}

double currentTipRadius(const AlignmentHost& host) {
  const TipTable& tips = host.settings->controller.tipTable;
  const int tip = tips.currentTip;
  // An index outside the table, such as 3 with three diameters, gives radius 0 instead of a read
  // past the end.
  if (tip < 0 || tip >= static_cast<int>(tips.tipDiameters.size())) return 0.0;
  return tipRadius(tips.tipDiameters[static_cast<std::size_t>(tip)], unitFactor(host));
}

QString dataFolder(const AlignmentHost& host) {
  return QString::fromLatin1(host.settings->user.dataPath.c_str());
}

bool armOnline(const AlignmentHost& host) {
  return host.link != nullptr && host.link->online;
}

QString recoveryFilePath(const AlignmentHost& host) {
  const QString folder =
      host.recoveryFolder.isEmpty() ? platform::writableFolder() : host.recoveryFolder;
  return folder + QLatin1String(kRecoveryFileName);
}

DigitizeOutcome runGuidedJob(const AlignmentHost& host, QWidget* owner, DigitizeSetup& setup,
                             int helpContext) {
  return runDigitizeJob(owner, host.digitize, setup, helpContext);
}
