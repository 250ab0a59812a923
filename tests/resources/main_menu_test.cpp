/*
 * Checks the resources the program builds or carries itself: the main menu, the digit key table,
 * the program icon and the two sounds. The menu tests build a fresh menu bar and compare it with
 * tables written out here, so adding, renaming or removing a command means changing those tables
 * as well. The sound test reads the wave headers byte by byte instead of playing anything.
 */
#include "resources/main_menu.h"
#include "resources/sound_files.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QtEndian>
#include <gtest/gtest.h>
#include <map>

namespace {

// The text is compared exactly, including the & that marks the shortcut letter.
struct MenuCommand {
  int id;
  const char* text;
  bool checkable;
};

// Every command of the main window with its menu text.
const MenuCommand kCommands[] = {
    {120, "&New", false},
    {167, "&Open...", false},
    {121, "&Save", false},
    {166, "Save &As...", false},
    {135, "&Translate...", false},
    {184, "&Print", false},
    {185, "Print Setup...", false},
    {202, "E&xit", false},
    {146, "&Configuration...", false},
    {145, "&Probes...", false},
    {198, "&Settings...", false},
    {240, "C&onnect", false},
    {212, "&Close Communications When Out-of-focus", true},
    {230, "Arm Si&mulator Panel", false},  // ours: the simulated arm's panel
    {119, "&Reset Controller", false},
    {162, "On", true},
    {163, "XYZ", true},
    {164, "ABC", true},
    {165, "IJK", true},
    {193, "LST", true},
    {250, "&3D View", true},  // ours: the 3D view
    {175, "&Setup...", false},
    {186, "&Remark...", false},
    {188, "&Lock Angles", true},
    {147, "S&ingle Point", true},
    {110, "S&tream", true},
    {150, "L&ocked Plane", true},
    {124, "&Three Point...", false},
    {174, "&Datum Point...", false},
    {173, "&Key-In/Save/Recall...", false},
    {171, "&Plane Line Point...", false},
    {172, "T&hree Plane...", false},
    {126, "&Clear Alignment", false},
    {161, "Leap &Frog...", false},
    {196, "Leap Frog &Recover...", false},
    {101, "&Ballbar", false},
    {104, "Step &Gauge...", false},
    {189, "&Sphere-Sphere...", false},
    {194, "&Circle...", false},
    {195, "&Sphere...", false},
    {209, "&Distance...", false},
    {176, "&Build...", false},
    {122, "&Terminal...", false},
    {105, "&Display...", false},
    {106, "T&emperature...", false},
    {178, "&Contents", false},
    {180, "&How to Use Help", false},
    {203, "&About Morav3D...", false},
};

// Walks submenus recursively and records only the commands at the ends; an action that opens a
// submenu is not recorded itself. A multimap is used so that an id appearing twice shows up as a
// count of 2 and does not replace the first entry.
void collect(QMenu* menu, std::multimap<int, QAction*>& out) {
  for (QAction* action : menu->actions()) {
    if (action->menu()) {
      collect(action->menu(), out);
    } else if (!action->isSeparator()) {
      out.emplace(action->data().toInt(), action);
    }
  }
}

// Gives the title of the menu that directly holds the command, so for a command in a submenu it is
// the submenu's title. The result is a null string if the id is unknown or no menu holds the
// action.
QString menuTitleOf(QMenuBar& bar, int id) {
  QAction* action = res::menuAction(&bar, id);
  if (!action) return {};
  for (QObject* owner : action->associatedObjects()) {
    if (auto* menu = qobject_cast<QMenu*>(owner)) return menu->title();
  }
  return {};
}

}  // namespace

TEST(MainMenu, EveryCommandAppearsOnceWithItsTextCreatedDisabled) {
  QMenuBar bar;
  res::buildMainMenu(&bar);
  EXPECT_EQ(bar.objectName(), "MenuMenu");

  std::multimap<int, QAction*> found;
  for (QAction* top : bar.actions()) {
    // collect dereferences the menu, so a top-level entry without one has to stop the test here.
    ASSERT_NE(top->menu(), nullptr);
    collect(top->menu(), found);
  }
  // The equal total, together with each table id being found exactly once below, proves that the
  // menu and the table hold the same commands.
  EXPECT_EQ(found.size(), std::size(kCommands)) << "no commands beyond the table";
  for (const MenuCommand& c : kCommands) {
    ASSERT_EQ(found.count(c.id), 1u) << c.id;
    QAction* action = found.find(c.id)->second;
    EXPECT_EQ(action->text(), c.text) << c.id;
    EXPECT_EQ(action->isCheckable(), c.checkable) << c.id;
    EXPECT_FALSE(action->isEnabled()) << c.id;
    EXPECT_EQ(res::menuAction(&bar, c.id), action) << c.id;
  }
  // 199 is the command of digit key 0 but has no menu entry, so the lookup must not find it.
  EXPECT_EQ(res::menuAction(&bar, 199), nullptr);
  // An action without data also reads as 0 through toInt, so 0 must not count as a command id.
  EXPECT_EQ(res::menuAction(&bar, 0), nullptr);
}

TEST(MainMenu, CommandsSitInTheirMenus) {
  QMenuBar bar;
  res::buildMainMenu(&bar);
  // Only the menus listed here are checked for their contents; commands of other menus are covered
  // by the test above just for presence, text and state.
  const std::map<QString, std::vector<int>> menus = {
      {"&File", {120, 167, 121, 166, 135, 184, 185, 202}},
      {"C&ommunications", {198, 240, 212, 230}},
      {"&Digital Readout", {162, 163, 164, 165, 193}},
      {"&Settings", {146, 145, 119, 250}},
      {"&Digitize", {175, 186, 147, 110, 150, 188}},
      {"&Certification", {101, 104, 189}},
      {"&Measure", {194, 195, 209}},
      {"&Help", {178, 180, 203}},
  };
  for (const auto& [title, ids] : menus) {
    for (int id : ids) EXPECT_EQ(menuTitleOf(bar, id), title) << id;
  }
}

TEST(MainMenu, DigitKeysSendTheirCommands) {
  const auto table = res::acceleratorTable();
  // The size is asserted first because the loop indexes the table directly. Entries are in digit
  // order, from 0 with command 199 to 9 with command 208.
  ASSERT_EQ(table.size(), 10u);
  for (int digit = 0; digit <= 9; ++digit) {
    EXPECT_EQ(table[digit].key, QKeySequence(QString::number(digit)));
    EXPECT_EQ(table[digit].command, 199 + digit);
  }
}

TEST(ProgramIcon, IsDrawnAtWindowSizes) {
  const QIcon icon = res::programIcon();
  ASSERT_FALSE(icon.isNull());
  const QImage image = icon.pixmap(32, 32).toImage();
  // QIcon may return a pixmap smaller than asked for, and the loop below reads pixels up to 31,31.
  ASSERT_EQ(image.size(), QSize(32, 32));
  int opaque = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) opaque += qAlpha(image.pixel(x, y)) > 0;
  }
  // Any pixel that is not fully transparent counts, and more than 512 of the 1024 are needed, so
  // an empty or nearly empty drawing fails.
  EXPECT_GT(opaque, 32 * 32 / 2);
}

TEST(Sounds, AreShortSixteenBitMonoWaves) {
  const struct {
    const char* name;
    int minMs, maxMs;
  } cases[] = {{"POINT_SND", 50, 150}, {"LONG_SND", 300, 600}};
  for (const auto& c : cases) {
    QFile file(res::soundPath(c.name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
    const QByteArray wav = file.readAll();
    // 44 bytes is the length of a plain PCM wave header, and the fixed offsets read below all lie
    // within it.
    ASSERT_GE(wav.size(), 44) << c.name;
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    // Wave fields are little-endian; these helpers read them correctly on any host and at any
    // alignment.
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(wav.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(wav.constData() + at); };
    EXPECT_EQ(u16(20), 1) << "PCM";
    EXPECT_EQ(u16(22), 1) << "mono";
    EXPECT_EQ(u32(24), 22050u);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(wav.mid(36, 4), "data");
    // The data size in bytes, halved for 16-bit samples, gives the sample count: 4410 bytes are
    // 2205 samples, or 100 ms at 22050 per second.
    const int ms = int(u32(40) / 2 * 1000 / 22050);
    EXPECT_GE(ms, c.minMs) << c.name;
    EXPECT_LE(ms, c.maxMs) << c.name;
  }
  EXPECT_EQ(res::soundUrl("POINT_SND").toString(), "qrc:/sounds/POINT_SND.wav");
  EXPECT_TRUE(res::soundUrl("nothing").isEmpty());
}
