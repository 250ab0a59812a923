// The program's manual reader: one window that shows the manual, opened at a
// page by help requests, with page, zoom, search and contents controls.
#pragma once

#include <QMainWindow>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPdfBookmarkModel;
class QPdfDocument;
class QPdfSearchModel;
class QPdfView;
class QSpinBox;
class QTabWidget;
class QTreeView;

namespace diag {

class ManualViewer : public QMainWindow {
  Q_OBJECT
 public:
  explicit ManualViewer(QWidget* parent = nullptr);
  ~ManualViewer() override;

  // Loads the document; false (and nothing shown) when it cannot be read.
  // A document already open at the same path is kept.
  bool openManual(const QString& path);
  QString manualPath() const { return path_; }

  // Pages are counted from 0 here; out-of-range pages go to the nearest one.
  void goToPage(int page);
  int currentPage() const;
  int pageCount() const;

  // Starts a search; the results list fills as the pages are searched.
  void search(const QString& text);
  // Moves to the next (or previous) search result; false when there is none.
  bool showSearchResult(int step);

  QPdfDocument* document() const { return document_; }
  QPdfView* view() const { return view_; }
  QPdfSearchModel* searchModel() const { return searchModel_; }
  QPdfBookmarkModel* contentsModel() const { return bookmarks_; }

 private:
  void buildToolBar();
  void refreshPageControls();
  void applyZoomChoice(int index);
  void stepZoom(double factor);

  QString path_;
  QPdfDocument* document_ = nullptr;
  QPdfView* view_ = nullptr;
  QPdfSearchModel* searchModel_ = nullptr;
  QPdfBookmarkModel* bookmarks_ = nullptr;
  QTabWidget* side_ = nullptr;
  QTreeView* contents_ = nullptr;
  QListView* results_ = nullptr;
  QSpinBox* page_ = nullptr;
  QLabel* pageTotal_ = nullptr;
  QComboBox* zoom_ = nullptr;
  QLineEdit* find_ = nullptr;
  int currentResult_ = -1;
};

}  // namespace diag
