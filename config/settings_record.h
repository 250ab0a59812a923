// The one shared record of settings and controller-reported state. The
// configuration dialogs copy it, edit the copy and hand it back; they compare
// the copy with the shared record as a whole to see whether anything changed.
#pragma once

#include <cstdint>

#include "align/current_alignment.h"
#include "config/fixed_text.h"
#include "config/tip_table.h"
#include "geometry/coord_system.h"

// A window rectangle in pixels: screen coordinates for the main window, the
// main window's client coordinates for the readout and buffer windows.
struct WindowRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  bool operator==(const WindowRect&) const = default;
};

// Certification tests that take over position polling.
enum CertificationModeValue : int32_t {
  certificationNone = 0,
  certificationBallBar = 3,
  certificationStepGauge = 4,
  certificationSphereToSphere = 5,
};

struct SettingsRecord {
  // Units: "mm" with 25.4, or the inch mark and a blank ("\" ") with 1.0.
  FixedText<8> unitLabel;
  double unitFactor = 0.0;

  // The controller's coordinate system as last reported: pose, system, inverse.
  CurrentAlignment alignment;

  // Tip offsets, current tip, tip errors, tip diameters (TIP_DIAMETER_1..4), probe name.
  TipTable tipTable;

  // Arm identity, all from the status reply.
  FixedText<30> armSerial;        // at most 29 characters
  FixedText<32> calibrationDate;  // at most 31 characters
  int32_t controllerVersion = 0;  // e.g. 460 for 4.60; 100 when unknown
  int32_t controllerOptions = 0;  // the option flags word of the status reply

  int32_t format = 0;                // FORMAT: last output format of the translation dialog
  FixedText<256> dataPath;           // DATA_PATH: folder of the last saved data file
  int32_t sound = 0;                 // SOUND: kept and written back
  int32_t beepOnCapture = 0;         // ALARM_SOUND
  int32_t endStopWarning = 0;        // controller switch, from the status reply
  int32_t controllerBeeps = 0;       // controller switch, from the status reply
  int32_t frontFrequency = 0;        // FREQ1, Hz
  int32_t backFrequency = 0;         // FREQ2, Hz
  int32_t port = 0;                  // PORT
  int32_t baud = 0;                  // BAUD
  char parity = 0;                   // 'n', 'e' or 'o'
  int32_t dataBits = 0;              // DATA
  int32_t stopBits = 0;              // STOP
  int32_t linkTimeout = 0;           // link timing: 1000 ms
  int32_t linkTimeBase = 0;          // link timing: 50 ms, base of derived request time-outs
  int32_t closeCommsOutOfFocus = 0;  // registry "Close Communications With Focus"
  int32_t auxSwitchActive = 0;       // from the controller
  int32_t optionPort = 0;            // OPTIONS_PORT
  int32_t debouncePeriod = 0;        // milliseconds, from the controller
  int32_t collectionMode = 0;  // DATA_COLLECTION_MODE: 0 single point, 1 stream, 2 locked plane
  int32_t savedCollectionMode = 0;  // DATA_COLLECTION_MODE as read at start
  float streamResolution = 0.0f;    // STREAM
  int32_t autoSave = 0;             // AUTOSAVE: save every N points, 0 off
  int32_t bufferFontSize = 0;       // EDIT_FONT_SIZE: 8, 10, 12 or 15 points
  int32_t certificationMode = certificationNone;
  int32_t triggerMode = 0;  // TRIGGER_MODE: 0 _P, 1 _K, 2 _F
  int32_t requestedTriggerMode = 0;
  int32_t lockAngles = 0;  // the Digitize menu's Lock Angles switch

  // Locked-plane capture.
  CoordSystem userPlane;    // LOCKED_PLANE_VEC, LOCKED_PLANE_MAT1..3 (rotation columns)
  int32_t lockedPlane = 0;  // LOCKED_PLANE: 0 XY, 1 XZ, 2 YZ, 3 user plane
  int32_t rangeNumber = 0;  // LOCKED_PLANE_RANGE_NUMBER, at least 1
  float rangeBegin = 0.0f;  // LOCKED_PLANE_RANGE_BEGIN
  float rangeEnd = 0.0f;    // begin + (number - 1) * increment
  float increment = 0.0f;   // LOCKED_PLANE_INCREMENT, never negative

  // Readout rows and the capture display.
  int32_t droXyz = 0;         // DRO_XYZ
  int32_t droAbc = 0;         // DRO_ABC
  int32_t droIjk = 0;         // DRO_IJK
  int32_t listDisplay = 0;    // the readout's LST switch
  int32_t captureXyz = 0;     // CAPTURE_XYZ
  int32_t captureAbc = 0;     // CAPTURE_ABC
  int32_t captureIjk = 0;     // CAPTURE_IJK
  int32_t captureFollow = 0;  // CAPTURE_FOLLOW
  int32_t readoutOn = 0;      // TOGGLE_DRO
  int32_t fixedLayout = 0;    // always 1

  // Build mode.
  float buildModeXyz = 0.0f;   // BUILD_MODE_XYZ, position tolerance
  float buildModeIjk = 0.0f;   // BUILD_MODE_IJK, direction tolerance
  int32_t buildModePlane = 0;  // BUILD_MODE_PLANE

  WindowRect mainWindowRect;  // MAIN_WINDOW_*
  WindowRect droWindowRect;   // DRO_WINDOW_*
  WindowRect fileWindowRect;  // FILE_WINDOW_*

  bool operator==(const SettingsRecord&) const = default;
};
