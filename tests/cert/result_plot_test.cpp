// The result plot: the axes take in every reading and every reference line,
// and the printed plot keeps to its page rectangle.
#include "cert/dialogs/result_plot.h"

#include <QImage>
#include <QPainter>
#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>
#include <memory>

namespace {

// value(0) gives null for a missing axis, and qobject_cast gives null for another axis type, so
// the ASSERT on both pointers catches either.
QValueAxis* axis(QChart& chart, Qt::Orientation orientation) {
  return qobject_cast<QValueAxis*>(chart.axes(orientation).value(0));
}

TEST(ResultPlot, AxesTakeInEveryPointAndReference) {
  struct Case {
    const char* name;
    std::vector<QPointF> points;
    std::vector<cert::PlotReference> references;
    // These are the extremes of readings and references together. In the second case the low end
    // comes from the nominal 9.99 and the high end from a reading. Equal values still need a
    // margin, or the axis would have no height.
    double yLow, yHigh;  // must lie strictly inside the y axis
  };
  const Case cases[] = {
      {"readings about a nominal",
       {{1, 250.001}, {2, 249.999}},
       {{"Nominal", 250.0}},
       249.999,
       250.001},
      {"a nominal far from the readings",
       {{1, 10.0001}, {2, 10.0003}},
       {{"Nominal", 9.99}},
       9.99,
       10.0003},
      {"one reading", {{1, 5.0}}, {}, 5.0, 5.0},
      {"all readings equal", {{1, 3.0}, {2, 3.0}, {3, 3.0}}, {{"Mean", 3.0}}, 3.0, 3.0},
      {"no readings, a reference only", {}, {{"Nominal", 100.0}}, 100.0, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // buildChart hands over a bare pointer, and the unique_ptr frees the chart after each round.
    // The axes and series belong to the chart, so the pointers taken below must not outlive it.
    std::unique_ptr<QChart> chart(cert::buildChart({"t", "x", "y", "s", c.points, c.references}));
    QValueAxis* y = axis(*chart, Qt::Vertical);
    QValueAxis* x = axis(*chart, Qt::Horizontal);
    ASSERT_TRUE(x && y);
    EXPECT_LT(y->min(), c.yLow);
    EXPECT_GT(y->max(), c.yHigh);
    EXPECT_LT(x->min(), x->max());
    for (const QPointF& p : c.points) {
      EXPECT_LT(x->min(), p.x());
      EXPECT_GT(x->max(), p.x());
    }
    // The readings and one line per reference, the references across the
    // whole x range.
    const QList<QAbstractSeries*> series = chart->series();
    ASSERT_EQ(series.size(), qsizetype(1 + c.references.size()));
    EXPECT_EQ(static_cast<QLineSeries*>(series[0])->count(), qsizetype(c.points.size()));
    for (qsizetype i = 1; i < series.size(); ++i) {
      // A reference runs from one end of the x axis to the other, compared exactly, so its ends
      // must match the final axis range. Series 0 holds the readings, hence i - 1 below.
      const QList<QPointF> ends = static_cast<QLineSeries*>(series[i])->points();
      ASSERT_EQ(ends.size(), 2);
      EXPECT_EQ(ends[0].x(), x->min());
      EXPECT_EQ(ends[1].x(), x->max());
      EXPECT_EQ(ends[0].y(), c.references[i - 1].value);
    }
  }
}

TEST(ResultPlot, DrawnPlotStaysInItsRectangle) {
  QImage image(1200, 1200, QImage::Format_RGB32);
  image.fill(Qt::white);
  // At 1000 wide the chart is 700 high, so it covers y 50 to 749, and the lower 300 rows of the
  // target must stay white.
  const QRect target(100, 50, 1000, 1000);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&image);
    cert::drawPlot(painter, target,
                   {"Bar Length per Reading",
                    "Reading",
                    "Bar length (mm)",
                    "Bar length",
                    {{1, 250.002}, {2, 249.998}, {3, 250.001}},
                    {{"Nominal", 250.0}}});
  }
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
      // The 10:7 chart fills the width, its height 700.
      (QRect(target.topLeft(), QSize(1000, 700)).contains(x, y) ? inside : outside)++;
    }
  // Without this check a plot that drew nothing would pass, since the next one looks for stray
  // pixels.
  EXPECT_GT(inside, 5000);
  EXPECT_EQ(outside, 0);
  if (qEnvironmentVariableIsSet("CERT_SHOTS"))
    image.save(qEnvironmentVariable("CERT_SHOTS") + "/result_plot.png");
}

}  // namespace
