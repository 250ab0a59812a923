#include "files/buffer_text_document.h"

#include <QTextBlock>

namespace files {

DocumentBufferText::DocumentBufferText(QTextDocument* document, ShowCaret showCaret)
    : document_(document), showCaret_(std::move(showCaret)) {}

QString DocumentBufferText::text() const {
  if (!document_) return QString();
  // The raw text keeps every character (the plain text turns no-break spaces
  // into blanks); only the block separators become '\n'.
  QString raw = document_->toRawText();
  for (QChar& c : raw)
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = u'\n';
  return raw;
}

qsizetype DocumentBufferText::length() const {
  // characterCount counts the final paragraph separator, which the text has not.
  return document_ ? document_->characterCount() - 1 : 0;
}

void DocumentBufferText::setText(const QString& text) {
  if (!document_) return;
  document_->setPlainText(withNewlines(text));
  QTextCursor cursor(document_->lastBlock());
  show(cursor);
}

void DocumentBufferText::replaceFirstLine(const QString& line) {
  if (!document_) return;
  QTextCursor cursor(document_->firstBlock());
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(withNewlines(line));
  show(cursor);
}

void DocumentBufferText::insertAtLastLineStart(const QString& normalised) {
  if (!document_) return;
  QTextCursor cursor(document_->lastBlock());
  cursor.insertText(normalised);
  show(cursor);
}

void DocumentBufferText::show(const QTextCursor& cursor) {
  if (showCaret_) showCaret_(cursor);
}

}  // namespace files
