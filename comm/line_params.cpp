/*
 * Converts between the interface's CommSettings record and the link's LineParams, and works out
 * how long a character takes at a given baud rate.
 */
#include "comm/line_params.h"

namespace kelmcomm {

// Each field is checked alone, so one bad value does not discard the rest: baud 0 with 7 data bits
// gives 9600 and 7. The incoming size and status are not read.
LineParams lineParamsFrom(const CommSettings& settings) {
  LineParams params;
  if (settings.port > 0) params.port = settings.port;
  if (settings.baud >= 50 && settings.baud <= 4000000) params.baud = settings.baud;
  if (settings.dataBits >= 5 && settings.dataBits <= 8) params.dataBits = settings.dataBits;
  if (settings.stopBits == 1 || settings.stopBits == 2) params.stopBits = settings.stopBits;
  switch (settings.parity) {
    case 'n':
    case 'N':
      params.parity = 'n';
      break;
    case 'e':
    case 'E':
      params.parity = 'e';
      break;
    case 'o':
    case 'O':
      params.parity = 'o';
      break;
    default:
      break;
  }
  return params;
}

void fillCommSettings(const LineParams& params, uint32_t status, CommSettings& settings) {
  settings.size = static_cast<int32_t>(sizeof(CommSettings));
  settings.status = static_cast<int32_t>(status);
  settings.baud = params.baud;
  settings.dataBits = params.dataBits;
  settings.stopBits = params.stopBits;
  settings.port = params.port;
  settings.parity = params.parity;
}

int64_t characterMicros(int32_t baud) {
  if (baud <= 0) return 0;
  // Rounds up: 9600 baud gives 1042, not 1041.
  return (10 * 1000000LL + baud - 1) / baud;
}

}  // namespace kelmcomm
