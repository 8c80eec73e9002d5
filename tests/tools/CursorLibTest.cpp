/*
 * Checks the cursor registry and the wait cursor. Registration ties ids to named images, and
 * lookups by id fall back to the arrow when there is no image. The wait cursor combines a counter,
 * which can go below zero, with a single Qt override cursor, and the two may disagree. Because
 * both are global, the expected values depend on the exact order of calls.
 */
#include "ToolsTestSupport.h"

#include "tools/CursorLib.h"

#include <QGuiApplication>
#include <QPixmap>
#include <gtest/gtest.h>

#include <set>
#include <thread>

TEST(CursorLib, RegistryInstallsSixtyOneCursorsOfOurOwn)
{
    InitCursorLib();
    RegisterCursors();
    const std::vector<TCursor>& ids = RegisteredCursorIds();
    ASSERT_EQ(ids.size(), 61u);
    // The set drops duplicates. With 9938 as the lowest and 9998 as the highest id, 61 different
    // ids fill the range without a gap.
    EXPECT_EQ(std::set<TCursor>(ids.begin(), ids.end()).size(), 61u);
    EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 9938);
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), 9998);
    // The pairing follows the list, irregular as it is.
    struct Pair { size_t position; TCursor id; const char* name; };
    // Position 0 holds 9991 and position 3 holds 9994, so an id cannot be worked out from its
    // position. The names and ids must stay aligned by index.
    for (const Pair p : {Pair {0, 9991, "HANDDRAG"}, Pair {3, 9994, "NOACTION"}, Pair {8, 9989, "MOVETOOL2"},
                         Pair {29, 9965, "LASSOTOOL5"}, Pair {60, 9938, "CVCROSS"}}) {
        EXPECT_EQ(ids[p.position], p.id);
        EXPECT_STREQ(CursorResources[p.position].Name, p.name);
    }
    for (TCursor id : ids) {
        ASSERT_TRUE(CursorHasImage(id)) << id;
        const QCursor cursor = CursorById(id);
        ASSERT_FALSE(cursor.pixmap().isNull()) << id;
        EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32)) << id;
        // Every image carries its hot spot, inside the image.
        EXPECT_TRUE(QRect(0, 0, 32, 32).contains(cursor.hotSpot())) << id;
    }
    EXPECT_EQ(CursorById(9981).hotSpot(), QPoint(11, 11));
    EXPECT_EQ(CursorById(crHourGlass).shape(), Qt::WaitCursor);
    EXPECT_EQ(CursorById(crDefault).shape(), Qt::ArrowCursor);

    // A name without an image leaves the default cursor under its id.
    RegisterCursor(1234, "NOSUCHCURSOR");
    EXPECT_FALSE(CursorHasImage(1234));
    EXPECT_EQ(CursorById(1234).shape(), Qt::ArrowCursor);
    DestroyRegisteredCursors();
    EXPECT_TRUE(RegisteredCursorIds().empty());
    EXPECT_FALSE(CursorHasImage(9994));
}

// The counter here runs 1, 2, 1, 0, -1, 0, -1. Active means a count above 0, while the visible
// cursor follows just the latest call.
TEST(CursorLib, WaitCursorNestsButEveryEndRestoresTheDefault)
{
    InitCursorLib();
    BeginWaitCursor();
    BeginWaitCursor();
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    // The count is still 1, yet the default is shown again at once.
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr); // one entry, not a stack
    EXPECT_TRUE(IsWaitCursorActive());
    ResetWaitCursor();
    EXPECT_FALSE(IsWaitCursorActive());
    EXPECT_EQ(WaitCursorCount(), 0);
    EndWaitCursor();
    EXPECT_EQ(WaitCursorCount(), -1);
    BeginWaitCursor(); // back to 0: no longer active, though the hourglass shows
    EXPECT_FALSE(IsWaitCursorActive());
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    EndWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Calls from another thread change nothing.
    std::thread([] { BeginWaitCursor(); }).join();
    EXPECT_EQ(WaitCursorCount(), -1);
    EXPECT_EQ(ScreenCursor(), crDefault);
}

TEST(CursorLib, ResetWaitCursorGivesTheViewTheToolsCursorBack)
{
    InitCursorLib();
    ToolSetup s;
    FakeWindow window;
    s.Host.Window = &window;
    BeginWaitCursor();
    SetControlCursor(window.View, crHourGlass);
    ResetWaitCursor();
    // The view gets the active tool's cursor, not the default one that the screen gets.
    EXPECT_EQ(ControlCursor(window.View), 9995);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}
