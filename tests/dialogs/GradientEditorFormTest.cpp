#include "dialogs/GradientEditorFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "presets/PresetTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

const TCVGradientColor Red = MakeGradientColor(1, 0, 0, 1);
const TCVGradientColor Blue = MakeGradientColor(0, 0, 1, 1);
const TCVGradientColor Green = MakeGradientColor(0, 1, 0, 1);

class GradientEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedSource = GradientColorSourceHook;
        // Foreground red, background blue (red in bits 16 to 23).
        GradientColorSourceHook = [](uint32_t& foreground, uint32_t& background) {
            foreground = 0xFF0000;
            background = 0x0000FF;
        };
        Form = std::make_unique<TGradientEditorForm>();
    }
    void TearDown() override { GradientColorSourceHook = m_SavedSource; }

    // A segmented gradient of the segments (start, middle, end) with the
    // colours red, green, blue... in turn.
    void LoadSegments(const std::vector<std::array<float, 3>>& segments)
    {
        TCVGradientItem item;
        item.Name = QStringLiteral("Test");
        TCVGradientLibrary::InitSegments(item, gkSegments);
        const TCVGradientColor colours[] = {Red, Green, Blue, Red};
        for (size_t i = 0; i < segments.size(); ++i)
            TCVGradientLibrary::AddSegment(item, colours[i % 4], segments[i][0], segments[i][1], segments[i][2],
                                           colours[(i + 1) % 4], gbLinear);
        Form->LoadGradient(item);
    }
    TCVGradientSegment* Seg(int32_t index)
    {
        TCVGradientSegment* s = Form->Gradient().FirstSegment;
        for (int32_t i = 0; i < index && s != nullptr; ++i)
            s = s->Next;
        return s;
    }
    // A click into the centre of a marker.
    void ClickMarker(int32_t index)
    {
        const QRect r = Form->MarkerRect(index);
        Form->PreviewImageMouseDown(r.center().x(), r.center().y());
        Form->PreviewImageMouseUp();
    }

    std::unique_ptr<TGradientEditorForm> Form;

private:
    std::function<void(uint32_t&, uint32_t&)> m_SavedSource;
};

TEST_F(GradientEditor, PlainGradientOpensAsTwoStopsAndOneMidpoint)
{
    for (uint8_t kind : {uint8_t(gkForegroundToBackground), uint8_t(gkSegments)}) {
        // Kind 0, and a segmented gradient without segments, read as
        // foreground to background.
        TCVGradientItem item;
        TCVGradientLibrary::InitSegments(item, kind);
        Form->LoadGradient(item);
        SCOPED_TRACE(kind);
        ASSERT_EQ(Form->MarkerCount(), 3);
        EXPECT_EQ(Form->Gradient().Kind, gkSegments);
        EXPECT_EQ(Seg(0)->LeftColor, Red);
        EXPECT_EQ(Seg(0)->RightColor, Blue);
        EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.5f);
        // Marker 0 is selected: position 0, fixed, not deletable.
        EXPECT_EQ(Form->SelectedMarker(), 0);
        EXPECT_EQ(Form->PositionEdit->Value(), 0);
        EXPECT_FALSE(Form->PositionEdit->isEnabled());
        EXPECT_FALSE(Form->DeleteBtn->isEnabled());
        EXPECT_EQ(Form->PanelColor(), QColor(255, 0, 0));
        // The end stop shows 100 and is fixed as well; the midpoint shows 50.
        Form->SelectMarker(2);
        EXPECT_EQ(Form->PositionEdit->Value(), 100);
        EXPECT_FALSE(Form->PositionEdit->isEnabled());
        EXPECT_FALSE(Form->DeleteBtn->isEnabled());
        Form->SelectMarker(1);
        EXPECT_EQ(Form->PositionEdit->Value(), 50);
        EXPECT_TRUE(Form->PositionEdit->isEnabled());
        EXPECT_FALSE(Form->OpacityEdit->isEnabled());
    }
}

TEST_F(GradientEditor, MarkersLieWhereTheStopsAre)
{
    LoadSegments({{0.0f, 0.25f, 0.5f}, {0.5f, 0.75f, 1.0f}});
    ASSERT_EQ(Form->MarkerCount(), 5);
    // Stops: squares at t + 3 .. t + 12 in rows 39 .. 47; midpoints: circles
    // at m + 4 .. m + 10 in rows 36 .. 41, t and m = round(position x 269).
    EXPECT_EQ(Form->MarkerRect(0), QRect(QPoint(3, 39), QPoint(11, 47)));
    EXPECT_EQ(Form->MarkerRect(1), QRect(QPoint(67 + 4, 36), QPoint(67 + 9, 41)));
    EXPECT_EQ(Form->MarkerRect(2), QRect(QPoint(134 + 3, 39), QPoint(134 + 11, 47)));
    EXPECT_EQ(Form->MarkerRect(4), QRect(QPoint(269 + 3, 39), QPoint(269 + 11, 47)));
    // The selected stop is outlined in red.
    ClickMarker(2);
    EXPECT_EQ(Form->SelectedMarker(), 2);
    EXPECT_EQ(Form->StripBitmap().pixelColor(134 + 7, 47), QColor(255, 0, 0));
    EXPECT_EQ(Form->StripBitmap().pixelColor(7, 47), QColor(0, 0, 0));
}

TEST_F(GradientEditor, ClickInTheMarkerRowSplitsTheSegmentAtItsMidpoint)
{
    TCVGradientItem item;
    TCVGradientLibrary::InitSegments(item, gkForegroundToBackground);
    Form->LoadGradient(item);
    // x = 100 is not the midpoint: the stop still comes at the old midpoint.
    Form->PreviewImageMouseDown(100, 50);
    Form->PreviewImageMouseUp();
    ASSERT_EQ(Form->MarkerCount(), 5);
    EXPECT_FLOAT_EQ(Seg(0)->End, 0.5f);
    EXPECT_FLOAT_EQ(Seg(1)->Start, 0.5f);
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.25f);
    EXPECT_FLOAT_EQ(Seg(1)->Middle, 0.75f);
    EXPECT_EQ(Seg(0)->RightColor, MakeGradientColor(0.5f, 0.5f, 0.5f, 1.0f));
    EXPECT_EQ(Seg(1)->LeftColor, MakeGradientColor(0.5f, 0.5f, 0.5f, 1.0f));
    // The previously selected marker index is selected again.
    EXPECT_EQ(Form->SelectedMarker(), 0);
    // Outside the marker row nothing is added.
    Form->PreviewImageMouseDown(100, 20);
    Form->PreviewImageMouseDown(100, 53);
    EXPECT_EQ(Form->MarkerCount(), 5);
}

TEST_F(GradientEditor, DeleteRules)
{
    struct TCase
    {
        int32_t Marker;
        int32_t SegmentsAfter;
    };
    // Three segments: stops 0, 2, 4, 6; only the inner stops go.
    for (const TCase c : {TCase {0, 3}, TCase {6, 3}, TCase {3, 3}, TCase {2, 2}, TCase {4, 2}}) {
        SCOPED_TRACE(c.Marker);
        LoadSegments({{0.0f, 0.1f, 0.2f}, {0.2f, 0.4f, 0.6f}, {0.6f, 0.7f, 1.0f}});
        Form->SelectMarker(c.Marker);
        Form->DeleteBtnClick();
        EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(Form->Gradient()), c.SegmentsAfter);
        EXPECT_EQ(Form->MarkerCount(), 2 * c.SegmentsAfter + 1);
    }
    // An inner stop: the previous segment reaches the next one's start and
    // takes its left colour; its midpoint stays.
    LoadSegments({{0.0f, 0.1f, 0.2f}, {0.2f, 0.4f, 0.6f}, {0.6f, 0.7f, 1.0f}});
    Form->SelectMarker(2);
    Form->DeleteBtnClick();
    EXPECT_FLOAT_EQ(Seg(0)->End, 0.6f);
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.1f);
    EXPECT_EQ(Seg(0)->RightColor, Blue);
    EXPECT_EQ(Seg(1)->Previous, Seg(0));
    // The last segment's stop: the previous segment takes its end and right
    // colour, and its midpoint moves to the middle.
    LoadSegments({{0.0f, 0.1f, 0.2f}, {0.2f, 0.4f, 0.6f}, {0.6f, 0.7f, 1.0f}});
    Form->SelectMarker(4);
    Form->DeleteSelectedStop();
    EXPECT_FLOAT_EQ(Seg(1)->End, 1.0f);
    EXPECT_FLOAT_EQ(Seg(1)->Middle, 0.6f);
    EXPECT_EQ(Seg(1)->RightColor, Red);
    EXPECT_EQ(Seg(1)->Next, nullptr);
}

TEST_F(GradientEditor, MovingAStopKeepsTheMidpointsInTheirPlaces)
{
    LoadSegments({{0.0f, 0.25f, 0.5f}, {0.5f, 0.75f, 1.0f}});
    ClickMarker(2);
    // Limits: the previous midpoint .. the own midpoint.
    EXPECT_EQ(Form->PositionEdit->MinValue(), 25);
    EXPECT_EQ(Form->PositionEdit->MaxValue(), 75);
    Form->PositionEdit->SetValue(40);
    EXPECT_FLOAT_EQ(Seg(0)->End, 0.4f);
    EXPECT_FLOAT_EQ(Seg(1)->Start, 0.4f);
    // Both midpoints keep their halves.
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.2f);
    EXPECT_FLOAT_EQ(Seg(1)->Middle, 0.7f);
    // A stop may not reach a midpoint: previous midpoint + 1 .. own midpoint - 1.
    EXPECT_EQ(Form->PositionEdit->MinValue(), 21);
    EXPECT_EQ(Form->PositionEdit->MaxValue(), 69);
    // Dragging the stop to the far left stops at the previous midpoint as it
    // was when the stop was picked.
    const QRect r = Form->MarkerRect(2);
    Form->PreviewImageMouseDown(r.center().x(), r.center().y());
    Form->PreviewImageMouseMove(0, r.center().y());
    Form->PreviewImageMouseUp();
    EXPECT_FLOAT_EQ(Seg(1)->Start, 0.2f);
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.1f);
    // The previous segment's right colour follows the stop's colour.
    EXPECT_EQ(Seg(0)->RightColor, Green);
}

TEST_F(GradientEditor, MidpointEdits)
{
    LoadSegments({{0.0f, 0.5f, 1.0f}});
    Form->SelectMarker(1);
    EXPECT_EQ(Form->PositionEdit->MinValue(), 0);
    EXPECT_EQ(Form->PositionEdit->MaxValue(), 100);
    Form->PositionEdit->SetValue(30);
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.3f);
    // A midpoint of 0 is kept just after the start.
    Form->PositionEdit->SetValue(0);
    EXPECT_FLOAT_EQ(Seg(0)->Middle, 0.001f);
}

TEST_F(GradientEditor, StopAtAMidpointThatSitsOnItsStartStaysInsideItsSegment)
{
    // A segment whose midpoint lies on its start: moving its stop keeps the
    // midpoint inside the segment (not a thousand segment lengths beyond).
    LoadSegments({{0.0f, 0.25f, 0.5f}, {0.5f, 0.5f, 1.0f}});
    Form->SelectMarker(2);
    Form->PositionEdit->SetMinValue(0);
    Form->PositionEdit->SetMaxValue(100);
    Form->PositionEdit->SetValue(40);
    EXPECT_GE(Seg(1)->Middle, Seg(1)->Start);
    EXPECT_LE(Seg(1)->Middle, Seg(1)->End);
}

TEST_F(GradientEditor, ColourAndOpacityOfTheEndStop)
{
    LoadSegments({{0.0f, 0.5f, 1.0f}});
    GradientEditorServices.SelectColor = [](const QString& caption, QColor& colour) {
        EXPECT_EQ(caption, QStringLiteral("Farbe wählen:"));
        colour = QColor(0, 255, 0);
        return true;
    };
    Form->SelectMarker(2);
    Form->OpacityEdit->SetValue(40);
    Form->SegmentColorPanelClick();
    GradientEditorServices = {};
    EXPECT_EQ(Seg(0)->RightColor, MakeGradientColor(0, 1, 0, 0.4f));
    EXPECT_EQ(Seg(0)->LeftColor, Red);
}

class GradientEditorLibrary : public PresetFolders
{
};

TEST_F(GradientEditorLibrary, OkPutsTheCopyInPlaceOfTheActiveGradient)
{
    TCVGradientLibrary library;
    GradientLibrary = &library;
    TCVGradientItem record;
    TCVGradientLibrary::InitSegments(record, gkSegments);
    TCVGradientLibrary::AddSegment(record, Red, 0, 0.5f, 1, Blue, gbLinear);
    ASSERT_TRUE(library.AddItem(TCVGradientLibrary::CreateItem(QStringLiteral("Mine"), &record)));
    library.Reload();
    library.SetActiveIndex(library.IndexOfName(QStringLiteral("Mine")));
    const QString file = library.GetActiveItem()->FileName;
    {
        TGradientEditorForm form;
        ASSERT_TRUE(form.LoadFromLibrary());
        form.PreviewImageMouseDown(100, 40);
        form.StoreToLibrary();
    }
    TCVGradientItem* stored = library.GetActiveItem();
    EXPECT_EQ(stored->Name, QStringLiteral("Mine"));
    EXPECT_EQ(stored->FileName, file);
    EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*stored), 2);
    // Without an active gradient there is nothing to load.
    TCVGradientLibrary empty;
    GradientLibrary = &empty;
    TGradientEditorForm form;
    EXPECT_FALSE(form.LoadFromLibrary());
    GradientLibrary = nullptr;
}

} // namespace
