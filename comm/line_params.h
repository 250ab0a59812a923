// Serial line parameters of one link, as the control operation asks for them
// and as the link reports them back.
#pragma once

#include <cstdint>

#include "comm/kelmcomm_api.h"

namespace kelmcomm {

struct LineParams {
  int32_t port = 1;
  int32_t baud = 9600;
  int32_t dataBits = 8;
  int32_t stopBits = 1;
  char parity = 'n';  // 'n', 'e' or 'o'
};

// Takes the caller's record; values out of range fall back to the defaults.
LineParams lineParamsFrom(const CommSettings& settings);
void fillCommSettings(const LineParams& params, uint32_t status, CommSettings& settings);

// Time of one character on the line (start, data, parity and stop bits are
// counted as ten bits), in microseconds.
int64_t characterMicros(int32_t baud);

}  // namespace kelmcomm
