#include <gtest/gtest.h>

#include <QTextDocument>

#include "files/buffer_text.h"
#include "files/buffer_text_document.h"

namespace {

// The control's document and the plain string hold the same text after the
// same operations, so the logic tested on strings holds for the program.
TEST(BufferText, DocumentAndStringAgree) {
  QTextDocument document;
  int shown = 0;
  files::DocumentBufferText onDocument(&document, [&](const QTextCursor&) { ++shown; });
  files::StringBufferText onString;
  for (files::BufferText* text :
       {static_cast<files::BufferText*>(&onDocument), static_cast<files::BufferText*>(&onString)}) {
    text->setText("Index x\r\n0001 a\r\n");
    EXPECT_TRUE(text->insertAtLastLine("0002 b\r\n"));
    text->replaceFirstLine("Index y");
    text->setText(text->text() + "tail");  // a last line that is not empty
    EXPECT_TRUE(text->insertAtLastLine(QString::fromLatin1("REM \xa0 nbsp\r\n")));
  }
  EXPECT_EQ(onDocument.text(), onString.text());
  EXPECT_EQ(onString.text(), QString::fromLatin1("Index y\n0001 a\n0002 b\nREM \xa0 nbsp\ntail"));
  EXPECT_EQ(onDocument.length(), onString.length());
  EXPECT_GT(shown, 0);
}

TEST(BufferText, AnInsertionBeyondTheLimitReportsOutOfSpace) {
  QTextDocument document;
  files::DocumentBufferText onDocument(&document);
  files::StringBufferText onString;
  for (files::BufferText* text :
       {static_cast<files::BufferText*>(&onDocument), static_cast<files::BufferText*>(&onString)}) {
    int reports = 0;
    text->setLimit(20);
    text->setOutOfSpaceHandler([&] { ++reports; });
    EXPECT_TRUE(text->insertAtLastLine("0123456789\r\n"));
    EXPECT_FALSE(text->insertAtLastLine("0123456789\r\n"));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(text->text(), "0123456789\n");
  }
}

}  // namespace
