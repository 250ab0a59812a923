/*
 * Turns a PlotData into a Qt chart and puts it in a widget or onto a painter. buildChart serves
 * both: it finds the extremes of points and references, pads them into axis ranges, then adds the
 * readings and a dashed line per reference. ResultPlot swaps its whole chart when the data
 * changes, while drawPlot builds a temporary one in a scene of its own.
 */
#include "cert/dialogs/result_plot.h"

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <memory>

namespace cert {

namespace {

constexpr QSizeF kLayoutSize(1000, 700);

// A range that takes in every value, widened a little so that no point sits
// on the frame, and never empty (one value, or all equal).
std::pair<double, double> paddedRange(double low, double high) {
  double span = high - low;
  // With low and high both 500 the span becomes 0.05 and the range 499.996 to 500.004. The fixed
  // 1e-4 covers values near zero.
  if (!(span > 0)) span = std::max(std::abs(high) * 1e-4, 1e-4);
  return {low - span * 0.08, high + span * 0.08};
}

}  // namespace

QChart* buildChart(const PlotData& data) {
  auto* chart = new QChart;
  chart->setTitle(data.title);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setAlignment(Qt::AlignBottom);

  double xLow = 0, xHigh = 1;
  double yLow = 0, yHigh = 0;
  // The first value seeds the range. Starting from 0 instead would stretch the y axis down to zero
  // and flatten lengths that differ in the fourth decimal. With references alone, x keeps 0 to 1.
  bool any = false;
  for (const QPointF& p : data.points) {
    if (!any) {
      xLow = xHigh = p.x();
      yLow = yHigh = p.y();
      any = true;
    }
    xLow = std::min(xLow, p.x());
    xHigh = std::max(xHigh, p.x());
    yLow = std::min(yLow, p.y());
    yHigh = std::max(yHigh, p.y());
  }
  for (const PlotReference& r : data.references) {
    if (!any) {
      yLow = yHigh = r.value;
      any = true;
    }
    yLow = std::min(yLow, r.value);
    yHigh = std::max(yHigh, r.value);
  }
  // A single reading at 1 gets 0 to 2 here, which padding and rounding below turn into -1 to 3.
  if (xHigh <= xLow) {
    xLow -= 1;
    xHigh += 1;
  }

  auto* xAxis = new QValueAxis;
  xAxis->setTitleText(data.xTitle);
  xAxis->setLabelFormat(QStringLiteral("%.0f"));
  auto* yAxis = new QValueAxis;
  yAxis->setTitleText(data.yTitle);
  yAxis->setLabelFormat(QStringLiteral("%.4f"));
  const auto [xMin, xMax] = paddedRange(xLow, xHigh);
  const auto [yMin, yMax] = paddedRange(yLow, yHigh);
  yAxis->setRange(yMin, yMax);
  yAxis->applyNiceNumbers();
  // Whole numbers along x (readings, pairs, whole-unit distances): a tick on
  // each while they are few, round steps otherwise.
  const double xFrom = std::floor(xMin), xTo = std::ceil(xMax);
  xAxis->setRange(xFrom, xTo);
  if (xTo - xFrom <= 12) {
    // Both ends carry a tick: readings 1 to 5 pad to 0.68 and 5.32, round to 0 and 6, and get
    // seven ticks, one per unit.
    xAxis->setTickCount(static_cast<int>(xTo - xFrom) + 1);
  } else {
    xAxis->applyNiceNumbers();
  }
  chart->addAxis(xAxis, Qt::AlignBottom);
  chart->addAxis(yAxis, Qt::AlignLeft);

  auto* readings = new QLineSeries;
  readings->setName(data.seriesName);
  readings->setPointsVisible(true);
  readings->setMarkerSize(7);
  for (const QPointF& p : data.points) readings->append(p);
  QPen readingPen(QColor(0x1f, 0x4e, 0x9a));
  readingPen.setWidthF(1.5);
  readings->setPen(readingPen);
  chart->addSeries(readings);
  // A series can be attached only when it and the axis already belong to the chart, hence addAxis
  // and addSeries first.
  readings->attachAxis(xAxis);
  readings->attachAxis(yAxis);

  static const QColor referenceColours[] = {QColor(0xc0, 0x20, 0x20), QColor(0x20, 0x80, 0x30),
                                            QColor(0x80, 0x50, 0x00)};
  int n = 0;
  for (const PlotReference& r : data.references) {
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("%1 %2").arg(r.name).arg(r.value, 0, 'f', 4));
    // Taken from the axis and not from xFrom and xTo, since applyNiceNumbers may have widened the
    // range.
    line->append(xAxis->min(), r.value);
    line->append(xAxis->max(), r.value);
    // The colours repeat from the fourth reference on.
    QPen pen(referenceColours[n++ % 3]);
    pen.setStyle(Qt::DashLine);
    pen.setWidthF(1.5);
    line->setPen(pen);
    chart->addSeries(line);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
  }
  return chart;
}

ResultPlot::ResultPlot(const PlotData& data, QWidget* parent) : QChartView(parent) {
  setObjectName(QStringLiteral("resultPlot"));
  setRenderHint(QPainter::Antialiasing);
  setMinimumSize(420, 300);
  setData(data);
}

void ResultPlot::setData(const PlotData& data) {
  data_ = data;
  // setChart hands ownership of the previous chart back to the caller, so it is deleted here, once
  // the new one is in place.
  QChart* old = chart();
  setChart(buildChart(data_));
  delete old;
}

void drawPlot(QPainter& painter, const QRectF& page, const PlotData& data) {
  QGraphicsScene scene;
  QChart* chart = buildChart(data);
  // The scene owns the chart from here on and deletes it when the function returns.
  scene.addItem(chart);
  chart->setGeometry(QRectF(QPointF(0, 0), kLayoutSize));
  chart->setBackgroundVisible(false);
  // The chart's layout is done by the event loop; do it now.
  if (chart->layout()) chart->layout()->activate();
  // A 2000 x 1000 page gives about 1428.6 x 1000. The plot starts at the page's top left corner,
  // so the spare width stays on the right.
  QSizeF target = kLayoutSize.scaled(page.size(), Qt::KeepAspectRatio);
  const QRectF where(page.topLeft(), target);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  scene.render(&painter, where, QRectF(QPointF(0, 0), kLayoutSize), Qt::KeepAspectRatio);
  painter.restore();
}

}  // namespace cert
