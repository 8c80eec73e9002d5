/*
 * Checks the widget helpers for tab order, for placing controls beside labels and for moving,
 * saving and restoring windows across monitors. The monitor tests need two screens, so
 * RunOnTwoScreens starts this program again on an offscreen platform described by a JSON file and
 * judges the child by its exit code and output. The rest of such a test runs only in the child.
 * The placement test passes a window's geometry through TCVWidgetPlacedWindow into the preferences
 * and back into other windows.
 */
#include "foundation/ui/GUIHelpersLib.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVSecretStore.h"
#include "foundation/PreferencesManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The focusable widgets in tab order, starting at the given one (the chain is a ring).
std::string TabOrder(QWidget* first)
{
    QStringList names;
    QWidget* w = first;
    do {
        // Widgets without tab focus or without a name are passed over. That is why "group" is
        // missing from the expected order while the fields inside it appear.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty())
            names.append(w->objectName());
        // The starting widget is also the stop mark, so the loop tests its condition last;
        // otherwise it would end before collecting anything.
        w = w->nextInFocusChain();
    } while (w != first);
    return names.join(QLatin1Char(',')).toStdString();
}

// Creates a named child of fixed size, owned by its parent. The position is relative to that
// parent: "inner1" at y = 20 in a group at y = 100 lies at y = 120 in the form.
template<class T>
T* Make(QWidget* parent, const char* name, int x, int y)
{
    auto* w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, 60, 20);
    return w;
}

// Runs the test in a child process whose offscreen platform has two screens side
// by side (800 x 600 at the origin, 1024 x 768 to its right). Returns false in
// the child, which then runs the test body itself.
bool RunOnTwoScreens(const char* test)
{
    // The variable marks the child process. Without this check the child would start a child of
    // its own, and so on without end.
    if (qEnvironmentVariableIsSet("CORVENNA_TWO_SCREENS"))
        return false;
    // Lives until the function returns, so the screen description still exists while the child
    // runs.
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"windowFrameMargins": false, "screens": [
        {"name": "left", "x": 0, "y": 0, "width": 800, "height": 600},
        {"name": "right", "x": 800, "y": 0, "width": 1024, "height": 768}]})");
    // Closing writes out buffered text, so that the child finds the complete file.
    file.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVENNA_TWO_SCREENS"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    child.setProcessEnvironment(env);
    // Merges standard error into standard output, so that readAll returns both and a failure
    // message shows them.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + QString::fromLatin1(test)});
    EXPECT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter that matches no test can also end with code 0, so the output must report exactly
    // one passed test.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
    return true;
}

} // namespace

TEST(GUIHelpers, TabOrderFollowsPositionTopFirstThenLeftWithChildrenAfterTheirContainer)
{
    QWidget form;
    // Created in scrambled order on purpose.
    Make<QPushButton>(&form, "cancel", 200, 300);
    Make<QLineEdit>(&form, "nameRight", 150, 10);
    auto* group = Make<QGroupBox>(&form, "group", 10, 100);
    group->resize(300, 150);
    Make<QLineEdit>(group, "inner2", 10, 60);
    Make<QLineEdit>(group, "inner1", 10, 20);
    Make<QPushButton>(&form, "ok", 100, 300);
    auto* nameLeft = Make<QLineEdit>(&form, "nameLeft", 10, 10);
    // This field and the next share one position; the expected order shows that such a tie keeps
    // the order of creation.
    Make<QLineEdit>(&form, "sameSpotFirst", 10, 50);
    Make<QLineEdit>(&form, "sameSpotSecond", 10, 50);

    // The group at y = 100 ranks between the fields at y = 50 and the buttons at y = 300, and its
    // children take that place, sorted among themselves.
    SetTabOrderByPosition(&form);
    EXPECT_EQ(TabOrder(nameLeft), "nameLeft,nameRight,sameSpotFirst,sameSpotSecond,inner1,inner2,ok,cancel");
}

TEST(GUIHelpers, PlacingLabelsAndFields)
{
    QWidget form;
    auto* shortLabel = new QLabel(QStringLiteral("Ab"), &form);
    auto* longLabel = new QLabel(QStringLiteral("Längerer Text"), &form);
    auto* edit = new QLineEdit(&form);
    auto* second = new QLineEdit(&form);
    shortLabel->move(10, 0);
    edit->move(0, 0);
    second->move(50, 30);
    // Measured and not written as a number, because the width depends on the font in use.
    const int w = LabelTextWidth(shortLabel);

    // Both controls move by the same 10 + w + 4, the label's left edge plus its text width plus a
    // gap of 4. They start at 0 and 50 and so keep their distance of 50.
    PlaceControlsRightOfLabel({edit, second}, shortLabel);
    EXPECT_EQ(edit->x(), 10 + w + 4);
    EXPECT_EQ(second->x(), 50 + 10 + w + 4);
    AlignLabelRightTo(shortLabel, 200);
    EXPECT_EQ(shortLabel->x(), 200 - w - 4);
    AlignLabelRightTo(edit, 5); // not a label: unchanged
    EXPECT_EQ(edit->x(), 10 + w + 4);
    EXPECT_EQ(FindWidestLabel({shortLabel, longLabel}), longLabel);

    auto* combo = new QComboBox(&form);
    combo->setGeometry(20, 0, 200, 20);
    // The limit is a right edge in the parent, not a width: a box at x = 20 with a limit of 100
    // and a gap of 4 keeps 76 pixels.
    LimitComboBoxWidth(combo, 100);
    EXPECT_EQ(combo->width(), 100 - 20 - 4);
}


TEST(GUIHelpers, MonitorsOnTwoScreens)
{
    // True in the starting process, which has judged the child by then. The string serves as the
    // test filter and must match the suite and name of this test.
    if (RunOnTwoScreens("GUIHelpers.MonitorsOnTwoScreens"))
        return;
    ASSERT_EQ(GetMonitorCount(), 2);
    ASSERT_EQ(MonitorList().size(), 2);
    EXPECT_EQ(MonitorList()[0].Rect, QRect(0, 0, 800, 600));
    EXPECT_EQ(MonitorList()[1].Rect, QRect(800, 0, 1024, 768));
    // The rectangle around both screens: 800 + 1024 = 1824 wide, and as high as the taller one.
    EXPECT_EQ(GetVirtualScreenRect(), QRect(0, 0, 1824, 768));

    QWidget window;
    window.setGeometry(30, 40, 100, 80);
    EXPECT_EQ(GetMonitorIndexOfWindow(&window), 0);
    // Mostly on the right screen: that one is nearest.
    window.move(760, 40);
    // The window covers x = 760 to 860, so 40 pixels lie on the left screen and 60 on the right
    // one.
    EXPECT_EQ(GetWindowMonitorIndex(&window), 1);
    window.move(30, 40);

    MoveWindowToMonitor(&window, 2, false);  // not below the count: nothing
    MoveWindowToMonitor(&window, 0, true);   // already there: nothing
    EXPECT_EQ(window.geometry(), QRect(30, 40, 100, 80));
    MoveWindowToMonitor(&window, 1, false);  // keeps its size and its offset from the corner
    // The offset of 30 from the left screen's corner is added to the right screen's origin: 800 +
    // 30 = 830.
    EXPECT_EQ(window.geometry(), QRect(830, 40, 100, 80));
    EXPECT_EQ(GetMonitorIndexOfWindow(&window), 1);
    MoveWindowToMonitor(&window, 0, true);   // covers the whole monitor
    EXPECT_EQ(window.geometry(), QRect(0, 0, 800, 600));
}

TEST(GUIHelpers, WindowPlacementOnTwoScreens)
{
    if (RunOnTwoScreens("GUIHelpers.WindowPlacementOnTwoScreens"))
        return;
    ASSERT_EQ(GetMonitorCount(), 2);
    QTemporaryDir profile;
    InitAppEnvironment({QStringLiteral("/P")}, profile.filePath(QStringLiteral("Corvenna")));
    auto prefs = std::make_unique<TCVPreferencesManager>(std::make_unique<TCVNoSecretStore>());

    // A main window closed on the right screen opens there again, with its client size.
    QWidget main;
    main.setGeometry(900, 50, 300, 200);
    TCVWidgetPlacedWindow placedMain(&main);
    EXPECT_EQ(placedMain.MonitorCount(), 2);
    EXPECT_EQ(placedMain.MonitorIndex(), 1);
    prefs->SaveMainWindowPlacement(placedMain, QStringLiteral("MainWindow"));
    // The default of -1 differs from the expected values, so a value that was never written cannot
    // pass as a stored one.
    EXPECT_EQ(prefs->ReadInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Monitor"), -1), 1);
    EXPECT_EQ(prefs->ReadInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Left"), -1), 900);
    EXPECT_EQ(prefs->ReadInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Width"), -1), 300);

    QWidget next;
    next.setGeometry(10, 20, 50, 60);
    TCVWidgetPlacedWindow placedNext(&next);
    EXPECT_TRUE(prefs->LoadMainWindowPlacement(placedNext, QStringLiteral("MainWindow")));
    EXPECT_EQ(next.geometry(), QRect(900, 50, 300, 200));
    EXPECT_EQ(GetMonitorIndexOfWindow(&next), 1);
    EXPECT_FALSE(placedNext.IsMaximized());

    // Maximised: only the flag is written, the normal bounds stay.
    placedNext.SetMaximized();
    EXPECT_TRUE(placedNext.IsMaximized());
    prefs->SaveMainWindowPlacement(placedNext, QStringLiteral("MainWindow"));
    EXPECT_EQ(prefs->ReadInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Left"), -1), 900);
    QWidget third;
    TCVWidgetPlacedWindow placedThird(&third);
    prefs->LoadMainWindowPlacement(placedThird, QStringLiteral("MainWindow"));
    EXPECT_TRUE(third.windowState() & Qt::WindowMaximized);

    // A monitor index beyond the list leaves the window where it is.
    prefs->WriteInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Monitor"), 5);
    // The save above was made with a maximised window; the flag is cleared so that the next load
    // applies the normal position.
    prefs->WriteBool(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Maximized"), false);
    prefs->WriteInteger(QStringLiteral("Dialogs\\MainWindow"), QStringLiteral("Left"), 30);
    QWidget fourth;
    fourth.setGeometry(850, 10, 40, 40);
    TCVWidgetPlacedWindow placedFourth(&fourth);
    prefs->LoadMainWindowPlacement(placedFourth, QStringLiteral("MainWindow"));
    // Left is the 30 written just now, and Top is still the 50 from the first save. Monitor 5 does
    // not exist among the two, so it adds no offset.
    EXPECT_EQ(fourth.pos(), QPoint(30, 50));

    // Only a monitor stored: the window keeps its offset from the monitor's corner.
    prefs->WriteInteger(QStringLiteral("Dialogs\\Moved"), QStringLiteral("Monitor"), 1);
    QWidget moved;
    moved.setGeometry(30, 40, 100, 80);
    TCVWidgetPlacedWindow placedMoved(&moved);
    EXPECT_TRUE(prefs->LoadMainWindowPlacement(placedMoved, QStringLiteral("Moved")));
    EXPECT_EQ(moved.geometry(), QRect(830, 40, 100, 80));

    // Dialog position and bounds.
    QWidget dialog;
    dialog.setGeometry(120, 130, 140, 150);
    TCVWidgetPlacedWindow placedDialog(&dialog);
    prefs->SaveFormBounds(placedDialog, QStringLiteral("Resize"));
    prefs->SaveFormPosition(placedDialog, QStringLiteral("Fixed"));
    QWidget again;
    again.setGeometry(1, 2, 3, 4);
    TCVWidgetPlacedWindow placedAgain(&again);
    prefs->LoadFormBounds(placedAgain, QStringLiteral("Resize"));
    EXPECT_EQ(again.geometry(), QRect(120, 130, 140, 150));
    // Put back to other values, so that the result of the bounds load cannot satisfy the next
    // check.
    again.setGeometry(1, 2, 3, 4);
    prefs->LoadFormPosition(placedAgain, QStringLiteral("Fixed"));
    // Only the position was stored under "Fixed", so the size stays 3 x 4.
    EXPECT_EQ(again.geometry(), QRect(120, 130, 3, 4));
    // Ends the manager while the temporary profile folder still exists.
    prefs.reset();
}
