// The manual's sources: plain-text chapters in a small mark-up of their own.
//
//   # Chapter heading        ## Section heading       ### Sub-heading
//   ## Remark {1026}         a heading that a help topic opens
//   - item                   a bullet;  "1. item" a numbered step
//   | a | b |                a table row (the first row of a table is its head)
//   ![Caption](shot:name)    a screenshot the generator takes of a real window
//   @list name               a reference list the generator builds from the program
//   **bold**, *italic*, `literal` inside paragraphs; a blank line ends a paragraph.
#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace manual {

struct Block {
  enum Kind { heading, paragraph, bullet, step, tableRow, shot, list };
  Kind kind = paragraph;
  int level = 0;      // headings: 1 to 3
  int topic = 0;      // headings opened by a help topic; 0 otherwise
  QString text;       // headings, paragraphs, items; the caption of a shot
  QString name;       // shot and list names
  QStringList cells;  // table rows
};

// Parses one source text; errors name the line.
std::vector<Block> parseSource(const QString& text, const QString& fileName, QStringList* errors);

// The sources in their order, from the list file (one file name a line,
// relative to the list's folder).
std::vector<Block> readSources(const QString& listPath, QStringList* errors);

// The heading text of every topic heading.
std::map<int, QString> topicHeadings(const std::vector<Block>& blocks);

}  // namespace manual
