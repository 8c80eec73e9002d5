/*
 * Exercises the crop tool from the first drag to the resized document, with a fake host and a
 * document window that keeps a real undo history. A drag leaves an adjustable overlay pending, and
 * FinishCrop, a close query or a document switch then settles it. Cropping changes the document
 * size and shifts the layer's location, and the layer keeps its full extent. The tests also cover
 * the ratio arithmetic, the byte layout of a recorded crop and the cursors over the overlay. The
 * tool reaches the host and the shell through globals, which each setup installs anew.
 */
#include "tools/CropTool.h"

#include "ToolWindowFake.h"

#include "engine/FGE_Document.h"
#include "history/EventCropToolEvent.h"
#include "history/ToolEventServices.h"
#include "history/UndoRedoManager.h"
#include "tools/CursorLib.h"

#include <gtest/gtest.h>

namespace {

struct CropSetup
{
    FakeHost Host;
    ToolDocumentWindow Window;
    TCVCropTool Tool;
    // One entry for each switch of the crop mode, in order, so a test can tell entering and
    // leaving from leaving alone.
    std::vector<bool> CropModes;
    TCVLayer* Layer = nullptr;

    CropSetup()
    {
        Host.Window = &Window;
        SetToolHost(&Host);
        ToolShellLink.SetCropMode = [this](bool on, const QStringList& kept) {
            CropModes.push_back(on);
            // The same two names are expected when the mode goes on and when it goes off.
            EXPECT_EQ(kept, (QStringList {"ToolBar", "ToolProperties"}));
        };
        Layer = Window.AddLayer(0, 0, 100, 80, pfRGBA, 0xFF112233u);
    }
    // The host is a member of this object, so the global pointer to it is cleared before it is
    // destroyed.
    ~CropSetup() { SetToolHost(nullptr); }

    // Only the move and the release carry the given shift state, since the constraint depends on
    // the keys held while dragging. The default of 8 has no effect on the rectangle.
    void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TCVShiftSet shift = 8)
    {
        TCVToolInput input = ImageInput(x0, y0);
        Tool.MouseDown(&Window, input);
        input = ImageInput(x1, y1);
        input.Shift = shift;
        Tool.MouseMove(&Window, input);
        Tool.MouseUp(&Window, input);
    }
    QSize Size() { return {Window.Doc().Width(), Window.Doc().Height()}; }
};

}  // namespace

// The rectangle is first put in order, then one side serves as the base, and each new side is the
// base times its ratio number over 100. In the rows with the larger first number the width is the
// base. In the row 100 : 200 it is the height: 30 gives 30 x 60. Bit 1 of the shift state forces a
// square even without a ratio (9 acts like 1), while 4 changes nothing. A ratio number of 0 gives
// an empty side.
TEST(CropTool, RectangleConstraint)
{
    struct Case {
        TFGERect Drag;
        TCVShiftSet Shift;
        bool Ratio;
        int32_t RatioX, RatioY;
        TFGERect Result;
    };
    for (const Case& c : {
             Case{{10, 10, 60, 30}, 0, false, 100, 100, {10, 10, 60, 30}},
             Case{{60, 30, 10, 10}, 0, false, 100, 100, {10, 10, 60, 30}},
             Case{{10, 10, 60, 30}, 1, false, 100, 100, {10, 10, 60, 60}},
             Case{{10, 10, 60, 30}, 9, false, 100, 100, {10, 10, 60, 60}},
             Case{{10, 10, 60, 30}, 4, false, 100, 100, {10, 10, 60, 30}},
             Case{{10, 10, 60, 30}, 0, true, 100, 100, {10, 10, 60, 60}},
             // 50 wide at 200 : 100 gives 100 wide and 50 high.
             Case{{0, 0, 50, 10}, 0, true, 200, 100, {0, 0, 100, 50}},
             Case{{0, 0, 10, 30}, 0, true, 100, 200, {0, 0, 30, 60}},
             Case{{20, 20, 10, 10}, 0, true, 100, 100, {10, 10, 20, 20}},
             // 3 x 1.5 = 4.5 rounds to the even 4.
             Case{{0, 0, 3, 10}, 0, true, 150, 100, {0, 0, 4, 3}},
             Case{{0, 0, 10, 10}, 0, true, 0, 100, {0, 0, 0, 10}},
         }) {
        const TFGERect r = ConstrainCropRect(c.Drag, c.Shift, c.Ratio, c.RatioX, c.RatioY);
        EXPECT_EQ(r, c.Result) << c.Drag.Left << "," << c.Drag.Top << "," << c.Drag.Right << "," << c.Drag.Bottom
                               << " ratio " << c.Ratio << " " << c.RatioX << ":" << c.RatioY << " got " << r.Left
                               << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST(CropTool, DragAdjustApplyAndUndo)
{
    CropSetup s;
    ToolDocumentWindow& w = s.Window;
    s.Drag(10, 12, 40, 32);
    ASSERT_NE(s.Tool.CropOverlay(), nullptr);
    EXPECT_EQ(s.Tool.CropOverlay()->BandRect(), (TFGERect {10, 12, 40, 32}));
    // The release ends the drag but not the crop. The host stays busy until the crop is applied or
    // cancelled.
    EXPECT_TRUE(s.Tool.CropPending());
    EXPECT_TRUE(s.Host.Busy);
    EXPECT_FALSE(s.Host.Dragging);
    EXPECT_EQ(s.CropModes, (std::vector<bool> {true}));
    // Two arrow presses move the overlay.
    for (uint16_t key : {39, 40}) {
        s.Tool.KeyDown(&w, key, 0);
        s.Tool.KeyUp(&w, key, 0);
    }
    EXPECT_EQ(s.Tool.CropOverlay()->BandRect(), (TFGERect {11, 13, 41, 33}));
    // Counted after the drag and the arrow keys, so that the one extra step below can only come
    // from the crop itself.
    const int32_t steps = w.Manager.StepCount();
    s.Tool.FinishCrop(false, &w);
    EXPECT_FALSE(s.Tool.CropPending());
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_EQ(s.CropModes, (std::vector<bool> {true, false}));
    EXPECT_EQ(s.Size(), QSize(30, 20));
    // The layer is moved by the band's corner and not cut: it still measures 100 x 80, so undo
    // only has to bring back the size and the location.
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {-11, -13, 89, 67}));
    EXPECT_EQ(w.Flags & 3, 3);
    ASSERT_EQ(w.Manager.StepCount(), steps + 1);
    EXPECT_EQ(w.Manager.GetStep(steps)->Caption, QStringLiteral("Freistellungswerkzeug"));
    EXPECT_EQ(w.Manager.GetStep(steps)->Icon, hiCrop);
    ASSERT_TRUE(w.UndoOnce());
    EXPECT_EQ(s.Size(), QSize(100, 80));
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {0, 0, 100, 80}));
}

TEST(CropTool, EscCancelsUnlessAnArrowKeyIsHeld)
{
    CropSetup s;
    ToolDocumentWindow& w = s.Window;
    s.Drag(10, 10, 50, 50);
    uint16_t right = 39, esc = 27;
    // The right arrow goes down and its own release is never sent. The first Esc is therefore
    // ignored because of the arrow, the second because of its shift state, and the third cancels,
    // so the hold has ended by then.
    s.Tool.KeyDown(&w, right, 0);
    s.Tool.KeyUp(&w, esc, 0);
    EXPECT_TRUE(s.Tool.CropPending());
    s.Tool.KeyUp(&w, esc, 1);
    EXPECT_TRUE(s.Tool.CropPending());
    s.Tool.KeyUp(&w, esc, 0);
    EXPECT_FALSE(s.Tool.CropPending());
    EXPECT_EQ(s.Tool.CropOverlay(), nullptr);
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_EQ(s.Size(), QSize(100, 80));
    EXPECT_EQ(w.Manager.StepCount(), 1);
    EXPECT_EQ(s.CropModes, (std::vector<bool> {true, false}));
}

TEST(CropTool, TinyRectangleEndsAtOnceAndOutsideRectanglesAreRefusedOrClipped)
{
    CropSetup s;
    ToolDocumentWindow& w = s.Window;
    // Only 1 pixel wide, though 30 high: one small side is enough to end the crop on release.
    s.Drag(10, 10, 11, 40);
    EXPECT_FALSE(s.Tool.CropPending());
    EXPECT_FALSE(s.Host.Busy || s.Host.Dragging);
    // The mode is switched off without ever having been switched on.
    EXPECT_EQ(s.CropModes, (std::vector<bool> {false}));

    // Entirely outside: the message, nothing cropped.
    s.Drag(120, 10, 150, 40);
    s.Tool.FinishCrop(false, &w);
    EXPECT_EQ(w.Messages.size(), 1u);
    EXPECT_EQ(s.Size(), QSize(100, 80));

    // Partly outside: clipped to the image.
    s.Drag(-20, 60, 50, 120);
    s.Tool.FinishCrop(false, &w);
    EXPECT_EQ(w.Messages.size(), 1u);
    EXPECT_EQ(s.Size(), QSize(50, 20));
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {0, -60, 100, 20}));
}

TEST(CropTool, CloseQueryAndDocumentSwitch)
{
    CropSetup s;
    ToolDocumentWindow& w = s.Window;
    // The answers are the usual dialog results: 2 cancel, 6 yes, 7 no.
    int32_t answer = 2;
    int asked = 0;
    ToolShellLink.AskYesNoCancel = [&](const QString& text) {
        ++asked;
        EXPECT_EQ(text, QStringLiteral("Möchten Sie das Bild vor dem Schließen freistellen?"));
        return answer;
    };
    bool canClose = true;
    // Without a pending crop no question is asked.
    s.Tool.CloseQuery(&w, canClose);
    EXPECT_EQ(asked, 0);
    s.Drag(0, 0, 50, 40);
    s.Tool.CloseQuery(&w, canClose);
    EXPECT_FALSE(canClose);
    EXPECT_TRUE(s.Tool.CropPending());
    answer = 7;
    // The cancelled query left this false, so it is set again before the next one.
    canClose = true;
    s.Tool.CloseQuery(&w, canClose);
    EXPECT_TRUE(canClose);
    EXPECT_FALSE(s.Tool.CropPending());
    EXPECT_EQ(s.Size(), QSize(100, 80));
    answer = 6;
    s.Drag(0, 0, 50, 40);
    s.Tool.CloseQuery(&w, canClose);
    EXPECT_EQ(s.Size(), QSize(50, 40));

    // Activating another document crops the previous one.
    s.Drag(0, 0, 20, 10);
    // The first argument is the window being left. Its pending crop is applied to the image, which
    // is 50 x 40 by now.
    s.Tool.DocumentChanged(&w, nullptr);
    EXPECT_FALSE(s.Tool.CropPending());
    EXPECT_EQ(s.Size(), QSize(20, 10));
}

TEST(CropTool, RecordedCropReplaysThroughTheCropTool)
{
    CropSetup s;
    ToolDocumentWindow& w = s.Window;
    TCVCropToolEvent event;
    // The record keeps the rectangle as given, also where it leaves the image. Clipping waits
    // until the replay.
    event.SetRect({-5, 10, 30, 200});
    const TCVEventRecord record = event.MakeRecord();
    ASSERT_EQ(record.Size(), 16u);
    EXPECT_EQ(record.Kind, 58);
    // Four signed 32-bit numbers, low byte first: -5 is fbffffff and 200 is c8000000.
    EXPECT_EQ(record.Data.toHex(), QByteArray("fbffffff0a0000001e000000c8000000"));
    TCVCropToolEvent read;
    read.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), record.Size());
    EXPECT_EQ(read.MakeRecord(), record);
    // One byte short of the 16 must throw, so that a truncated record is never half read.
    EXPECT_THROW(read.ReadData(reinterpret_cast<const uint8_t*>(record.Data.constData()), 15), std::exception);

    ToolEventServices.CropDocumentToRect = [&](const TFGERect& rect) { CropDocumentToRect(&s.Tool, &w, rect); };
    s.Host.Playback = true;
    read.Execute();
    ToolEventServices.CropDocumentToRect = nullptr;
    // The replay clips {-5, 10, 30, 200} to {0, 10, 30, 80}, which is 30 x 70.
    EXPECT_EQ(s.Size(), QSize(30, 70));
    EXPECT_EQ(s.Layer->Location(), (TFGEFloatRect {0, -10, 100, 70}));
    // Outside the image: nothing.
    CropDocumentToRect(&s.Tool, &w, {40, 0, 90, 10});
    EXPECT_EQ(s.Size(), QSize(30, 70));
}

TEST(CropTool, Cursors)
{
    EXPECT_EQ(CropOverlayCursor(TFGERubberbandOverlay::hcLeft), crSizeWE);
    EXPECT_EQ(CropOverlayCursor(TFGERubberbandOverlay::hcBottom), crSizeNS);
    EXPECT_EQ(CropOverlayCursor(TFGERubberbandOverlay::hcBottomRight), crSizeNWSE);
    EXPECT_EQ(CropOverlayCursor(TFGERubberbandOverlay::hcBottomLeft), crSizeNESW);
    EXPECT_EQ(CropOverlayCursor(TFGERubberbandOverlay::hcInside), 9998);
    TCVCropTool tool;
    EXPECT_EQ(tool.GetCursor(), crCropTool);
}
