// Help topics open the manual in the program's own reader at the topic's page.
// One object for the program's life: it installs itself as the opener of every
// Help button and keeps the reader window between requests.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "diag/help_map.h"

class QWidget;
class ArmLink;
struct LinkState;

namespace diag {

class ManualViewer;

class ManualHelp : public QObject {
  Q_OBJECT
 public:
  ManualHelp(ArmLink& engine, LinkState& link, QObject* parent = nullptr);
  ~ManualHelp() override;

  // The arm is released while the manual is being opened and taken back
  // afterwards. A request made while another is being opened is ignored.
  void showHelpTopic(QWidget* owner, int topic);

  // The manual: beside the program, or in an installed copy's data folder.
  static QString manualPath();
  const HelpMap& map() const { return map_; }
  // The reader window, once a request has made it.
  ManualViewer* viewer() const;

 private:
  ArmLink& engine_;
  LinkState& link_;
  HelpMap map_;
  QPointer<ManualViewer> viewer_;
  bool opening_ = false;
};

}  // namespace diag
