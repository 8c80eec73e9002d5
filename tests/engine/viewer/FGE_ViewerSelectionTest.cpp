#include "engine/viewer/FGE_ViewerSelection.h"

#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Document.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "engine/viewer/FGE_RubberbandOverlay.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstring>
#include <memory>

namespace {

// A 200 x 150 document shown at twice its size in a 300 x 250 view (not
// centred, so the image starts at the view's corner).
struct View {
    TFGEDocument doc{200, 150, 72};
    TFGERotableImageViewer view;
    View()
    {
        auto* layer = doc.Layers()->Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(200, 150, pfRGBA);
        layer->Bitmap()->FillRGBA(0xFF808080u);
        layer->SetLocation({0, 0, 200, 150});
        view.SetBarSize(-1);
        view.resize(300, 250);
        view.show();
        view.SetDocument(&doc);
        view.SetCentered(false);
        view.SetScale(2.0f);
    }
};

TEST(ViewerSelectionTest, AntsShowOverTheViewAtItsScale)
{
    View v;
    // The view owns its selection, which knows the view from the start.
    ASSERT_NE(v.view.Selection(), nullptr);
    TFGESelection& selection = *v.view.Selection();
    auto mask = std::make_unique<TFGEBitmap>();
    mask->SetSize(10, 10, pfGray);
    mask->FillGray(255);
    selection.Combine(mask.get(), {20, 30, 30, 40}, mcReplace);
    selection.AntsTimerTick();

    const QImage shot = v.view.grab().toImage();
    const int ox = int(v.view.OffsetX()), oy = int(v.view.OffsetY());
    // The mask's corner lands at (40, 60) of the image at scale 2.
    EXPECT_EQ(shot.pixel(ox + 40, oy + 60), AntsColor(ox + 40, oy + 60, ox + 40, oy + 60, 1));
    EXPECT_EQ(shot.pixel(ox + 40, oy + 70), AntsColor(ox + 40, oy + 70, ox + 40, oy + 60, 1));
    EXPECT_EQ(shot.pixel(ox + 50, oy + 70), qRgb(128, 128, 128));

    // Zooming tells the selection: the ants follow the new scale.
    v.view.SetScale(1.0f);
    selection.AntsTimerTick();
    const QImage zoomed = v.view.grab().toImage();
    const int zx = int(v.view.OffsetX()), zy = int(v.view.OffsetY());
    EXPECT_EQ(zoomed.pixel(zx + 20, zy + 35), AntsColor(zx + 20, zy + 35, zx + 20, zy + 30, 2));
}

TEST(ViewerSelectionTest, RubberbandFollowsTheViewMapping)
{
    View v;
    auto* band = TFGERubberbandOverlay::CreateWithRect(v.view.Overlays(), {10, 10, 50, 40});
    const TFGERect V = band->GetViewRect();
    const int ox = int(v.view.ImageMapping().OffsetX), oy = int(v.view.ImageMapping().OffsetY);
    EXPECT_EQ(V, (TFGERect{ox + 20, oy + 20, ox + 100, oy + 80}));
    // Dragging the right edge 20 view pixels moves it 10 image pixels.
    band->MouseDown(mbLeft, 0, V.Right - 1, (V.Top + V.Bottom) / 2);
    EXPECT_EQ(band->ActiveHandle(), TFGERubberbandOverlay::hcRight);
    band->MouseMove(0, V.Right + 19, (V.Top + V.Bottom) / 2);
    band->MouseUp(mbLeft, 0, V.Right + 19, (V.Top + V.Bottom) / 2);
    EXPECT_EQ(band->BandRect(), (TFGERect{10, 10, 59, 40}));
}

}  // namespace
