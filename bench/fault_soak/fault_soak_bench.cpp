// The long fault soak. Six runs, 9600 and 115200 baud with 1%, 3% and 5% of
// the replies dropped or garbled (half each), every run with a 3 s unplug and
// faults, FRONT then BACK clicked every 2 s: 1,000 points and more. A run with
// no faults at 9600 baud is the baseline. Prints one line per run and the
// share of clicked points saved, as a ratio against the baseline's.
//   bench_fault_soak [--smoke] [--clicks N] [--plan K]   (K: 1..6, that run alone)
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <vector>

#include "tests/support/fault_soak.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  const bool smoke = args.contains("--smoke");
  int clicks = smoke ? 6 : 175;
  if (const qsizetype at = args.indexOf("--clicks"); at >= 0 && at + 1 < args.size())
    clicks = args[at + 1].toInt();

  int only = 0;
  if (const qsizetype at = args.indexOf("--plan"); at >= 0 && at + 1 < args.size())
    only = args[at + 1].toInt();

  std::vector<soak::Plan> plans;
  plans.push_back({"baseline", 9600, 0, 0, smoke ? 4 : 20, false, false, 1});
  unsigned seed = 100;
  for (int baud : {9600, 115200}) {
    for (double rate : {0.01, 0.03, 0.05}) {
      plans.push_back({QString("%1 %2%").arg(baud).arg(rate * 100), baud, rate / 2, rate / 2,
                       clicks, true, true, ++seed});
      if (smoke) break;
    }
    if (smoke) break;
  }
  double baseline = 0;
  int clickedTotal = 0, savedTotal = 0, boxesTotal = 0;
  bool allSaved = true;
  QStringList ratios;
  for (std::size_t k = 0; k < plans.size(); ++k) {
    const soak::Plan& plan = plans[k];
    if (only > 0 && k != 0 && int(k) != only) continue;
    const soak::Result result = soak::run(plan);
    std::printf("%s\n", qPrintable(soak::summary(plan, result)));
    if (!result.detail.isEmpty()) std::printf("  %s\n", qPrintable(result.detail));
    for (const QString& text : result.boxTexts) std::printf("  box: %s\n", qPrintable(text));
    std::fflush(stdout);
    const double kept = result.clicked > 0 ? double(result.found) / result.clicked : 0;
    if (plan.name == "baseline") {
      baseline = kept;
      continue;
    }
    clickedTotal += result.clicked;
    savedTotal += result.found;
    boxesTotal += result.boxes;
    allSaved = allSaved && result.missing == 0 && result.duplicates == 0 && result.extra == 0;
    ratios << QString("kept_%1=%2")
                  .arg(QString(plan.name).replace(' ', '_').remove('%'))
                  .arg(baseline > 0 ? kept / baseline : 0, 0, 'f', 3);
  }
  std::printf("total: clicked %d, saved %d, boxes %d\n", clickedTotal, savedTotal, boxesTotal);
  std::printf("%s\n", qPrintable(ratios.join(' ')));
  return allSaved ? 0 : 1;
}
