// The records of an IGES file of point entities (type 116): 80 columns each,
// data in 1-72, the section letter in 73, the sequence number in 74-80.
#pragma once

#include <QDateTime>
#include <string>
#include <string_view>

#include "files/translate_input.h"

namespace files {

class IgesWriter {
 public:
  // The single Start record.
  void appendStart(std::string& out);
  // The Global section. fileName is the input path as it is to appear in the
  // Hollerith string (bytes). A parameter longer than a record (a long path)
  // continues in the next record, which IGES allows for strings.
  void appendGlobal(std::string& out, std::string_view fileName, bool millimetres,
                    const QDateTime& when);
  // How many parameter records the point takes (1 unless a coordinate has a
  // very long text: parameter data stays within columns 1-64).
  static unsigned parameterRecords(const TranslatePoint& point);
  // The two directory records of entity k, whose parameters start at
  // parameter record parameterPointer and take parameterRecords records.
  void appendDirectoryEntry(std::string& out, unsigned k, unsigned parameterPointer,
                            unsigned parameterRecords);
  // The parameter records of a point whose entity starts at directory record
  // directoryPointer.
  void appendParameters(std::string& out, const TranslatePoint& point, unsigned directoryPointer);
  // The Terminate record with the counts of the four sections.
  void appendTerminate(std::string& out);

  unsigned directoryCount() const { return directory_; }
  unsigned parameterCount() const { return parameter_; }

 private:
  unsigned start_ = 0, global_ = 0, directory_ = 0, parameter_ = 0;
};

}  // namespace files
