/*
 * Decodes a status word into a fault number and message kind, then composes the operator's text
 * from them. decodeFault runs first; faultMessage relies on its result.
 */
#include "link/fault_table.h"

#include "resources/string_table.h"

namespace {

FaultKind kindOf(int number) {
  switch (number) {
    case 14:
    case 16:
    case 17:
      return FaultKind::errorNotice;
    case 15:
    case 20:
    case 21:
    case 23:
      return FaultKind::warningNotice;
    default:
      return FaultKind::offlineQuestion;
  }
}

}  // namespace

// Example: 0x33C gives code 15 and subcode 3, a warning.
FaultInfo decodeFault(int32_t status) {
  FaultInfo fault;
  fault.code = (status >> 2) & 63;
  fault.subcode = status >> 8;
  // Codes 59 to 62 become numbers 29 to 32, following on from 28. Other codes return with kind
  // none.
  if (fault.code >= 1 && fault.code <= 28)
    fault.number = fault.code;
  else if (fault.code >= 59 && fault.code <= 62)
    fault.number = fault.code - 30;
  else
    return fault;
  fault.kind = kindOf(fault.number);
  return fault;
}

// Shows the raw code, not the number: code 60 uses text 30.
QString faultMessage(const FaultInfo& fault) {
  // Composed piecewise: the texts are inserted as they are, never re-scanned.
  QString message = res::loadText(res::text::faultTextBase + fault.number);
  message += QStringLiteral("\n\n") + res::loadText(res::text::faultCode) + QLatin1Char(':') +
             QString::number(fault.code) + QStringLiteral("  ") +
             res::loadText(res::text::faultSubcode) + QLatin1Char(':') +
             QString::number(fault.subcode) + QStringLiteral("\n\n");
  if (fault.kind == FaultKind::offlineQuestion) message += res::loadText(res::text::runOffline);
  return message;
}
