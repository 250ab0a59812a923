// Controller faults: the fault code and subcode of a status word, the fault's
// text and the kind of message the operator gets.
#pragma once

#include <cstdint>

#include <QString>

enum class FaultKind {
  none,             // no fault, or a code without an entry: nothing is shown
  errorNotice,      // OK box captioned "ERROR"
  warningNotice,    // OK box captioned "WARNING"
  offlineQuestion,  // "Run OFFLINE?" Yes/No box
};

struct FaultInfo {
  int code = 0;         // bits 2..7
  int32_t subcode = 0;  // status >> 8 (arithmetic)
  int number = 0;       // the fault number n; its text is string entry 236 + n
  FaultKind kind = FaultKind::none;
};

FaultInfo decodeFault(int32_t status);

// "%s\n\n%s:%d  %s:%d\n\n" with the fault text, "Code", the code, "Subcode"
// and the subcode; the offline question appends "Run OFFLINE?".
QString faultMessage(const FaultInfo& fault);
