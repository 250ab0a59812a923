/* The interface between the program and the probe library module
 * (libProbeLibrary). Both sides include this header; the module exports the
 * three C entry points and the program binds them at run time.
 *
 * The record has fixed-width fields only, so both sides agree on its layout
 * whatever their word size: texts are held inline, never by pointer. The
 * record size field tells the forms apart; a module refuses a record whose
 * size it does not know. */
#ifndef MORAVEL_PROBE_LIBRARY_API_H
#define MORAVEL_PROBE_LIBRARY_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  PROBE_LIBRARY_RECORD_SIZE = 472, /* this form: inline texts */
  PROBE_LIBRARY_NAME_LENGTH = 128,
  PROBE_LIBRARY_LABEL_LENGTH = 32,
  PROBE_LIBRARY_MAX_METHODS = 4,
  PROBE_LIBRARY_FLAG_CALIBRATED = 1 /* a calibration method succeeded in this loop */
};

/* Dialog results; a method chosen in the dialog is 1024 + its list index. */
enum {
  PROBE_LIBRARY_OK = 1,
  PROBE_LIBRARY_CANCEL = 2,
  PROBE_LIBRARY_HELP = 9,
  PROBE_LIBRARY_METHOD_BASE = 1024
};

typedef struct ProbeLibraryRecord {
  uint32_t size;             /* PROBE_LIBRARY_RECORD_SIZE */
  uint32_t flags;            /* PROBE_LIBRARY_FLAG_CALIBRATED, kept for later calls */
  double tipOffsets[4][3];   /* X, Y, Z of tips 0..3, display units */
  double tipErrors[4];       /* calibration error of tips 0..3, display units */
  uint32_t reserved136;      /* zero */
  uint32_t reserved140;      /* zero */
  double tipDiameter;        /* ball diameter of the current tip, display units, both ways */
  double sphereDiameter;     /* floating-sphere diameter, display units, written by the library */
  int32_t currentTip;        /* 0..3 */
  int32_t controllerVersion; /* e.g. 470 */
  int32_t debouncePeriod;    /* milliseconds */
  int32_t auxSwitchActive;   /* 0 or 1 */
  uint32_t methodCount;      /* entries of methodNames in use, at most 4 */
  uint32_t reserved180;      /* zero */
  char
      probeName[PROBE_LIBRARY_NAME_LENGTH]; /* zero-terminated; for GetKelmProbe the wanted probe */
  char statisticName[PROBE_LIBRARY_LABEL_LENGTH]; /* label of the calibration error */
  char methodNames[PROBE_LIBRARY_MAX_METHODS][PROBE_LIBRARY_LABEL_LENGTH];
} ProbeLibraryRecord;

#ifdef __cplusplus
static_assert(sizeof(ProbeLibraryRecord) == PROBE_LIBRARY_RECORD_SIZE);
static_assert(offsetof(ProbeLibraryRecord, size) == 0);
static_assert(offsetof(ProbeLibraryRecord, flags) == 4);
static_assert(offsetof(ProbeLibraryRecord, tipOffsets) == 8);
static_assert(offsetof(ProbeLibraryRecord, tipErrors) == 104);
static_assert(offsetof(ProbeLibraryRecord, reserved136) == 136);
static_assert(offsetof(ProbeLibraryRecord, reserved140) == 140);
static_assert(offsetof(ProbeLibraryRecord, tipDiameter) == 144);
static_assert(offsetof(ProbeLibraryRecord, sphereDiameter) == 152);
static_assert(offsetof(ProbeLibraryRecord, currentTip) == 160);
static_assert(offsetof(ProbeLibraryRecord, controllerVersion) == 164);
static_assert(offsetof(ProbeLibraryRecord, debouncePeriod) == 168);
static_assert(offsetof(ProbeLibraryRecord, auxSwitchActive) == 172);
static_assert(offsetof(ProbeLibraryRecord, methodCount) == 176);
static_assert(offsetof(ProbeLibraryRecord, reserved180) == 180);
static_assert(offsetof(ProbeLibraryRecord, probeName) == 184);
static_assert(offsetof(ProbeLibraryRecord, statisticName) == 312);
static_assert(offsetof(ProbeLibraryRecord, methodNames) == 344);
#endif

/* The owner is the caller's window, passed opaquely (the module may parent
 * its dialog to it). The unit scale is 1.0 in inches and 25.4 in millimetres.
 * KelmProbeLibraryDlg returns a dialog result; the two queries return 1 when
 * they answered and 0 otherwise. */
typedef int32_t (*KelmProbeLibraryDlgFn)(void* owner, double unitScale, ProbeLibraryRecord* record);
typedef int32_t (*GetKelmCurrentProbeFn)(void* owner, double unitScale, ProbeLibraryRecord* record);
typedef int32_t (*GetKelmProbeFn)(void* owner, double unitScale, ProbeLibraryRecord* record);

#ifdef __cplusplus
}
#endif

#endif
