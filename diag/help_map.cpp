/*
 * Decodes the help table from bytes or from the compiled-in resource and answers lookups by
 * scanning the pairs in table order; a failed read leaves an empty table, which sends each topic
 * to page 1.
 */
#include "diag/help_map.h"

#include <QFile>
#include <QtEndian>

#include "resources/resource_init.h"

namespace diag {

namespace {
uint32_t wordAt(const QByteArray& bytes, qsizetype offset) {
  return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
}
}  // namespace

HelpMap HelpMap::fromBytes(const QByteArray& bytes) {
  HelpMap map;
  if (bytes.size() < 4) return map;
  const uint64_t count = wordAt(bytes, 0);
  // Whole pairs behind the 4-byte count: 21 bytes hold (21 - 4) / 8 = 2, and the odd byte is
  // ignored.
  const uint64_t held = static_cast<uint64_t>(bytes.size() - 4) / 8;
  const uint64_t taken = count < held ? count : held;
  map.pairs_.reserve(taken);
  for (uint64_t i = 0; i < taken; ++i) {
    const qsizetype at = 4 + static_cast<qsizetype>(i) * 8;
    map.pairs_.emplace_back(wordAt(bytes, at), wordAt(bytes, at + 4));
  }
  return map;
}

HelpMap HelpMap::program() {
  res::ensureResources();
  QFile file(QStringLiteral(":/HELPMAP/IDR_HELPMAP"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return fromBytes(file.readAll());
}

uint32_t HelpMap::pageOf(uint32_t topic) const {
  for (const auto& [t, page] : pairs_) {
    if (t == topic) return page == 0 ? 1 : page;
  }
  return 1;
}

}  // namespace diag
