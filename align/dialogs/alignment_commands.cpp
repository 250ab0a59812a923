/*
 * Sends alignment commands to the controller and handles its replies. Sending does not change the
 * current alignment: each request carries a handler that ends in onAlignmentReply, and the
 * alignment changes there, once a complete echo has arrived. Off line nothing is queued and the
 * operator gets a message instead.
 */
#include "align/dialogs/alignment_commands.h"

#include "align/alignment_echo.h"
#include "link/command_set.h"
#include "link/arm_link.h"
#include "platform/message_box.h"
#include "resources/string_table.h"

namespace {

ReplyHandler alignmentReplyHandler(const AlignmentHost& host) {
  // host is captured by copy because the reply arrives after the sending function may have
  // returned.
  return [host](CompletedRequest& reply) { return onAlignmentReply(host, reply); };
}

void tellNotSent(QWidget* owner, const QString& why) {
  platform::messageBox(owner, why, res::caption(), platform::MB_OK | platform::MB_ICONWARNING);
}

bool send(const AlignmentHost& host, QWidget* owner, const FormattedCommand& command) {
  if (!armOnline(host)) {
    tellNotSent(owner, notSentText(false));
    return false;
  }
  // Only a return value of 1 from sendRequest counts as sent.
  return host.engine->requests().sendRequest(owner, command, alignmentReplyHandler(host)) == 1;
}

}  // namespace

QString notSentText(bool online) {
  return online ? QStringLiteral(
                      "The alignment could not be computed from these positions (they do not "
                      "define a frame).\nThe alignment was not sent.")
                : QStringLiteral("The arm is off line.\nThe alignment was not sent.");
}

bool sendAlignment(const AlignmentHost& host, QWidget* owner, const CoordSystem& system) {
  // The conversion comes before the on-line check, so a system without finite numbers gets its own
  // message even when the arm is off line.
  const auto pose = poseToSend(system);
  if (!pose) {
    tellNotSent(owner, notSentText(true));
    return false;
  }
  const float v[6] = {pose->x, pose->y, pose->z, pose->a, pose->b, pose->c};
  return send(host, owner, cmd::alignment(v));
}

bool sendKeyInAlignment(const AlignmentHost& host, QWidget* owner, const PoseRecord& pose) {
  const float v[6] = {pose.x, pose.y, pose.z, pose.a, pose.b, pose.c};
  return send(host, owner, cmd::keyInAlignment(v));
}

bool clearAlignment(const AlignmentHost& host, QWidget* owner) {
  if (!armOnline(host)) {
    tellNotSent(owner, notSentText(false));
    return false;
  }
  return host.engine->requests().sendRequest(owner, cmd::clearAlignment,
                                             alignmentReplyHandler(host)) == 1;
}

int onAlignmentReply(const AlignmentHost& host, CompletedRequest& reply) {
  CurrentAlignment& alignment = currentAlignment(host);
  // The current pose is passed in to fill the places of numbers the reply does not hold.
  const AlignmentEcho echo = readAlignmentEcho(reply.reply(), alignment.pose);
  // A fault is reported but does not end the handling: a complete echo is still taken below.
  if (echo.hasStatus && alignmentStatusHasFault(echo.status)) {
    // The cast gives null when the owner is not a widget.
    QWidget* owner = qobject_cast<QWidget*>(reply.owner);
    host.engine->faults().reportFault(owner, echo.status);
  }
  // A short echo leaves the controller's state unknown: ask for it.
  if (!takeAlignmentEcho(alignment, echo))
    host.engine->requests().sendRequest(host.engine->window(), cmd::status,
                                        host.engine->replies().statusHandler());
  return 0;
}
