/*
 * Pairs each certification test's position command with its reader, whatever the trigger mode
 * passed in.
 */
#include "cert/certification_polling.h"

namespace cert {

PositionRequest BallBarPolling::positionRequest(TriggerMode) {
  return {&cmd::positionF, readers_.ballBarReader(), nullptr};
}

PositionRequest CertificationPolling::positionRequest(TriggerMode) {
  // The lambda reads startX when it is called, not now, so this object must outlive it.
  return {&cmd::positionP, readers_.certificationReader([this] { return startX; }), nullptr};
}

}  // namespace cert
