// The two ways to a floating-sphere calibration: the Probes dialog's "Stem
// Mounted" button and the probe library's "Non KelmArm Sphere" method. Both
// clear the tip in the controller (kept by the front end's TipGuard), switch
// the position polling to full poses for the run, and write either the new
// tip or the kept one back.
#pragma once

#include <QString>
#include <optional>

#include "calib/probe_library_api.h"
#include "probes/floating_sphere_link.h"

class QWidget;

namespace probes {

class ProbeFrontEnd;
class ProbesDialog;

struct SphereStarts {
  SphereValues probe;   // centre 0, ball radius
  SphereValues sphere;  // centre 0 (not known), sphere radius
};

// Stem Mounted: the tip's ball diameter (inches) and the Sphere Diameter edit
// as typed (display units, its first nine characters). Nothing when either
// radius is not more than 0.
std::optional<SphereStarts> stemMountedStarts(double tipDiameterInches, const QString& sphereText,
                                              double unitFactor);
// The library method: the record's diameters (display units); a record
// without a sphere diameter takes the stored one (inches).
std::optional<SphereStarts> methodStarts(double recordTipDiameter, double recordSphereDiameter,
                                         double storedSphereInches, double unitFactor);

// The registry value of the floating sphere's diameter, inches.
inline constexpr const char* kFloatingSphereDiameterValue = "Floating Sphere Diameter";

// Stem Mounted, after the dialog took the diameter and made its tip current:
// 1 when a calibration was written, 0 otherwise (the kept tip written back).
int runStemMounted(ProbeFrontEnd& front, ProbesDialog& dialog);

// Non KelmArm Sphere: 1 when the record holds new values for its tip.
int runSphereMethod(ProbeFrontEnd& front, QWidget* mainWindow, ProbeLibraryRecord& record);

}  // namespace probes
