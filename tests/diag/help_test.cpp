// Help topics: the help map, and the manual opened at the topic's page with
// the arm released meanwhile and taken back afterwards.
#include <gtest/gtest.h>

#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSearchModel>
#include <QRegularExpression>
#include <QPdfSelection>
#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>

#include "diag/help_map.h"
#include "diag/manual_help.h"
#include "diag/manual_viewer.h"
#include "manual/manual_source.h"
#include "platform/help_request.h"
#include "platform/paths.h"
#include "tests/link/link_fixture.h"
#include "tests/support/test_paths.h"
#include "tests/support/wait_until.h"

namespace {

// Builds the bytes of a help map: a 4-byte little-endian count, then 8 bytes for each pair, topic
// first and page second. The count is passed apart from the pairs so that a test can make them
// disagree. mapBytes(2, {{1001, 7}}) yields 12 bytes that announce two pairs and hold one.
QByteArray mapBytes(uint32_t count, std::initializer_list<std::pair<uint32_t, uint32_t>> pairs) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(count, bytes.data());
  for (const auto& [topic, page] : pairs) {
    char pair[8];
    qToLittleEndian(topic, pair);
    qToLittleEndian(page, pair + 4);
    bytes.append(pair, 8);
  }
  return bytes;
}

// Topics may share a page, as 1026 and 1027 do. The last two cases have no pair in the map and
// fall back to page 1.
TEST(HelpMap, TheProgramsMapGivesEachTopicItsPage) {
  const diag::HelpMap map = diag::HelpMap::program();
  EXPECT_EQ(map.pairs().size(), 30u);
  const struct {
    uint32_t topic, page;
  } cases[] = {{1000, 5},  {1001, 11}, {1012, 79}, {1017, 45}, {1024, 51},
               {1026, 44}, {1027, 44}, {1029, 81}, {999, 1},   {1030, 1}};
  for (const auto& c : cases) EXPECT_EQ(map.pageOf(c.topic), c.page) << c.topic;
}

// The number of pairs read is the smaller of the stored count and the whole pairs present. With
// count 0xFFFFFFFF and 12 bytes, (12 - 4) / 8 leaves one pair; with four stray bytes after it
// there is still one. Fewer than four bytes hold no count and give an empty map, in which 1001
// falls back to page 1.
TEST(HelpMap, ReadsNoFurtherThanItsBytes) {
  const struct {
    const char* what;
    QByteArray bytes;
    size_t pairs;
    uint32_t pageOf1001;
  } cases[] = {
      {"count 31 with 30 pairs",
       [] {
         // The count claims one pair more than the loop appends. Page i + 2 puts topic 1001, where
         // i is 1, on page 3.
         QByteArray b = mapBytes(31, {});
         for (uint32_t i = 0; i < 30; ++i) {
           char pair[8];
           qToLittleEndian(1000 + i, pair);
           qToLittleEndian(i + 2, pair + 4);
           b.append(pair, 8);
         }
         return b;
       }(),
       30, 3},
      {"a count far beyond the bytes", mapBytes(0xFFFFFFFFu, {{1001, 7}}), 1, 7},
      {"half a pair at the end", mapBytes(2, {{1001, 7}}) + QByteArray(4, '\1'), 1, 7},
      {"page 0 counts as the first page", mapBytes(1, {{1001, 0}}), 1, 1},
      {"no count at all", QByteArray(3, '\0'), 0, 1},
      {"count 0", mapBytes(0, {{1001, 7}}), 0, 1},
  };
  for (const auto& c : cases) {
    const diag::HelpMap map = diag::HelpMap::fromBytes(c.bytes);
    EXPECT_EQ(map.pairs().size(), c.pairs) << c.what;
    EXPECT_EQ(map.pageOf(1001), c.pageOf1001) << c.what;
  }
}

// The text of one page of the manual, line by line.
QStringList pageLines(QPdfDocument* document, int page) {
  return document->getAllText(page).text().split(QRegularExpression(QStringLiteral("[\r\n]+")));
}

// Pictures of the windows, for a person to look at after the run.
void saveScreenshot(QWidget& window, const QString& name) {
  const QString folder = testsupport::binDir() + QStringLiteral("/../screenshots");
  QDir().mkpath(folder);
  // The condition is never true, so this waits out the full 1500 ms.
  testsupport::waitUntil([] { return false; }, 1500);  // pages are rendered in the background
  window.grab().save(folder + QLatin1Char('/') + name);
}

class HelpTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The manual the build made lies beside the programs.
    platform::setProgramFolderForTests(testsupport::binDir() + QLatin1Char('/'));
    // The base set-up has to come first, since the engine it provides is dereferenced here.
    help = std::make_unique<diag::ManualHelp>(*engine, link);
  }
  void TearDown() override {
    // The help object was given references to the engine and the link, so it is destroyed before
    // the base class takes them down.
    help.reset();
    platform::setProgramFolderForTests(QString());
    LinkTest::TearDown();
  }
  std::unique_ptr<diag::ManualHelp> help;
};

TEST_F(HelpTest, OpensTheManualAtTheTopicsPageWithTheArmReleasedMeanwhile) {
  goOnline();
  ASSERT_TRUE(link.online);
  // Going online has already used the link, so the later checks compare with these counts instead
  // of with zero.
  const int closes = dbl.closeCount(), controls = dbl.controlCalls();
  bool releasedWhileOpening = false;
  help->showHelpTopic(nullptr, 1012);
  ASSERT_NE(help->viewer(), nullptr);
  releasedWhileOpening = dbl.closeCount() > closes;
  EXPECT_TRUE(releasedWhileOpening);
  EXPECT_TRUE(help->viewer()->isVisible());
  QCoreApplication::processEvents();  // the view settles; the page stays
  // The map gives topic 1012 page 79, which is index 78 in the viewer.
  EXPECT_EQ(help->viewer()->currentPage(), 78);
  saveScreenshot(*help->viewer(), QStringLiteral("manual_viewer_page79.png"));
  // Control is asked for again at once; the title says so until it comes.
  EXPECT_EQ(dbl.controlCalls(), controls + 1);
  EXPECT_FALSE(link.modalTaskActive);
  // Reports control as obtained, which is what puts the link back on line.
  dbl.fireControl(0);
  EXPECT_TRUE(link.online);

  // A topic the map does not know opens the first page; the same window serves.
  diag::ManualViewer* viewer = help->viewer();
  help->showHelpTopic(nullptr, 999);
  EXPECT_EQ(help->viewer(), viewer);
  EXPECT_EQ(viewer->currentPage(), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HelpTest, EveryTopicsPageBeginsWithItsHeading) {
  QStringList errors;
  const auto headings = manual::topicHeadings(manual::readSources(
      testsupport::sourceDir() + QStringLiteral("/manual/text/sources.txt"), &errors));
  ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
  // The same number as the pairs in the program's map, so a topic added to only one of the two is
  // noticed.
  ASSERT_EQ(headings.size(), 30u);
  for (const auto& [topic, heading] : headings) {
    // The request goes through the platform-wide entry and the result is read from help, so the
    // link between the two is tested as well.
    platform::showHelp(nullptr, topic);
    diag::ManualViewer* viewer = help->viewer();
    ASSERT_NE(viewer, nullptr);
    const int page = viewer->currentPage();
    EXPECT_EQ(page, int(help->map().pageOf(uint32_t(topic))) - 1) << topic;
    // Joining the lines with spaces lets a heading that is broken over two lines match.
    const QString text = pageLines(viewer->document(), page).join(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(heading)) << topic << " " << heading.toStdString();
  }
}

TEST_F(HelpTest, AMissingManualIsNamedAndTheArmComesBack) {
  QTemporaryDir empty;
  // The folder is changed after help was constructed, so the manual's path has to be worked out
  // when a topic is opened, not earlier.
  platform::setProgramFolderForTests(empty.path() + QLatin1Char('/'));
  // The arm must be on line first, or there would be no control to release and take back.
  goOnline();
  // A second Help click while the message is up is not a second request.
  onBox = [this](const platform::MessageBoxRecord&) { help->showHelpTopic(nullptr, 1017); };
  help->showHelpTopic(nullptr, 1017);
  // One box in total shows that the nested request made from onBox raised no second one.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("The manual could not be opened:\n%1/MrvHelp.pdf\n\n"
                                          "Reinstall the program to restore the file.")
                               .arg(empty.path()));
  EXPECT_EQ(boxes[0].caption, QStringLiteral("KelmArm"));
  EXPECT_TRUE(help->viewer() == nullptr || !help->viewer()->isVisible());
  dbl.fireControl(0);
  EXPECT_TRUE(link.online);
}

TEST_F(HelpTest, AReconnectThatWasPendingOffLineStaysPending) {
  // The flags are set by hand to a link that is off line and still waiting to retry; opening help
  // must neither clear the retry nor carry it out.
  link.online = false;
  link.controlRetry = true;
  const int controls = dbl.controlCalls();
  help->showHelpTopic(nullptr, 1000);
  EXPECT_TRUE(link.controlRetry);
  EXPECT_EQ(dbl.controlCalls(), controls);  // an off-line arm is not asked for here
  EXPECT_FALSE(link.modalTaskActive);
}

TEST_F(HelpTest, TheViewerSearchesAndListsItsContents) {
  help->showHelpTopic(nullptr, 1000);
  diag::ManualViewer* viewer = help->viewer();
  ASSERT_NE(viewer, nullptr);
  EXPECT_GT(viewer->contentsModel()->rowCount(QModelIndex()), 5);
  viewer->search(QStringLiteral("leapfrog.rcv"));
  // The search fills its model in the background. Two results are awaited because the next step
  // opens index 1, the second one.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return viewer->searchModel()->rowCount(QModelIndex()) >= 2; }, 10000));
  ASSERT_TRUE(viewer->showSearchResult(1));
  const int first = viewer->currentPage();
  EXPECT_TRUE(pageLines(viewer->document(), first).join(' ').contains("leapfrog.rcv"));
  viewer->goToPage(10000);
  // A page number past the end is held to the last page, whose index is one less than the page
  // count.
  EXPECT_EQ(viewer->currentPage(), viewer->pageCount() - 1);
}

}  // namespace
