/*
 * Stores a pose and derives the system and its inverse from it, each step using the previous
 * result.
 */
#include "align/current_alignment.h"

void setAlignmentPose(CurrentAlignment& alignment, const PoseRecord& pose) {
  alignment.pose = pose;
  alignment.system = poseToSystem(pose);
  alignment.inverseRotation = transpose(alignment.system.rotation);
  alignment.rotatedTranslation = alignment.inverseRotation * alignment.system.translation;
}
