/*
 * Builds a PDF reader window around one document object that the page view, the bookmark tree and
 * the search list share. Page moves from the toolbar, the page box and the bookmarks go through
 * goToPage, which clamps them and jumps the view's navigator; search results jump the navigator
 * directly. The navigator's page signal and the document's page-count signal bring the page box
 * and its total up to date. Page numbers start at 0 in the code and at 1 in the page box.
 */
#include "diag/manual_viewer.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSearchModel>
#include <QPdfView>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>

namespace diag {

namespace {
// The zoom list: two fitting modes, then fixed factors.
struct ZoomChoice {
  const char* label;
  QPdfView::ZoomMode mode;
  // Applied only in Custom mode; the fitting modes work out their own scale.
  double factor;
};
// The combo box is filled in this order and applyZoomChoice looks a row up by its index, so the
// order here is the order on screen.
constexpr ZoomChoice kZoomChoices[] = {
    {"Fit Width", QPdfView::ZoomMode::FitToWidth, 1.0},
    {"Fit Page", QPdfView::ZoomMode::FitInView, 1.0},
    {"50%", QPdfView::ZoomMode::Custom, 0.5},
    {"75%", QPdfView::ZoomMode::Custom, 0.75},
    {"100%", QPdfView::ZoomMode::Custom, 1.0},
    {"150%", QPdfView::ZoomMode::Custom, 1.5},
    {"200%", QPdfView::ZoomMode::Custom, 2.0},
};
}  // namespace

ManualViewer::ManualViewer(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("ManualViewer"));
  setWindowTitle(QStringLiteral("Moravel 3D Manual"));
  document_ = new QPdfDocument(this);
  searchModel_ = new QPdfSearchModel(this);
  searchModel_->setDocument(document_);
  bookmarks_ = new QPdfBookmarkModel(this);
  bookmarks_->setDocument(document_);

  view_ = new QPdfView(this);
  view_->setDocument(document_);
  view_->setPageMode(QPdfView::PageMode::MultiPage);
  view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);

  contents_ = new QTreeView(this);
  contents_->setObjectName(QStringLiteral("contents"));
  contents_->setModel(bookmarks_);
  contents_->setHeaderHidden(true);
  connect(contents_, &QTreeView::activated, this, [this](const QModelIndex& index) {
    goToPage(index.data(int(QPdfBookmarkModel::Role::Page)).toInt());
  });

  results_ = new QListView(this);
  results_->setObjectName(QStringLiteral("searchResults"));
  results_->setModel(searchModel_);
  connect(results_, &QListView::activated, this, [this](const QModelIndex& index) {
    // Remembers the chosen row, so that Find Next and Find Previous step on from it.
    currentResult_ = index.row();
    const QPdfLink link = searchModel_->resultAtIndex(index.row());
    view_->pageNavigator()->jump(link);
  });

  side_ = new QTabWidget(this);
  side_->addTab(contents_, QStringLiteral("Contents"));
  side_->addTab(results_, QStringLiteral("Search"));

  auto* splitter = new QSplitter(this);
  splitter->addWidget(side_);
  splitter->addWidget(view_);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({220, 600});
  setCentralWidget(splitter);

  // Must follow the creation of side_, which the Contents action connects to, and precede the
  // connections below, whose slot writes to the page box and total label made there.
  buildToolBar();
  connect(view_->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
          [this] { refreshPageControls(); });
  connect(document_, &QPdfDocument::pageCountChanged, this, [this] { refreshPageControls(); });
  resize(900, 700);
}

// The document and the navigator are children that outlive this part of the
// object: their last signals (the page count falling to zero as the document
// closes) must not reach a viewer that is already being torn down.
ManualViewer::~ManualViewer() {
  disconnect(document_, nullptr, this, nullptr);
  disconnect(view_->pageNavigator(), nullptr, this, nullptr);
}

void ManualViewer::buildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Manual"));
  bar->setMovable(false);
  QAction* contents = bar->addAction(QStringLiteral("Contents"));
  contents->setCheckable(true);
  contents->setChecked(true);
  connect(contents, &QAction::toggled, side_, &QWidget::setVisible);
  bar->addSeparator();

  QAction* previous = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), "Previous Page");
  connect(previous, &QAction::triggered, this, [this] { goToPage(currentPage() - 1); });
  page_ = new QSpinBox(this);
  page_->setObjectName(QStringLiteral("page"));
  page_->setRange(1, 1);
  // Without keyboard tracking, typing 25 reports 25 once when the entry is finished, rather than
  // jumping to page 2 on the way.
  page_->setKeyboardTracking(false);
  bar->addWidget(page_);
  pageTotal_ = new QLabel(this);
  bar->addWidget(pageTotal_);
  connect(page_, &QSpinBox::valueChanged, this, [this](int value) {
    if (value - 1 != currentPage()) goToPage(value - 1);
  });
  QAction* next = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), "Next Page");
  connect(next, &QAction::triggered, this, [this] { goToPage(currentPage() + 1); });
  bar->addSeparator();

  QAction* zoomOut = bar->addAction(QStringLiteral("-"));
  zoomOut->setToolTip(QStringLiteral("Zoom Out"));
  // The inverse of the Zoom In factor, so one step each way returns to the same scale unless a
  // limit in stepZoom cut it short.
  connect(zoomOut, &QAction::triggered, this, [this] { stepZoom(1 / 1.25); });
  zoom_ = new QComboBox(this);
  zoom_->setObjectName(QStringLiteral("zoom"));
  for (const ZoomChoice& choice : kZoomChoices) zoom_->addItem(QString::fromLatin1(choice.label));
  bar->addWidget(zoom_);
  // activated fires only for a choice by the user, so stepZoom can clear the selection without
  // ending up in applyZoomChoice.
  connect(zoom_, &QComboBox::activated, this, [this](int index) { applyZoomChoice(index); });
  QAction* zoomIn = bar->addAction(QStringLiteral("+"));
  zoomIn->setToolTip(QStringLiteral("Zoom In"));
  connect(zoomIn, &QAction::triggered, this, [this] { stepZoom(1.25); });
  bar->addSeparator();

  find_ = new QLineEdit(this);
  find_->setObjectName(QStringLiteral("find"));
  find_->setPlaceholderText(QStringLiteral("Find in manual"));
  find_->setClearButtonEnabled(true);
  find_->setMaximumWidth(220);
  bar->addWidget(find_);
  connect(find_, &QLineEdit::returnPressed, this, [this] {
    // Enter on a new text starts a search; Enter on the same text again moves to the next result.
    if (find_->text() != searchModel_->searchString())
      search(find_->text());
    else
      showSearchResult(1);
  });
  QAction* findNext = bar->addAction(QStringLiteral("Find Next"));
  connect(findNext, &QAction::triggered, this, [this] { showSearchResult(1); });
  QAction* findPrevious = bar->addAction(QStringLiteral("Find Previous"));
  connect(findPrevious, &QAction::triggered, this, [this] { showSearchResult(-1); });
}

bool ManualViewer::openManual(const QString& path) {
  // A manual that is already loaded is not read again, so a repeated request keeps the reader as
  // it stands.
  if (path == path_ && document_->status() == QPdfDocument::Status::Ready) return true;
  // Cleared before the load, so that path_ names a file only after it has opened successfully.
  path_.clear();
  if (document_->load(path) != QPdfDocument::Error::None) {
    document_->close();
    refreshPageControls();
    return false;
  }
  path_ = path;
  const QString title = document_->metaData(QPdfDocument::MetaDataField::Title).toString();
  setWindowTitle(QStringLiteral("Moravel 3D Manual - %1").arg(title.isEmpty() ? path : title));
  contents_->expandToDepth(0);
  // A manual without bookmarks opens on the Search tab. The cast gives both branches of the
  // conditional a common pointer type.
  side_->setCurrentWidget(bookmarks_->rowCount() > 0 ? static_cast<QWidget*>(contents_) : results_);
  refreshPageControls();
  return true;
}

int ManualViewer::pageCount() const {
  return document_->pageCount();
}

int ManualViewer::currentPage() const {
  return view_->pageNavigator()->currentPage();
}

void ManualViewer::goToPage(int page) {
  // An empty document would make the upper bound below -1, and std::clamp requires the lower bound
  // not to exceed the upper.
  if (pageCount() <= 0) return;
  // The previous and next actions rely on this: in a 40-page manual, -1 stays at page 0 and 40
  // stays at page 39.
  page = std::clamp(page, 0, pageCount() - 1);
  // Hands the navigator its own current zoom back, so that the jump asks for no other.
  view_->pageNavigator()->jump(page, QPointF(), view_->pageNavigator()->currentZoom());
  refreshPageControls();
}

void ManualViewer::refreshPageControls() {
  const int count = std::max(1, pageCount());
  // setRange and setValue can both emit valueChanged, whose slot calls goToPage, which in turn
  // calls this method; blocking the signals keeps a mere refresh from moving the page.
  const QSignalBlocker block(page_);
  page_->setRange(1, count);
  page_->setValue(currentPage() + 1);
  pageTotal_->setText(QStringLiteral(" of %1 ").arg(pageCount()));
}

void ManualViewer::applyZoomChoice(int index) {
  if (index < 0 || index >= int(std::size(kZoomChoices))) return;
  const ZoomChoice& choice = kZoomChoices[index];
  view_->setZoomMode(choice.mode);
  if (choice.mode == QPdfView::ZoomMode::Custom) view_->setZoomFactor(choice.factor);
}

void ManualViewer::stepZoom(double factor) {
  const double now = view_->zoomFactor();
  view_->setZoomMode(QPdfView::ZoomMode::Custom);
  // At a factor of 3.5 a Zoom In step gives 4.375, which is held at 4.0; zooming out stops at 0.25
  // in the same way.
  view_->setZoomFactor(std::clamp(now * factor, 0.25, 4.0));
  // A stepped factor need not be in the list, so no entry stays selected.
  zoom_->setCurrentIndex(-1);
  zoom_->setEditText(QString());
}

void ManualViewer::search(const QString& text) {
  if (find_->text() != text) find_->setText(text);
  // -1 stands for no result chosen yet; the next step then starts at the first result going
  // forward, or at the last going back.
  currentResult_ = -1;
  searchModel_->setSearchString(text);
  side_->setCurrentWidget(results_);
  side_->show();
}

bool ManualViewer::showSearchResult(int step) {
  const int count = searchModel_->rowCount(QModelIndex());
  if (count == 0) return false;
  // Wraps at both ends: with 5 results, going forward from 4 gives (4 + 1 + 5) % 5 = 0, and going
  // back from 0 gives (0 - 1 + 5) % 5 = 4. Adding count keeps the left side from going negative,
  // since % would then give a negative row.
  currentResult_ =
      currentResult_ < 0 ? (step > 0 ? 0 : count - 1) : (currentResult_ + step + count) % count;
  // Making a row current highlights it but does not emit activated, so the jump has to be made
  // here as well.
  results_->setCurrentIndex(searchModel_->index(currentResult_, 0));
  view_->pageNavigator()->jump(searchModel_->resultAtIndex(currentResult_));
  refreshPageControls();
  return true;
}

}  // namespace diag
