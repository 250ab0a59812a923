/*
 * Keeps the tip table's working values and probe name in step with the controller's replies.
 * storeTipReply writes a reply to both the working values and the reported copies, while
 * roundTipValues changes the working values alone, so the reported copies keep what was received.
 */
#include "link/tip_values.h"

#include <cmath>
#include <cstring>

#include "config/settings_record.h"
#include "resources/string_table.h"

namespace {

// Cuts toward zero, so the half step added by callers rounds to nearest: 1.2347 + 0.0005 cut at
// 1000 gives 1.235.
float cut(double value, double scale) {
  return static_cast<float>(std::trunc(value * scale) / scale);
}

}  // namespace

void roundTipValues(TipTable& tips, double unitFactor) {
  const bool inches = !isMillimetres(unitFactor);
  for (auto& tip : tips.tipOffsets) {
    for (float& v : tip) {
      // Written as a negation so that NaN is skipped too.
      if (!(v > 0.0f)) continue;
      v = inches ? cut(double(v) + 0.0005, 1000.0) : cut(double(v) + 0.005, 100.0);
    }
  }
  if (inches)
    tips.currentTipError = static_cast<float>(double(tips.currentTipError) + 0.0001);
  else
    tips.currentTipError = cut(double(tips.currentTipError) + 0.0005, 1000.0);
}

void applyProbeName(TipTable& tips, const std::optional<std::string>& libraryName) {
  std::string name;
  if (tips.currentTip >= 0 && tips.currentTip <= 2)
    name = res::loadText(res::text::tipNameFirst + tips.currentTip).toLatin1().toStdString();
  else if (libraryName)
    name = *libraryName;
  else
    name = res::loadText(res::text::customTipName).toLatin1().toStdString();
  // Zero fill and the limit of size - 1 keep the name terminated.
  tips.probeName = {};
  std::memcpy(tips.probeName.data(), name.data(), std::min(name.size(), tips.probeName.size() - 1));
}

bool storeTipReply(TipTable& tips, const TipReply& reply) {
  if (reply.tip > 3) return false;
  auto& offsets = tips.tipOffsets[reply.tip];
  offsets[0] = static_cast<float>(reply.x);
  offsets[1] = static_cast<float>(reply.y);
  offsets[2] = static_cast<float>(reply.z);
  tips.tipErrors[reply.tip] = static_cast<float>(reply.error);
  tips.reportedTipOffsets[reply.tip] = offsets;
  tips.reportedTipErrors[reply.tip] = static_cast<float>(reply.error);
  tips.reportedTipErrorKnown[reply.tip] = true;
  if (static_cast<int32_t>(reply.tip) == tips.currentTip)
    tips.currentTipError = static_cast<float>(reply.error);
  return true;
}
