// The one shared record of settings and controller-reported state. The
// configuration dialogs copy it, edit the copy and hand it back; they compare
// the copy with the shared record as a whole to see whether anything changed.
// Its fields sit in groups by kind: what the user stores (the settings file and
// the registry), what the controller reports, the modes of this session, and
// the window rectangles. The settings file's keys are one table
// (config/settings_keys.cpp).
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

// DATA_COLLECTION_MODE; the values are the file's.
enum class CollectionMode : int32_t { singlePoint = 0, stream = 1, lockedPlane = 2 };

// The certification test that has taken over position polling, if any.
enum class CertificationMode : int32_t {
  none = 0,
  ballBar = 3,
  stepGauge = 4,
  sphereToSphere = 5,
};

// TRIGGER_MODE: which position command polls (the values are the file's).
enum class TriggerMode : int32_t { P = 0, K = 1, F = 2 };

// The user's stored settings: the settings file's keys, the registry value and
// the link timing the program keeps for itself.
struct UserSettings {
  int32_t format = 0;                // FORMAT: last output format of the translation dialog
  FixedText<256> dataPath;           // DATA_PATH: folder of the last saved data file
  int32_t sound = 0;                 // SOUND: kept and written back
  int32_t beepOnCapture = 0;         // ALARM_SOUND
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
  int32_t optionPort = 0;            // OPTIONS_PORT
  float streamResolution = 0.0f;     // STREAM
  int32_t autoSave = 0;              // AUTOSAVE: save every N points, 0 off
  int32_t bufferFontSize = 0;        // EDIT_FONT_SIZE: 8, 10, 12 or 15 points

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

  bool operator==(const UserSettings&) const = default;
};

// What the controller reports (status, tip, period replies). A dialog's working
// copy takes this group from the shared record field by field as it changes.
struct ControllerState {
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
  // The arm type: the number after "ARM" in the status reply ("0 ARM 2 AXES 6
  // VER ..."); 0 until a status reply brings one. Types 1 and 2 have six axes.
  int32_t armType = 0;

  // Switches the controller reports.
  int32_t endStopWarning = 0;   // from the status reply
  int32_t controllerBeeps = 0;  // from the status reply
  int32_t auxSwitchActive = 0;  // from the status reply and the period reply
  int32_t debouncePeriod = 0;   // milliseconds, from the period reply

  bool operator==(const ControllerState&) const = default;
};

// The modes of this session: how points are taken and who polls.
struct SessionModes {
  CollectionMode collectionMode = CollectionMode::singlePoint;       // DATA_COLLECTION_MODE
  CollectionMode savedCollectionMode = CollectionMode::singlePoint;  // as read at start
  CertificationMode certificationMode = CertificationMode::none;
  TriggerMode triggerMode = TriggerMode::P;  // TRIGGER_MODE
  TriggerMode requestedTriggerMode = TriggerMode::P;
  int32_t lockAngles = 0;  // the Digitize menu's Lock Angles switch

  bool operator==(const SessionModes&) const = default;
};

struct WindowRects {
  WindowRect mainWindowRect;  // MAIN_WINDOW_*
  WindowRect droWindowRect;   // DRO_WINDOW_*
  WindowRect fileWindowRect;  // FILE_WINDOW_*
  // Ours, after the documented keys and written only when they differ from
  // their defaults: the 3D view's dock.
  WindowRect view3dWindowRect;  // VIEW3D_WINDOW_*
  int32_t view3dState = 0;      // VIEW3D_STATE: 0 closed, 1 docked, 2 floating
  int32_t view3dArea = 2;       // VIEW3D_AREA: the dock side (1 left, 2 right, 4 top, 8 bottom)

  bool operator==(const WindowRects&) const = default;
};

struct SettingsRecord {
  UserSettings user;
  ControllerState controller;
  SessionModes modes;
  WindowRects windows;

  bool operator==(const SettingsRecord&) const = default;
};

// True when the unit factor selects millimetres (25.4; inches are 1.0).
inline bool isMillimetres(double unitFactor) {
  return unitFactor >= 25.0;
}
