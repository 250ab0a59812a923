// The numbered texts the program's code loads by number, one name each (the
// texts themselves are in strings.tsv). Tables of step texts and pictures keep
// their numbers in their rows.
#pragma once

namespace res::text {

// Calibration overviews.
inline constexpr int sphereOverview = 1;  // "Take 27 points on the 1" calibration sphere ..."
inline constexpr int holeOverview = 3;    // "Take 20 points with the probe tip ..."

// Guided digitize.
inline constexpr int firstPointHint = 45;   // "Hit FRONT BUTTON to take first point"
inline constexpr int nextPointHint = 46;    // "Hit FRONT BUTTON to take next point ..."
inline constexpr int confirmHint = 47;      // "Hit BACK BUTTON to confirm or FRONT ..."
inline constexpr int solve = 136;           // the default OK caption
inline constexpr int kindLabelFirst = 138;  // "MODE:point", the first feature kind's label
inline constexpr int feature = 217;

// Alignment.
inline constexpr int openAlignmentTitle = 146;
inline constexpr int saveAlignmentTitle = 147;
inline constexpr int ok = 219;
inline constexpr int systemErrorOf = 233;
inline constexpr int ignoreAndContinue = 234;
inline constexpr int areYouSure = 235;
inline constexpr int alignmentError = 236;
inline constexpr int threePointTitle = 273;
inline constexpr int datumPointTitle = 274;
inline constexpr int leapFrogTitle = 279;
inline constexpr int leapFrogRecoverTitle = 280;

// Messages and captions.
inline constexpr int memoryError = 148;
inline constexpr int errorCaption = 149;  // "ERROR"
inline constexpr int fileMissing = 151;   // "This file does not exists"
inline constexpr int inputFile = 152;
inline constexpr int bufferLimited = 154;  // "Due to memory limits, ..."
inline constexpr int caption = 167;        // the usual message caption
inline constexpr int warningCaption = 173;
inline constexpr int errorReading = 185;

// The link and the window titles.
inline constexpr int offlineTitle = 156;
inline constexpr int gettingControlTitle = 157;
inline constexpr int onlineTitle = 158;
inline constexpr int readoutTitle = 159;
inline constexpr int untitledBufferTitle = 160;  // "Data File - Untitled"
inline constexpr int resetQuestion = 164;
inline constexpr int timeoutQuestion = 166;
inline constexpr int armNotConnected = 168;
inline constexpr int portUnavailable = 169;
inline constexpr int gettingInfo = 303;

// Faults: fault n is entry faultTextBase + n.
inline constexpr int faultCode = 201;
inline constexpr int faultSubcode = 202;
inline constexpr int runOffline = 203;
inline constexpr int faultTextBase = 236;

// Measuring and the buffer.
inline constexpr int ballBarPointLimit = 170;  // the 300 points of a ball-bar test
inline constexpr int lengthLabel = 172;        // "LENGTH"
inline constexpr int pointLimit = 179;         // the 9999 points of a file
inline constexpr int nextIndexLabel = 212;
inline constexpr int endLabel = 284;
inline constexpr int singlePointMode = 293;
inline constexpr int streamMode = 294;
inline constexpr int lockedPlaneMode = 295;
inline constexpr int ballBarMode = 296;
inline constexpr int stepGaugeMode = 297;
inline constexpr int sphereMode = 298;
inline constexpr int movingTooQuickly = 299;
inline constexpr int pointsTaken = 300;
inline constexpr int addThemAll = 301;
inline constexpr int releaseFront = 302;
inline constexpr int degreeSign = 304;

// Printing.
inline constexpr int cannotPrint = 192;
inline constexpr int unableToStartPrint = 193;
inline constexpr int printFileTitle = 194;
inline constexpr int untitled = 195;

// Probes: tip t (0..2) is named by entry tipNameFirst + t.
inline constexpr int sphereCalibrationTitle = 175;
inline constexpr int holeCalibrationTitle = 176;
inline constexpr int twoSigma = 218;
inline constexpr int tipNameFirst = 285;
inline constexpr int customTipName = 288;  // the fourth tip without a library name
inline constexpr int singleHoleMethod = 307;
inline constexpr int sphereMethod = 308;
inline constexpr int floatingSphereMethod = 309;  // "Non KelmArm Sphere"
inline constexpr int floatingSphereMissing = 306;
inline constexpr int maxMinHalf = 310;  // "(Max-Min)/2"
inline constexpr int waitText = 311;
inline constexpr int probeCalibrationCaption = 312;
inline constexpr int blockMethod = 314;

// Help.
inline constexpr int manualFile = 292;  // "MrvHelp.pdf"

}  // namespace res::text
