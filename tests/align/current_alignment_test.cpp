/*
 * Checks that setting an alignment pose yields a system that toMachine can undo: a position taken
 * through toSystem comes back to where the arm was. Six zeros must give the exact identity, while
 * 500 random poses are held to a tolerance of 1e-9.
 */
#include <gtest/gtest.h>

#include <random>

#include "align/current_alignment.h"

namespace {

TEST(CurrentAlignment, SixZerosIsTheMachineSystem) {
  CurrentAlignment alignment;
  setAlignmentPose(alignment, {5, 6, 7, 10, 20, 30});
  // The non-zero pose set before this makes sure that the zeros replace old values.
  setAlignmentPose(alignment, {});
  EXPECT_EQ(alignment.system.rotation, Matrix3::identity());
  EXPECT_EQ(alignment.system.translation, Vector3{});
  EXPECT_EQ(toMachine(alignment, {1.5, -2, 3}), Vector3(1.5, -2, 3));
  EXPECT_EQ(alignment, CurrentAlignment{});
}

TEST(CurrentAlignment, ToMachineUndoesTheReportedAlignment) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> angle(-180, 180), len(-500, 500);
  for (int i = 0; i < 500; ++i) {
    CurrentAlignment alignment;
    const PoseRecord pose{len(rng), len(rng), len(rng), angle(rng), angle(rng), angle(rng)};
    setAlignmentPose(alignment, pose);
    EXPECT_EQ(alignment.pose, pose);
    const Vector3 machine{len(rng), len(rng), len(rng)};
    const Vector3 reported = toSystem(alignment.system, machine);  // what the controller sends
    const Vector3 back = toMachine(alignment, reported);
    ASSERT_LT(length(back - machine), 1e-9);
    ASSERT_LT(length(back - fromSystem(alignment.system, reported)), 1e-9);
  }
}

}  // namespace
