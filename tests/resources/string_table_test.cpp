#include "resources/string_table.h"
#include "tests/support/test_paths.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

TEST(StringTable, KnownEntriesHaveTheirExactText) {
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {167, "KelmArm"},
      {156, "Moravel 3D - Off Line"},
      {157, "Moravel 3D - Getting control..."},
      {158, "Moravel 3D - On Line"},
      {166,
       "Serial Timeout!  The controller did not respond to the last command.\n\nAbort: run off "
       "line\nRetry: retry last\nIgnore: continue"},
      // Escapes become the characters themselves, "\r" included.
      {164,
       "Reset?\n\nWARNING: All Current Settings Will Reset\n\r-TIPS, UNITS\n\r-COORDINATE "
       "SYSTEMS\n\r-COMMUNICATIONS"},
  };
  for (const auto& c : cases) EXPECT_EQ(res::loadText(c.id), QString::fromUtf8(c.text)) << c.id;
  EXPECT_EQ(res::caption(), "KelmArm");
}

TEST(StringTable, MissingEntriesAreNull) {
  for (int id : {-1, 0, 9999, 163}) EXPECT_TRUE(res::loadText(id).isNull()) << id;
  // Results are values: holding several at once is safe.
  const QString a = res::loadText(156), b = res::loadText(157), c = res::loadText(158),
                d = res::loadText(167);
  EXPECT_EQ(QStringList({a, b, c, d}).join('|'),
            "Moravel 3D - Off Line|Moravel 3D - Getting control...|Moravel 3D - On Line|KelmArm");
}

TEST(StringTable, EveryQuotedEntryIsPresentWithItsExactText) {
  // The quoted entries, escaped as in the table file: id <TAB> text.
  QFile file(testsupport::dataPath("resources/quoted_strings.tsv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
  int count = 0;
  for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
    const qsizetype tab = line.indexOf('\t');
    ASSERT_GT(tab, 0) << line.toStdString();
    const int id = line.left(tab).toInt();
    QString text = line.mid(tab + 1);
    text.replace("\\n", "\n").replace("\\r", "\r").replace("\\t", "\t");
    EXPECT_EQ(res::loadText(id), text) << id;
    ++count;
  }
  EXPECT_EQ(count, 236);
}

TEST(StringTable, ProgramWrittenInstructionsExist) {
  // Guided-digitize texts of the user plane, locked-plane start, step-gauge
  // start, the two spheres of sphere-to-sphere and the datum sphere.
  for (int id : {69, 70, 71, 72, 73, 74, 75, 76, 81, 83, 132}) {
    const QString text = res::loadText(id);
    EXPECT_FALSE(text.isEmpty()) << id;
    EXPECT_TRUE(text.startsWith("Digitize")) << id;
    EXPECT_FALSE(text.contains('\t') || text.contains('\\')) << id;
  }
}
