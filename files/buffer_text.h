// The text of the data buffer. The buffer window keeps it in its read-only text
// control; the logic of the measurement file works through this interface, so
// it runs the same on a plain string (tests, the command-line companion) and on
// the control (the program).
//
// The text is a list of lines separated by '\n' (the control's form). Text
// given with CR LF, LF or CR line ends is stored with '\n'. The last line is
// the one after the final line break, normally empty.
#pragma once

#include <QString>
#include <functional>

namespace files {

// The text control's limit, in characters, of our own choosing.
constexpr qsizetype kBufferTextLimit = 8 * 1024 * 1024;

class BufferText {
 public:
  virtual ~BufferText() = default;

  // The whole text, lines separated by '\n'.
  virtual QString text() const = 0;
  // Replaces the whole text; the caret goes to the start of the last line,
  // which is scrolled into view.
  virtual void setText(const QString& text) = 0;
  // Inserts text at the start of the last line and scrolls the caret into
  // view. When the result would exceed the limit nothing is inserted, the
  // out-of-space handler runs and the answer is false.
  bool insertAtLastLine(const QString& text);
  // Replaces the first line (without its break) by line.
  virtual void replaceFirstLine(const QString& line) = 0;
  // The number of characters held, line breaks counted as one.
  virtual qsizetype length() const = 0;

  qsizetype limit() const { return limit_; }
  void setLimit(qsizetype limit) { limit_ = limit; }
  // Called when an insertion did not fit (the control's out-of-space report).
  void setOutOfSpaceHandler(std::function<void()> handler) { outOfSpace_ = std::move(handler); }

 protected:
  virtual void insertAtLastLineStart(const QString& normalised) = 0;

 private:
  qsizetype limit_ = kBufferTextLimit;
  std::function<void()> outOfSpace_;
};

// CR LF and lone CR become '\n'.
QString withNewlines(const QString& text);

// The buffer text in a plain string.
class StringBufferText : public BufferText {
 public:
  StringBufferText() = default;
  explicit StringBufferText(const QString& text) : text_(withNewlines(text)) {}

  QString text() const override { return text_; }
  void setText(const QString& text) override { text_ = withNewlines(text); }
  void replaceFirstLine(const QString& line) override;
  qsizetype length() const override { return text_.size(); }

 protected:
  void insertAtLastLineStart(const QString& normalised) override;

 private:
  QString text_;
};

}  // namespace files
