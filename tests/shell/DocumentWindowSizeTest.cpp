/*
 * Checks the free client area of the main form, the sizing of a document window around its image,
 * and the copying of relief lighting between two windows. The size tests read the measurements
 * that depend on the platform (viewport, status bar, scroll-bar extent) at run time and build the
 * expected sizes from them. Palettes are replaced by hooks in ShellSeams, which shift the free
 * area or capture the lighting values passed to them.
 */
#include "ShellTestSupport.h"

#include "engine/FGE_Impasto.h"
#include "engine/viewer/FGE_ImageViewer.h"

#include <QStatusBar>
#include <QStyle>

namespace {

using DocumentWindowSizeTest = ShellFixture;

TEST_F(DocumentWindowSizeTest, TheFreeClientAreaLeavesTheDocksOut)
{
    // Read before the hook is installed, so both expectations start from the same base rectangle.
    const QSize client = m_Form->MdiArea()->viewport()->size();
    EXPECT_EQ(GetFreeClientArea(m_Form.get()), (TFGERect {0, 0, client.width(), client.height()}));
    // The hook gets the four edges by reference and moves them inwards: a client 800 wide would
    // end at 780 on the right.
    ShellSeams.Palettes.ApplyDockOffsets = [](int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
        left += 30;
        top += 10;
        right -= 20;
        bottom -= 5;
    };
    EXPECT_EQ(GetFreeClientArea(m_Form.get()), (TFGERect {30, 10, client.width() - 20, client.height() - 5}));
    EXPECT_EQ(GetFreeClientArea(nullptr), TFGERect {});
}

TEST_F(DocumentWindowSizeTest, TheWindowFitsItsImageWithinTheFreeArea)
{
    m_Form->resize(1200, 1000);
    QCoreApplication::processEvents();
    TPaintForm* window = NewDocument(320, 280);
    window->SubWindow()->move(0, 0);
    window->FGE()->SetOversize(false);
    window->FGE()->SetBarSize(15);
    const int32_t status = window->StatusBar()->height();
    // Height comes before width here, while NewDocument takes the width first.
    SizeDocumentWindow(window, 280, 320, true, 1.0f);
    EXPECT_EQ(window->size(), QSize(15 + 320, 15 + status + 280));
    EXPECT_FLOAT_EQ(window->FGE()->Scale(), 1.0f);
    // With oversize on, the system's scroll-bar size counts.
    window->FGE()->SetOversize(true);
    // This extent replaces the 15 from SetBarSize, so the expected size has to come from the
    // style.
    const int32_t system = window->FGE()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window->FGE());
    SizeDocumentWindow(window, 280, 320, true, 1.0f);
    EXPECT_EQ(window->size(), QSize(system + 320, system + status + 280));
    window->FGE()->SetOversize(false);
    // At twice the size, without shrinking.
    SizeDocumentWindow(window, 140, 160, false, 2.0f);
    // 160 x 2 = 320 and 140 x 2 = 280, the same window as in the first case.
    EXPECT_EQ(window->size(), QSize(15 + 320, 15 + status + 280));
    EXPECT_FLOAT_EQ(window->FGE()->Scale(), 1.0f) << "the scale is only an argument";

    // Far too large: zoomed out until it fits, never beyond the free area.
    const TFGERect area = GetFreeClientArea(m_Form.get());
    SizeDocumentWindow(window, 5000, 5000, true, 1.0f);
    const float zoom = window->FGE()->Scale();
    EXPECT_LT(zoom, 0.2f);
    EXPECT_LE(window->SubWindow()->frameGeometry().right(), area.Right);
    EXPECT_LE(window->SubWindow()->frameGeometry().bottom(), area.Bottom);
    // Only the image is scaled; bar and status bar are added at full size. A zoom of 0.15 would
    // show 750 pixels in a window 765 wide.
    const int32_t shown = int32_t(std::lrint(5000.0 * zoom));
    EXPECT_EQ(window->size(), QSize(15 + shown, 15 + status + shown));

    // A maximized window keeps its size.
    window->SubWindow()->showMaximized();
    const QSize maximized = window->SubWindow()->size();
    SizeDocumentWindow(window, 10, 10, false, 1.0f);
    EXPECT_EQ(window->SubWindow()->size(), maximized);
}

TEST_F(DocumentWindowSizeTest, ANewWindowTakesTheReliefLightingOfAnother)
{
    TPaintForm* source = NewDocument();
    TPaintForm* target = NewDocument();
    TFGEImpasto* from = source->FGE()->Impasto();
    ASSERT_NE(from, nullptr);
    from->SetLight(0, 0.25f);
    from->SetLight(1, -0.75f);
    from->SetCoefficient(0, 0.3f);
    from->SetCoefficient(1, 0.1f);
    from->SetCoefficient(2, 0.2f);
    from->SetCoefficient(3, 7.0f);
    // Taken before the copy, because coefficient 0 is the one value the target must keep.
    const float defaultCoefficient0 = target->FGE()->Impasto()->GetCoefficient(0);
    std::vector<float> shown;
    ShellSeams.Palettes.SetImpastoLighting = [&](float l0, float l1, float c1, float c2, float c3) {
        shown = {l0, l1, c1, c2, c3};
    };
    // The newest document is the active one, which the palette expectation below depends on.
    ASSERT_EQ(GetActiveDocumentForm(), target);
    CopyImpastoSettings(source, target);
    const TFGEImpasto* to = target->FGE()->Impasto();
    EXPECT_FLOAT_EQ(to->GetLight(0), 0.25f);
    EXPECT_FLOAT_EQ(to->GetLight(1), -0.75f);
    EXPECT_FLOAT_EQ(to->GetCoefficient(0), defaultCoefficient0);
    EXPECT_FLOAT_EQ(to->GetCoefficient(1), 0.1f);
    EXPECT_FLOAT_EQ(to->GetCoefficient(2), 0.2f);
    EXPECT_FLOAT_EQ(to->GetCoefficient(3), 7.0f);
    EXPECT_EQ(to->UpdateCount(), 0);
    EXPECT_EQ(shown, (std::vector<float> {0.25f, -0.75f, 0.1f, 0.2f, 7.0f})) << "the target is active";
    // Not active: the palette is left alone.
    shown.clear();
    CopyImpastoSettings(target, source);
    EXPECT_TRUE(shown.empty());
    // A null source must be tolerated; the call only has to return.
    CopyImpastoSettings(nullptr, target);
}

} // namespace
