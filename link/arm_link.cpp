/*
 * Connects the parts of the arm link by reference. requests_, faults_ and replies_ receive
 * session_ before it is constructed, so their constructors may keep the reference but must not use
 * the object yet.
 */
#include "link/arm_link.h"

ArmLink::ArmLink(CommLibrary& library, SettingsRecord& settings, LinkState& link,
                 PositionSample& sample, UnitChangeFlags& units, FaultLog& faultLog)
    : requests_(library, settings, link, hooks_, session_),
      faults_(settings, link, faultLog, requests_, session_),
      polling_(settings, link, sample, requests_, faults_),
      replies_(settings, link, sample, units, hooks_, requests_, session_, faults_),
      session_(library, settings, link, units, hooks_, requests_, polling_, replies_, faults_) {}

void ArmLink::setWindow(QObject* window, QWidget* ownerWidget) {
  requests_.setWindow(window);
  session_.setWindow(window, ownerWidget);
  faults_.setOwnerWidget(ownerWidget);
}
