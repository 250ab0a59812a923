/* The interface between the program and the block calibration module
 * (libBlockCalibration). Both sides include this header; the module exports
 * the C entry points below and the program binds them at run time.
 *
 * The block is a rectangular gauge block standing on a surface plate. The
 * operator touches its top face and its four side faces with a ball probe
 * whose tip offsets are zeroed in the controller, so every point handed over
 * is a flange pose: X, Y, Z of the flange in inches and its Z-X-Z angles
 * A, B, C in degrees (rotation Rz(A) * Rx(B) * Rz(C)), all in the machine
 * frame. The ball centre of a touch is then flange + rotation * tip offset.
 *
 * Faces, as seen from above with the block's X axis pointing right:
 *   group 0  top face, 5 points                       (block Z = 0)
 *   group 1  front face, 4 points                     (block Y = 0)
 *   group 2  right face, 4 points                     (block X = width)
 *   group 3  back face, 4 points                      (block Y = length)
 *   group 4  left face, 4 points                      (block X = 0)
 * Groups 1 to 4 go round the block anticlockwise seen from above. The width
 * is the distance between the left and right faces, the length the distance
 * between the front and back faces, both in inches. A walk that goes round
 * the other way is refused (it describes a mirrored block).
 *
 * The block frame: origin at the top corner where the front, left and top
 * faces meet, X along the front edge towards the right face, Y along the left
 * edge towards the back face, Z up out of the top face. It is returned as the
 * six numbers of an alignment: X, Y, Z (inches) and A, B, C (degrees) such that
 * a machine point p maps to Rz(A) * Rx(B) * Rz(C) * p + (X, Y, Z) in the block
 * frame, ready to be sent to the controller as its coordinate system.
 *
 * The point buffer: 5 groups of 5 slots of 6 doubles, group after group,
 * filled from slot 0 upwards. Only the first 5 slots of group 0 and the first
 * 4 slots of groups 1 to 4 are read; the fifth slot of groups 1 to 4 is unused.
 */
#ifndef MORAVEL_BLOCK_CALIBRATION_API_H
#define MORAVEL_BLOCK_CALIBRATION_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  BLOCK_GROUPS = 5,
  BLOCK_SLOTS = 5,
  BLOCK_TOP_POINTS = 5,  /* points in group 0 */
  BLOCK_SIDE_POINTS = 4, /* points in each of groups 1 to 4 */
  BLOCK_POINTS = BLOCK_TOP_POINTS + 4 * BLOCK_SIDE_POINTS
};

typedef struct BlockPoint {
  double x, y, z; /* flange position, machine frame, inches */
  double a, b, c; /* flange angles, degrees */
} BlockPoint;

typedef struct BlockPointBuffer {
  BlockPoint groups[BLOCK_GROUPS][BLOCK_SLOTS];
} BlockPointBuffer;

/* X, Y, Z (inches) and A, B, C (degrees) of the block frame, see above. */
typedef struct BlockFrame {
  double x, y, z;
  double a, b, c;
} BlockFrame;

#ifdef __cplusplus
static_assert(sizeof(BlockPoint) == 48);
static_assert(offsetof(BlockPoint, a) == 24);
static_assert(sizeof(BlockPointBuffer) == 1200);
static_assert(offsetof(BlockPointBuffer, groups[1][0]) == 240);
static_assert(offsetof(BlockPointBuffer, groups[4][4]) == 1152);
static_assert(sizeof(BlockFrame) == 48);
#endif

/* Solves the tip offsets and the block frame from the touches.
 *   tipDiameter  ball diameter, inches (0 for a point probe)
 *   tipOffsets   3 doubles, inches: the start values in, the solved offsets out
 *   points       the point buffer
 *   frame        out: the block frame
 *   width, length  the block's sizes, inches
 * Returns the two-sigma error of the fit in inches, or a negative number when
 * there is no solution (unusable input, a mirrored walk, no convergence); the
 * outputs are then left as they were. */
typedef double (*KelmBlockCalibrateFn)(double tipDiameter, double* tipOffsets,
                                       const BlockPointBuffer* points, BlockFrame* frame,
                                       double width, double length);

/* Reads a point buffer from a text file: one line per point, "group slot X Y Z
 * A B C" with the numbers as above; '#' starts a comment. Returns 1 when the
 * file held the 21 points of a complete buffer, 0 otherwise (nothing kept). */
typedef int32_t (*KelmBlockOpenFileFn)(const char* path);

/* The calculation on the buffer last read by KelmBlockOpenFile; arguments and
 * result as KelmBlockCalibrate. Negative when no file is open. */
typedef double (*KelmBlockCalibrateFromFileFn)(double tipDiameter, double* tipOffsets,
                                               BlockFrame* frame, double width, double length);

/* The block frame of the last successful calculation: 1 and the frame, or 0
 * when there has been none since the module was loaded. */
typedef int32_t (*KelmBlockCoordinateSystemFn)(BlockFrame* frame);

#ifdef __cplusplus
}
#endif

#endif
