// The "_C2" senders and the handler of the controller's echo.
#pragma once

#include "align/dialogs/alignment_host.h"
#include "geometry/coord_system.h"
#include "geometry/pose_record.h"

// Sends a computed alignment ("%+014.9f" fields). A system that is not finite
// is refused with a message, and off line the operator is told that nothing
// was sent. True when the request went out.
bool sendAlignment(const AlignmentHost& host, QWidget* owner, const CoordSystem& system);
// The key-in dialog's six numbers ("%+09.4f" fields).
bool sendKeyInAlignment(const AlignmentHost& host, QWidget* owner, const PoseRecord& pose);
// The fixed "_C2" of six zeros (three retries).
bool clearAlignment(const AlignmentHost& host, QWidget* owner);

// The echo of every "_C2": a fault status is reported, a whole echo becomes the
// current alignment, and a short one asks the controller's status instead.
int onAlignmentReply(const AlignmentHost& host, CompletedRequest& reply);

// The message shown when a computed alignment cannot be sent.
QString notSentText(bool online);
