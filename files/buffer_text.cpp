/*
 * Brings text to '\n' line ends before it is measured against the limit and stored.
 */
#include "files/buffer_text.h"

namespace files {

bool BufferText::insertAtLastLine(const QString& text) {
  const QString normalised = withNewlines(text);
  if (length() + normalised.size() > limit_) {
    if (outOfSpace_) outOfSpace_();
    return false;
  }
  insertAtLastLineStart(normalised);
  return true;
}

QString withNewlines(const QString& text) {
  if (!text.contains(u'\r')) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      out += u'\n';
      // A CR LF pair counts as one break: "a\r\nb\rc" becomes "a\nb\nc".
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void StringBufferText::replaceFirstLine(const QString& line) {
  const qsizetype end = text_.indexOf(u'\n');
  text_.replace(0, end < 0 ? text_.size() : end, withNewlines(line));
}

void StringBufferText::insertAtLastLineStart(const QString& normalised) {
  // Without a line break lastIndexOf gives -1, so the insertion lands at position 0.
  text_.insert(text_.lastIndexOf(u'\n') + 1, normalised);
}

}  // namespace files
