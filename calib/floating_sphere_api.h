/* The interface between the program and the floating-sphere module
 * (libFloatingSphere): the sixteen calculation entry points, the two events
 * the calculation is driven by, the point layout and the two start blocks.
 * Both sides include this header; the module exports the entries (and the
 * resource entries of calib/calibration_module_api.h), the program binds them
 * at run time by name.
 *
 * Lengths are inches, angles degrees. A point is one touch: the flange
 * position X, Y, Z with the probe's tip cleared in the controller, and the
 * flange orientation A, B, C as Z-X-Z angles (rotation Rz(A) Rx(B) Rz(C)).
 * The calculation solves the tip offset (the probe-ball centre in the flange
 * frame), the sphere's centre and its radius together. */
#ifndef MORAVEL_FLOATING_SPHERE_API_H
#define MORAVEL_FLOATING_SPHERE_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  FLOATING_SPHERE_MAX_POINTS = 500, /* slots of the point array */
  FLOATING_SPHERE_POINT_VALUES = 6, /* X, Y, Z, A, B, C */
  FLOATING_SPHERE_MIN_POINTS = 8    /* fewer cannot fix seven unknowns with a margin */
};

/* An event the program owns, reached through its two operations; the module
 * copies the record when the calculation starts, so the record itself need
 * not outlive the call (the context must stay valid until `done` is set). */
typedef struct KelmCalibrationEvent {
  void* context;
  int32_t (*isSet)(void* context); /* 1 when set */
  void (*set)(void* context);
} KelmCalibrationEvent;

/* A start block: what the program knows before the calculation. The program
 * fills the first four values and clears the rest; the module reads them when
 * the calculation starts and never writes to the block. */
typedef struct KelmCalibrationBlock {
  double centre[3]; /* probe: ball centre in the flange frame; sphere: centre */
  double radius;    /* probe: ball radius; sphere: radius */
  double reserved[2];
} KelmCalibrationBlock;

#ifdef __cplusplus
static_assert(sizeof(KelmCalibrationBlock) == 48);
static_assert(offsetof(KelmCalibrationBlock, radius) == 24);
#endif

/* Entry points (names as the program binds them). */
typedef void (*KelmSetTargetAccuracyFn)(double inches);
/* Starts the calculation on a thread of the module's own and returns 1; the
 * module sets `done` when it has finished and stops early (with no result)
 * once `stop` is set. 0 when it could not start (bad arguments, fewer than
 * FLOATING_SPHERE_MIN_POINTS points, a calculation still running); `done` is
 * then not set. `window` is the program's calculation dialog, passed opaquely.
 * `points` holds `count` points of six values. */
typedef int32_t (*KelmFloatingSphereCalibrateFn)(void* window, const KelmCalibrationEvent* stop,
                                                 const KelmCalibrationEvent* done,
                                                 const double* points, int32_t count,
                                                 const KelmCalibrationBlock* probe,
                                                 const KelmCalibrationBlock* sphere);
/* The same solve with the sphere's radius held at the start value, run on the
 * caller's thread; returns the probe's two-sigma error, negative on failure. */
typedef double (*KelmSphereCalibrateFn)(const double* points, int32_t count,
                                        const KelmCalibrationBlock* probe,
                                        const KelmCalibrationBlock* sphere);
/* The last result: tip offset X, Y, Z; sphere centre X, Y, Z and radius. */
typedef void (*KelmGetCurrentProbeValuesFn)(double* xyz);
typedef void (*KelmGetCurrentSphereValuesFn)(double* xyzr);
/* Statistics of the last result; all negative while there is none. The
 * two-sigma errors are twice the standard deviation of the distances of the
 * solved probe-ball centres from the solved sphere; max and min are the
 * largest and smallest of those deviations; the adjusts are how far the
 * solution moved from the start (probe offset, sphere centre). */
typedef double (*KelmGetStatisticFn)(void);
typedef void (*KelmSetLogFileNameFn)(const char* path); /* UTF-8; empty or null: no log */
typedef int32_t (*KelmGetVersionDLLFn)(void);           /* e.g. 100 for 1.00 */

#ifdef __cplusplus
}
#endif

#endif
