// Paths shortened to their column's width: a table of paths and widths, the
// widths given as the width of a text in the list's font.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>

#include <cstdlib>
#include <string>

#include "PathDelegate.h"

namespace {

// One character, U+2026, not three dots, so counting it counts the cuts.
const QString kEllipsis = QStringLiteral("\u2026");
const QString kBroken = QStringLiteral("Downloads/Broken/knolls (partial download).mp3");
const QString kNorth = QStringLiteral("Downloads/northerners (www.free-music.example) 320.mp3");
const QString kNorthAlone = QStringLiteral("northerners (www.free-music.example) 320.mp3");

// The room is given as a text rather than in pixels, because widths depend on the font found at
// run time.
struct ElisionCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QString path;
    QString roomOf; // the room is this text's width, plus extra pixels
    int extra;
    QString startsWith;
    QString endsWith;
    int ellipses; // how many "…" the text shows
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ElisionCase& c, std::ostream* out)
{
    *out << c.name;
}

class PathElision : public testing::TestWithParam<ElisionCase> {};

TEST_P(PathElision, KeepsTheNameWholeWhileItFitsAndMarksWhatIsLeftOut)
{
    const ElisionCase& c = GetParam();
    const QFontMetrics metrics(QApplication::font());
    // Measured with the same metrics that ElidePath gets, so a text exactly as wide as the room
    // counts as fitting.
    const int room = metrics.horizontalAdvance(c.roomOf) + c.extra;
    const QString shown = platform::qt::ElidePath(c.path, metrics, room);
    SCOPED_TRACE("shown: " + shown.toStdString());
    // The result may be narrower than the room but not wider.
    EXPECT_LE(metrics.horizontalAdvance(shown), room);
    EXPECT_TRUE(shown.startsWith(c.startsWith));
    EXPECT_TRUE(shown.endsWith(c.endsWith));
    EXPECT_EQ(shown.count(kEllipsis), c.ellipses);
}

// The cases narrow the room step by step. At first the whole path fits; then the folders lose
// their middle, then shrink to "…/" before a whole name. Next the name is cut as well, which gives
// two ellipses when folders were dropped and one when the path was a name alone. In the narrowest
// room the name's end remains behind a single ellipsis.
INSTANTIATE_TEST_SUITE_P(Widths, PathElision,
    testing::Values(ElisionCase {"WholeWhereItFits", kBroken, kBroken, 0, kBroken, kBroken, 0},
        ElisionCase {"FoldersGiveUpTheirMiddle", kBroken,
            QStringLiteral("Down\u2026oken/knolls (partial download).mp3"), 0, QStringLiteral("Do"),
            QStringLiteral("n/knolls (partial download).mp3"), 1},
        ElisionCase {"AllFoldersGoneShowAsAnEllipsis", kBroken, QStringLiteral("\u2026/knolls (partial download).mp3"),
            0, QStringLiteral("\u2026/knolls (partial download).mp3"),
            QStringLiteral("\u2026/knolls (partial download).mp3"), 1},
        ElisionCase {"ThenTheNameGivesUpItsMiddle", kNorth, QStringLiteral("northerners (\u2026mple) 320.mp3"), 0,
            QStringLiteral("\u2026/nor"), QStringLiteral(") 320.mp3"), 2},
        ElisionCase {"ANameAloneGivesUpItsMiddle", kNorthAlone, QStringLiteral("northerners (\u2026mple) 320.mp3"), 0,
            QStringLiteral("northerners"), QStringLiteral(") 320.mp3"), 1},
        ElisionCase {"TheNarrowestKeepsTheNamesEnd", kBroken, QStringLiteral("\u2026load).mp3"), 0,
            QStringLiteral("\u2026"), QStringLiteral("d).mp3"), 1},
        ElisionCase {"ANameAloneKeepsItsEndToo", kNorthAlone, QStringLiteral("\u2026) 320.mp3"), 0,
            QStringLiteral("\u2026"), QStringLiteral("320.mp3"), 1}),
    [](const testing::TestParamInfo<ElisionCase>& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    // Comes before the application object, which the font metrics in the tests depend on.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
