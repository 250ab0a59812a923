/*
 * Asks two questions in turn and returns true only for Yes followed by OK. Any other answer to the
 * first ends it without the second, and the default buttons refuse.
 */
#include "capture/stream_questions.h"

#include <cstdio>

#include "platform/message_box.h"
#include "platform/sound.h"
#include "resources/string_table.h"

namespace capture {

bool askToRecordManyPoints(QWidget* owner, long steps) {
  using namespace platform;
  beep();
  const QByteArray tooQuickly = res::loadText(res::text::movingTooQuickly).toLatin1();
  const QByteArray taken = res::loadText(res::text::pointsTaken).toLatin1();
  const QByteArray addAll = res::loadText(res::text::addThemAll).toLatin1();
  char text[512];
  // The buffer bounds the text: snprintf cuts it at 511 characters and still ends it with a null.
  std::snprintf(text, sizeof text, "%s. %ld %s.\n\n%s", tooQuickly.constData(), steps,
                taken.constData(), addAll.constData());
  if (messageBox(owner, QString::fromLatin1(text), res::caption(),
                 MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
    return false;
  return messageBox(owner, res::loadText(res::text::releaseFront), res::caption(),
                    MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}

}  // namespace capture
