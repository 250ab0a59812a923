/*
 * Builds the text of commands that carry values and pairs it with the reply length, time-out and
 * retry count. The builders pass a printf format and their arguments to one shared helper, which
 * returns the finished command by value. They keep no state and send nothing, and each one asks
 * for 0 retries.
 */
#include "link/command_set.h"

#include <cstdarg>
#include <cstdio>

namespace cmd {

namespace {

// Declared separately to carry the attribute: the compiler then checks the arguments from the
// fifth on against the format, which is the fourth.
FormattedCommand format(uint32_t replyLength, uint32_t timeoutMs, uint32_t retries, const char* fmt,
                        ...) __attribute__((format(printf, 4, 5)));

FormattedCommand format(uint32_t replyLength, uint32_t timeoutMs, uint32_t retries, const char* fmt,
                        ...) {
  FormattedCommand command;
  command.replyLength = replyLength;
  command.timeoutMs = timeoutMs;
  command.retries = retries;
  va_list args;
  va_start(args, fmt);
  // Bounded by the 256-byte array, terminator included; longer text would be cut.
  std::vsnprintf(command.text.data(), command.text.size(), fmt, args);
  va_end(args);
  return command;
}

}  // namespace

// Width 14 counts sign and point, so 1.5 is sent as "+001.500000000".
FormattedCommand alignment(const float p[6]) {
  return format(74, 1000, 0, "_C2 %+014.9f %+014.9f %+014.9f %+014.9f %+014.9f %+014.9f\r\n", p[0],
                p[1], p[2], p[3], p[4], p[5]);
}

// Nine characters a value: 12.5 becomes "+012.5000".
FormattedCommand keyInAlignment(const float p[6]) {
  return format(74, 1000, 0, "_C2 %+09.4f %+09.4f %+09.4f %+09.4f %+09.4f %+09.4f\r\n", p[0], p[1],
                p[2], p[3], p[4], p[5]);
}

FormattedCommand blockAlignment(const double p[6]) {
  return format(74, 1000, 0, "_C2 %+09.4lf %+09.4lf %+09.4lf %+09.4lf %+09.4lf %+09.4lf\r\n", p[0],
                p[1], p[2], p[3], p[4], p[5]);
}

FormattedCommand firstStatusStamp(std::time_t now) {
  return format(19, 1000, 0, "_Y2 %010lu", static_cast<unsigned long>(now));
}

FormattedCommand tipQuery(int tip) {
  return format(43, 1000, 0, "_a%d\r\n", tip);
}

// The error has five decimals in the same nine characters: 0.0125 gives "+00.01250".
FormattedCommand tipSet(int tip, float x, float y, float z, float error, uint32_t replyLength) {
  return format(replyLength, 1000, 0, "_a%d %+09.4f %+09.4f %+09.4f %+09.5f\r\n", tip, x, y, z,
                error);
}

FormattedCommand tipZero(int tip, uint32_t replyLength) {
  return format(replyLength, 1000, 0, "_a%d 0000.0000 0000.0000 0000.0000 000.00000\r\n", tip);
}

FormattedCommand selectTip(int tip, bool lineEnd) {
  return lineEnd ? format(0, 500, 0, "_H%d\r\n", tip) : format(0, 500, 0, "_H%d", tip);
}

FormattedCommand probeLength(float length) {
  return format(0, 500, 0, "_J%+09.5f", length);
}

// Waits up to 15 s for the reply; a diameter of 5 is sent as "05.0000".
FormattedCommand calibrateHole(double diameter) {
  return format(43, 15000, 0, "_B%07.4lf", diameter);
}

FormattedCommand periodQuery(int auxSwitch, bool lineEnd) {
  return lineEnd ? format(12, 1000, 0, "_L%d PERIOD\r\n", auxSwitch)
                 : format(12, 1000, 0, "_L%d PERIOD", auxSwitch);
}

FormattedCommand periodSet(int auxSwitch, int32_t periodMs) {
  return format(12, 1000, 0, "_L%d PERIOD %ld", auxSwitch, static_cast<long>(periodMs));
}

FormattedCommand auxSwitch(int active, bool lineEnd) {
  return lineEnd ? format(0, 500, 0, "_L%d\r\n", active) : format(0, 500, 0, "_L%d", active);
}

FormattedCommand soundSettings(int toggleEndStop, int toggleBeeps, int backFrequency,
                               int frontFrequency) {
  return format(0, 500, 0, "_S%1d %1d %04d %04d", toggleEndStop, toggleBeeps, backFrequency,
                frontFrequency);
}

// The rate is zero-padded to six digits: 9600, 'N', 8, 1 gives "_A009600 N 8 1".
FormattedCommand portChange(int32_t baud, char parity, int dataBits, int stopBits) {
  return format(0, 200, 0, "_A%06ld %c %d %d", static_cast<long>(baud), parity, dataBits, stopBits);
}

}  // namespace cmd
