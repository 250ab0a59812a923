#include "resources/bitmaps.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "resources/resource_init.h"

namespace res {

namespace {

QString bitmapPath(int id) {
  return QStringLiteral(":/bitmaps/%1.svg").arg(id);
}

}  // namespace

bool hasBitmap(int id) {
  ensureResources();
  return id > 0 && QFile::exists(bitmapPath(id));
}

QPixmap bitmap(int id, QSize size) {
  if (!hasBitmap(id) || size.isEmpty()) return QPixmap();
  // The dialogs repaint often (every hit redraws the step icons); rendering
  // the vector picture once per size is enough.
  const QString key =
      QStringLiteral("moravel-bitmap-%1-%2x%3").arg(id).arg(size.width()).arg(size.height());
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  QSvgRenderer renderer(bitmapPath(id));
  if (!renderer.isValid()) return QPixmap();
  // A picture drawn for one frame shape keeps its proportions in the other.
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);
  pixmap = QPixmap(size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
  painter.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

}  // namespace res
