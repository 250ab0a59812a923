// The buffer text held in the text control's document. The buffer window makes
// one over its control's document and gives it a function that shows the caret
// (set the control's cursor and scroll it into view).
#pragma once

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>

#include "files/buffer_text.h"

namespace files {

class DocumentBufferText : public BufferText {
 public:
  using ShowCaret = std::function<void(const QTextCursor&)>;
  explicit DocumentBufferText(QTextDocument* document, ShowCaret showCaret = {});

  QString text() const override;
  void setText(const QString& text) override;
  void replaceFirstLine(const QString& line) override;
  qsizetype length() const override;

 protected:
  void insertAtLastLineStart(const QString& normalised) override;

 private:
  void show(const QTextCursor& cursor);

  QPointer<QTextDocument> document_;
  ShowCaret showCaret_;
};

}  // namespace files
