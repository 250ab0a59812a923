// What the alignment procedures and dialogs need from the program around them:
// the link to send "_C2" on, the shared settings (alignment, units, tips, data
// folder), the arm buttons, and the guided digitize dialog.
#pragma once

#include <string>

#include <QString>

#include "align/current_alignment.h"
#include "digitize/digitize_dialog.h"

class QWidget;
class ArmLink;
struct CompletedRequest;
struct LinkState;
struct SettingsRecord;
struct ButtonTargetRegistry;

struct AlignmentHost {
  ArmLink* engine = nullptr;
  SettingsRecord* settings = nullptr;
  LinkState* link = nullptr;
  ButtonTargetRegistry* buttons = nullptr;
  // Passed on to the guided digitize dialog (button registry, help); the
  // procedures' own dialogs use its help opener too.
  DigitizeHost digitize;
  // Folder of the leap-frog recovery file, with its trailing separator; empty:
  // the folder the program writes its own files to.
  QString recoveryFolder;
};

// Access to the shared records, in one place.
CurrentAlignment& currentAlignment(const AlignmentHost& host);
double unitFactor(const AlignmentHost& host);
std::string unitLabel(const AlignmentHost& host);
// The current tip's radius in the current unit.
double currentTipRadius(const AlignmentHost& host);
// DATA_PATH, where the file dialogs start.
QString dataFolder(const AlignmentHost& host);
bool armOnline(const AlignmentHost& host);
// The path of the recovery file, the same for writing and reading.
QString recoveryFilePath(const AlignmentHost& host);

DigitizeOutcome runGuidedJob(const AlignmentHost& host, QWidget* owner, DigitizeSetup& setup,
                             int helpContext);
