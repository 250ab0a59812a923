// The result dialogs' plot: one series of readings against their number or
// distance, with horizontal reference lines (the nominal length, the mean),
// shown in a dialog and drawn onto a printed page of its own after the report.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtCharts/QChartView>
#include <vector>

class QPainter;

namespace cert {

// The result dialogs' own controls beside their templates': the calibrated
// length the operator gives and the text of the figures it brings.
inline constexpr int kCalibratedLengthField = 1320;
inline constexpr int kStandardFiguresField = 1322;

struct PlotReference {
  QString name;
  double value = 0;
};

struct PlotData {
  QString title;
  QString xTitle;
  QString yTitle;
  QString seriesName;
  std::vector<QPointF> points;
  // Drawn across the whole x range, dashed.
  std::vector<PlotReference> references;
};

// A chart of the data: the readings joined and marked, the references dashed,
// both axes scaled to take in every point and every reference.
QChart* buildChart(const PlotData& data);

// The plot in a dialog; setData() redraws it.
class ResultPlot : public QChartView {
  Q_OBJECT
 public:
  explicit ResultPlot(const PlotData& data, QWidget* parent = nullptr);
  void setData(const PlotData& data);
  const PlotData& data() const { return data_; }

 private:
  PlotData data_;
};

// Draws the plot into the page rectangle of a painter on a printer (or any
// device), in vector form, the chart laid out as on a 1000 x 700 screen area
// and scaled to fill the rectangle with its proportions kept.
void drawPlot(QPainter& painter, const QRectF& page, const PlotData& data);

}  // namespace cert
