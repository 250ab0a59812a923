// The features and systems that the hits of a guided digitize run give: the
// hit list's steps turned into the point groups the fits take. The hit list is
// sorted by step, so each step's hits are contiguous. None of these functions
// changes the list.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "align/current_alignment.h"
#include "digitize/digitize_setup.h"
#include "digitize/hit_list.h"
#include "geometry/coord_system.h"
#include "geometry/feature_fit.h"
#include "geometry/vector3.h"

// The most sphere hits a step can hold (the dialog's limit).
inline constexpr std::size_t kMaxSphereHits = 50;

// A hit's probe position.
Vector3 hitPoint(const HitRecord& hit);
// The consecutive hits of first's step, starting at first.
std::vector<Vector3> stepHitPoints(const HitRecord* first);
// The hits of first's step up to the end of the list, at most kMaxSphereHits.
std::vector<Vector3> sphereHitPoints(const HitRecord* first);

// Mean of the consecutive hits of first's step, starting at first.
Vector3 stepMean(const HitRecord* first);

// Circle from the run of hits of first's step: three plane hits, at least three
// circle hits, one compensation hit (at least 7 in all).
bool circleFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature);

// Sphere from the hits of first's step up to the end of the list (at most 50):
// at least four sphere hits and one compensation hit.
bool sphereFromHits(const HitRecord* first, double tipRadius, FeatureRecord& feature);

// One centre per step (indexed by step number, centers.size() steps), each by
// the feature kind setup.stepKind gives the step. Fails when the list runs out,
// a step number is out of range, a kind is unknown, or a circle or sphere
// cannot be fitted.
bool stepCenters(const HitList& hits, std::span<Vector3> centers, const DigitizeSetup& setup,
                 double tipRadius);

// A system from the mean of each of the steps 0, 1 and 2 (origin, +X point,
// plane point); other steps are ignored. With convertToMachine each mean is
// first brought back from the current alignment to machine coordinates.
// Fails when a step has no hits or the three means give no frame.
bool systemFromHitGroups(const HitList& hits, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment);
bool systemFromHitGroups(const HitRecord* first, CoordSystem& system, bool convertToMachine,
                         const CurrentAlignment& alignment);

// The means of steps 0 and 1, converted to machine coordinates, mapped into
// system and put on its XY plane (z = 0). Fails when either step has no hits.
bool pointsInSystemPlane(const CoordSystem& system, const HitList& hits,
                         const CurrentAlignment& alignment, Vector3& point0, Vector3& point1);
