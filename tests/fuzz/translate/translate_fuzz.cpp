// Any input file with a header translates into every format without a crash; IGES records
// stay 80 columns and every output line ends in CR LF.
#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "files/translate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const files::OpenInput open = [&input]() -> std::unique_ptr<QIODevice> {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(input);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
  };
  for (int format = 0; format < files::translateFormatCount; ++format) {
    files::TranslateRequest request;
    request.inputPath = "fuzz.vrn";
    request.format = static_cast<files::TranslateFormat>(format);
    request.timestamp = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    struct : files::TranslateProgress {
      QString partNumber() override { return "P"; }
    } progress;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // Only a file that Open would take is translated; anything else writes nothing.
    const bool valid = input.startsWith("Index ");
    if (files::translateDevices(request, progress, open, out).ok() != valid) std::abort();
    const QByteArray& bytes = out.data();
    if (!valid && !bytes.isEmpty()) std::abort();
    if (!bytes.isEmpty() && !bytes.endsWith("\r\n")) std::abort();
    if (request.format == files::TranslateFormat::Iges) {
      for (const QByteArray& line : bytes.split('\n'))
        if (!line.isEmpty() && line.size() != 81) std::abort();
    }
  }
  return 0;
}
