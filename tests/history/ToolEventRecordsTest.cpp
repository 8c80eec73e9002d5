/*
 * Checks the records that store tool options for replay: their exact bytes, their reading back,
 * and what a replay passes on. A record is filled by hand or by a capture call, written to bytes,
 * read into a fresh object, and executed, which calls a hook in ToolEventServices or
 * EventServices. Most range checks act on what the hook receives, while the record keeps its
 * recorded value. Both hook tables are global, so the tests that set hooks reset the tables at
 * their end, since the hooks refer to test locals. Text records have their own tests because their
 * size depends on the number of lines.
 */
#include "EventTestSupport.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Document.h"
#include "history/EventBucketFillToolEvent.h"
#include "history/EventCropToolEvent.h"
#include "history/EventDataAccess.h"
#include "history/EventGradientToolEvent.h"
#include "history/EventGradientToolExEvent.h"
#include "history/EventLassoSelectionToolEvent.h"
#include "history/EventMagicWandSelectionToolEvent.h"
#include "history/EventMoveToolEvent.h"
#include "history/EventShapeSelectionToolEvent.h"
#include "history/EventShapeToolEvent.h"
#include "history/EventTextToolEvent.h"
#include "history/EventTransformToolEvent.h"
#include "history/ToolEventServices.h"

#include <functional>

using namespace event_test;

namespace {

// One row of the byte table. `Make` gives a filled record, `Fresh` an untouched one of the same
// class to read into, and `Expected` fixes the stored layout, so a reordered or resized field
// fails here.
struct RecordCase {
    const char* Name;
    std::function<std::unique_ptr<TCVGenericEventObject>()> Make;
    std::function<std::unique_ptr<TCVGenericEventObject>()> Fresh;
    int32_t Kind;
    std::vector<uint8_t> Expected;
};

// Returns the base pointer, so that a plain function for each class fits the `Fresh` member of a
// case.
template <class T>
std::unique_ptr<TCVGenericEventObject> Fresh()
{
    return std::make_unique<T>();
}

std::vector<RecordCase> Cases()
{
    std::vector<RecordCase> cases;
    // Distinct values show the order of the fields. Numbers of 32 bits are stored low byte first:
    // 300 is 0x12C and becomes 2C 01 00 00, and -2 becomes FE FF FF FF.
    cases.push_back({"shape selection",
                     [] {
                         auto e = std::make_unique<TCVShapeSelectionToolEvent>();
                         e->Ratio = 1;
                         e->RatioX = 300;
                         e->RatioY = -2;
                         e->Shape = 1;
                         e->Mode = 3;
                         e->Feather = 9;
                         e->AntiAlias = 1;
                         return e;
                     },
                     Fresh<TCVShapeSelectionToolEvent>, 50,
                     {1, 0x2C, 1, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 3, 9, 1}});
    // The boolean option takes a single byte, 1 for true.
    cases.push_back({"move", [] {
                         auto e = std::make_unique<TCVMoveToolEvent>();
                         e->CaptureToolOptions(true);
                         return e;
                     },
                     Fresh<TCVMoveToolEvent>, 51, {1}});
    cases.push_back({"gradient (old)", [] {
                         auto e = std::make_unique<TCVGradientToolEvent>();
                         e->Opacity = 128;
                         e->Reverse = 1;
                         return e;
                     },
                     Fresh<TCVGradientToolEvent>, 52, {128, 1}});
    // Nothing is set here, so the bytes fix the defaults of a new record.
    cases.push_back({"shape", [] { return std::make_unique<TCVShapeToolEvent>(); }, Fresh<TCVShapeToolEvent>, 53,
                     {0, 10, 1, 1, 1, 3, 255}});
    // AntiAlias is not set, and the last byte shows its default of 0.
    cases.push_back({"lasso", [] {
                         auto e = std::make_unique<TCVLassoSelectionToolEvent>();
                         e->Style = 1;
                         e->Mode = 2;
                         e->Feather = 4;
                         return e;
                     },
                     Fresh<TCVLassoSelectionToolEvent>, 55, {1, 2, 4, 0}});
    // The fields set here are mixed with two left at their defaults, 255 and 1, so the row checks
    // both. The three colour bytes keep the order of the initialiser.
    cases.push_back({"bucket fill", [] {
                         auto e = std::make_unique<TCVBucketFillToolEvent>();
                         e->Fill = 2;
                         e->Tolerance = 33;
                         e->Color = {0x11, 0x22, 0x33};
                         return e;
                     },
                     Fresh<TCVBucketFillToolEvent>, 56, {2, 255, 33, 1, 0x11, 0x22, 0x33}});
    cases.push_back({"magic wand", [] { return std::make_unique<TCVMagicWandSelectionToolEvent>(); },
                     Fresh<TCVMagicWandSelectionToolEvent>, 57, {0, 0, 0, 1, 0}});
    // Four 32-bit numbers make 16 bytes; 400 is 0x190 and is stored as 90 01 00 00.
    cases.push_back({"crop", [] {
                         auto e = std::make_unique<TCVCropToolEvent>();
                         e->SetRect({1, 2, 300, 400});
                         return e;
                     },
                     Fresh<TCVCropToolEvent>, 58, {1, 0, 0, 0, 2, 0, 0, 0, 0x2C, 1, 0, 0, 0x90, 1, 0, 0}});
    // The default is not all zero: 00 00 80 3F is the 32-bit float 1.0, low byte first, and it
    // comes twice at the start.
    cases.push_back({"transform", [] { return std::make_unique<TCVTransformToolEvent>(); },
                     Fresh<TCVTransformToolEvent>, 59,
                     {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                      0, 0, 0, 0, 0, 0, 0, 0}});
    // Opacity and the reverse flag come first, as in the old gradient record, followed by the two
    // colours of three bytes each.
    cases.push_back({"gradient", [] {
                         auto e = std::make_unique<TCVGradientToolExEvent>();
                         e->CaptureToolOptions(77, true, {1, 2, 3}, {4, 5, 6});
                         return e;
                     },
                     Fresh<TCVGradientToolExEvent>, 60, {77, 1, 1, 2, 3, 4, 5, 6}});
    return cases;
}

}  // namespace

TEST(ToolEventRecords, EveryClassRoundTripsByteForByte)
{
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        const auto written = c.Make();
        EXPECT_EQ(written->Kind(), c.Kind);
        const std::vector<uint8_t> bytes = Bytes(*written);
        EXPECT_EQ(bytes, c.Expected);
        // The announced size must match what is written. This is fatal for the case because the
        // steps below cut and read by that length.
        ASSERT_EQ(written->DataSize(), bytes.size());
        const auto back = c.Fresh();
        Read(*back, bytes);
        // Writing the object again compares every stored field at once, without naming the fields
        // of each class.
        EXPECT_EQ(Bytes(*back), bytes);
        const auto untouched = c.Fresh();
        const std::vector<uint8_t> before = Bytes(*untouched);
        // One byte short must throw, and it must do so before a field is assigned: the object
        // still writes the same bytes as before the failed read.
        EXPECT_THROW(untouched->ReadData(bytes.data(), uint32_t(bytes.size() - 1)), ECVEventStreamError);
        EXPECT_EQ(Bytes(*untouched), before);
    }
    // Every class is registered for its kind.
    TCVEventManager manager;
    // The classes must be registered before CreateAll, which makes the objects that FindByKind
    // looks up.
    manager.RegisterEventClasses();
    manager.Accessor().CreateAll();
    // Runs over the whole range, so kind 54, which has no row in the table above, is checked as
    // well.
    for (int32_t kind = 50; kind <= 60; ++kind) {
        TCVGenericEventObject* object = manager.Accessor().FindByKind(kind);
        ASSERT_NE(object, nullptr) << kind;
        EXPECT_EQ(object->Kind(), kind);
    }
}

TEST(ToolEventRecords, ReplayNormalisesTheOptions)
{
    // Recorded value -> replayed value.
    struct Case {
        // Modes keep 0 to 3 and turn the rest into 0. The lasso style and the flags count as 1
        // only when exactly 1. The bucket fill is capped at 3, and the shape keeps 0 to 5 and
        // falls back to 0. A recorded 6 therefore replays as mode 0, fill 3 and shape 0.
        uint8_t Recorded, ShapeSelectionMode, LassoStyle, BucketFill, Shape, Flag;
    };
    for (const Case& c : {Case{0, 0, 0, 0, 0, 0}, Case{1, 1, 1, 1, 1, 1}, Case{2, 2, 0, 2, 2, 0}, Case{3, 3, 0, 3, 3, 0},
                          Case{4, 0, 0, 3, 4, 0}, Case{5, 0, 0, 3, 5, 0}, Case{6, 0, 0, 3, 0, 0}, Case{7, 0, 0, 3, 0, 0},
                          Case{255, 0, 0, 3, 0, 0}}) {
        SCOPED_TRACE(int(c.Recorded));
        TCVShapeSelectionToolEvent selection;
        selection.Mode = selection.Ratio = selection.AntiAlias = c.Recorded;
        // The feather is a free number and must arrive unchanged, even 255.
        selection.Feather = c.Recorded;
        TCVLassoSelectionToolEvent lasso;
        lasso.Style = lasso.Mode = lasso.AntiAlias = c.Recorded;
        TCVBucketFillToolEvent bucket;
        bucket.Fill = bucket.Continuous = c.Recorded;
        TCVShapeToolEvent shape;
        shape.Shape = shape.Filled = shape.AntiAlias = shape.Points = c.Recorded;
        TCVMagicWandSelectionToolEvent wand;
        wand.Mode = wand.AllLayers = wand.Continuous = wand.AntiAlias = c.Recorded;
        TCVMoveToolEvent move;
        move.AutoSelect = c.Recorded;

        // Expectations inside a hook prove nothing if the hook is not called, so each call is
        // counted.
        int replays = 0;
        // The hooks are set anew in every round because they refer to the events and the expected
        // values of that round.
        ToolEventServices.ReplayShapeSelectionToolOptions = [&](const TCVShapeSelectionToolEvent& e) {
            ++replays;
            EXPECT_EQ(e.Mode, c.ShapeSelectionMode);
            EXPECT_EQ(e.Ratio, c.Flag);
            EXPECT_EQ(e.AntiAlias, c.Flag);
            EXPECT_EQ(e.Feather, c.Recorded);
        };
        ToolEventServices.ReplayLassoSelectionToolOptions = [&](const TCVLassoSelectionToolEvent& e) {
            ++replays;
            EXPECT_EQ(e.Style, c.LassoStyle);
            EXPECT_EQ(e.Mode, c.ShapeSelectionMode);
            EXPECT_EQ(e.AntiAlias, c.Flag);
        };
        ToolEventServices.ReplayBucketFillToolOptions = [&](const TCVBucketFillToolEvent& e) {
            ++replays;
            EXPECT_EQ(e.Fill, c.BucketFill);
            EXPECT_EQ(e.Continuous, c.Flag);
        };
        ToolEventServices.ReplayShapeToolOptions = [&](const TCVShapeToolEvent& e) {
            ++replays;
            EXPECT_EQ(e.Shape, c.Shape);
            EXPECT_EQ(e.Filled, c.Flag);
            EXPECT_EQ(e.AntiAlias, c.Flag);
            // The point count stays as recorded.
            EXPECT_EQ(e.Points, c.Recorded);
        };
        ToolEventServices.ReplayMagicWandSelectionToolOptions = [&](const TCVMagicWandSelectionToolEvent& e) {
            ++replays;
            EXPECT_EQ(e.Mode, c.ShapeSelectionMode);
            EXPECT_EQ(e.AllLayers, c.Flag);
            EXPECT_EQ(e.Continuous, c.Flag);
        };
        // The move tool gets a plain bool: a recorded 1 means on, and 2 or 255 mean off.
        ToolEventServices.SetMoveToolPlaybackAutoSelect = [&](bool on) {
            ++replays;
            EXPECT_EQ(on, c.Flag == 1);
        };
        // Runs the events through the base class, the way a mixed list of records would be
        // replayed.
        for (TCVGenericEventObject* e : std::initializer_list<TCVGenericEventObject*>{
                 &selection, &lasso, &bucket, &shape, &wand, &move})
            e->Execute();
        EXPECT_EQ(replays, 6);
        // The record itself keeps what was recorded: a shape 7 stays 7.
        EXPECT_EQ(shape.Shape, c.Recorded);
    }
    // Removes the hooks, whose captured locals are gone by now.
    ToolEventServices = {};
}

TEST(ToolEventRecords, CaptureStoresBooleansAndSelectionModesNormalised)
{
    TCVShapeSelectionToolEvent options;
    options.Ratio = 5;
    options.Mode = 9;
    options.AntiAlias = 2;
    options.Shape = 1;
    TCVShapeSelectionToolEvent recorded;
    // Capturing from another options object already cleans up: mode 9 and ratio 5 both become 0,
    // while shape 1 is kept.
    recorded.CaptureToolOptions(options);
    EXPECT_EQ(recorded.Mode, 0);
    EXPECT_EQ(recorded.Ratio, 0);
    EXPECT_EQ(recorded.Shape, 1);
    TCVShapeToolEvent shape;
    shape.Shape = 7;
    TCVShapeToolEvent shapeRecorded;
    shapeRecorded.CaptureToolOptions(shape);
    // Unlike the modes, a shape number out of range is stored as given and is corrected on replay.
    EXPECT_EQ(shapeRecorded.Shape, 7);
}

TEST(ToolEventRecords, OldGradientRecordLeavesTheColours)
{
    int colourChanges = 0;
    // The colours passed below as {1, 2, 3} and {4, 5, 6} are laid out blue, green, red, so the
    // foreground's red is 3 and the background's blue is 4.
    EventServices.SetColorsSilently = [&](const TRGBTriple& fg, const TRGBTriple& bg, bool clone) {
        ++colourChanges;
        EXPECT_EQ(fg.Red, 3);
        EXPECT_EQ(bg.Blue, 4);
        EXPECT_TRUE(clone);
    };
    // Reports the clone state as true without touching the colours. The replay has to pass that
    // state on to SetColorsSilently, which checks it.
    EventServices.GetColors = [](TRGBTriple&, TRGBTriple&, bool& clone) { clone = true; };
    int options = 0;
    ToolEventServices.ReplayGradientToolOptions = [&](const TCVGradientToolEvent& e) {
        ++options;
        EXPECT_EQ(e.Reverse, 0);
    };
    ToolEventServices.ReplayGradientToolExOptions = [&](const TCVGradientToolExEvent& e) {
        ++options;
        EXPECT_EQ(e.Opacity, 9);
        EXPECT_EQ(e.Reverse, 1);
    };
    TCVGradientToolEvent old;
    // A reverse value of 2 is not exactly 1 and reaches the hook as 0.
    old.Reverse = 2;
    old.Execute();
    // The old record holds no colours, so its replay must leave the current ones alone.
    EXPECT_EQ(colourChanges, 0);
    TCVGradientToolExEvent current;
    current.CaptureToolOptions(9, true, {1, 2, 3}, {4, 5, 6});
    current.Execute();
    EXPECT_EQ(colourChanges, 1);
    // One call for each of the two records.
    EXPECT_EQ(options, 2);
    EventServices = {};
    ToolEventServices = {};
}

TEST(ToolEventRecords, TextRecordSizesAndLines)
{
    TCVTextToolEvent e;
    // The fixed part alone, without lines.
    EXPECT_EQ(e.DataSize(), 530u);
    e.Mode = 1;
    e.X = -3;
    e.FontName = QStringLiteral("Sans");
    e.FontSize = 24;
    e.Red = 0xAA;
    e.Blue = 0xCC;
    e.Lines = {QStringLiteral("eins"), QString(300, QChar('x')), QString()};
    // Each line takes a fixed 510 bytes whatever its length, even the empty one: 530 + 3 * 510 =
    // 2060.
    EXPECT_EQ(e.DataSize(), 2060u);
    const std::vector<uint8_t> bytes = Bytes(e);
    ASSERT_EQ(bytes.size(), 2060u);
    EXPECT_EQ(bytes[0], 1);
    // X follows the mode byte, low byte first, so -3 begins with FD.
    EXPECT_EQ(bytes[1], 0xFD);
    // Colour in the order red, green, blue after size, style and anti-alias.
    EXPECT_EQ(bytes[525], 0xAA);
    EXPECT_EQ(bytes[527], 0xCC);
    // The line count fills the last two bytes of the fixed part, low byte first.
    EXPECT_EQ(bytes[528], 3);
    EXPECT_EQ(bytes[529], 0);
    TCVTextToolEvent back;
    Read(back, bytes);
    EXPECT_EQ(back.Lines.size(), 3);
    // The line of 300 characters was cut to 254 to fit its slot.
    EXPECT_EQ(back.Lines[1].size(), 254);
    EXPECT_EQ(back.FontName, QStringLiteral("Sans"));
    // Cutting happens once: the shortened text writes exactly the same bytes again.
    EXPECT_EQ(Bytes(back), bytes);
    // A count the block cannot hold changes nothing.
    std::vector<uint8_t> lying = bytes;
    // Four lines would need 530 + 4 * 510 = 2570 bytes, but the block has 2060.
    lying[528] = 4;
    EXPECT_THROW(Read(back, lying), ECVEventStreamError);
    EXPECT_EQ(back.Lines.size(), 3);
    // The largest bit pattern of the count must be refused as well, without changing the object.
    lying[528] = 0xFF;
    lying[529] = 0xFF;
    EXPECT_THROW(Read(back, lying), ECVEventStreamError);
    EXPECT_EQ(Bytes(back), bytes);

    // Replay by mode.
    int clicks = 0, formats = 0;
    ToolEventServices.ReplayTextClick = [&](const TCVTextToolEvent&) { ++clicks; };
    ToolEventServices.ReplayTextFormat = [&](const TCVTextToolEvent&) { ++formats; };
    // Three replays lead to one click and one format call, so the hooks are chosen by mode and not
    // both called each time.
    for (uint8_t mode : {0, 1, 2})
        back.Mode = mode, back.Execute();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(formats, 1);
    ToolEventServices = {};
}

TEST(ToolEventRecords, TextAndTransformGoIntoTheLayer)
{
    TFGEDocument doc(50, 50, 72);
    // The cast holds because the layer is made by TCVTextLayer's own factory.
    TCVTextLayer* text = static_cast<TCVTextLayer*>(doc.Layers()->Add(&TCVTextLayer::Create));
    TCVTextToolEvent e;
    e.FontName = QStringLiteral("No Such Font 12345");
    e.FontSize = 30;
    e.FontStyle = 2;
    e.AntiAlias = 2;
    e.Red = 1;
    e.Green = 2;
    e.Blue = 3;
    e.Lines = {QStringLiteral("a"), QStringLiteral("b")};
    ApplyTextToolEvent(e, text);
    // A font that is not installed is replaced by Tahoma.
    EXPECT_EQ(text->FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(text->FontSize(), 30);
    EXPECT_EQ(text->FontStyle(), 2);
    // An anti-alias value of 2 is not 1 and counts as off.
    EXPECT_EQ(text->AntiAliased(), 0);
    // The layer's colour is given blue first, so red 1, green 2, blue 3 reads {3, 2, 1}.
    EXPECT_EQ(text->TextColor(), (TCVTextColor {3, 2, 1}));
    EXPECT_EQ(text->Lines(), (QStringList {"a", "b"}));
    e.FontStyle = 7;
    ApplyTextToolEvent(e, text);
    // A style of 7 is ignored, and the layer keeps the 2 from the first call.
    EXPECT_EQ(text->FontStyle(), 2);

    text->SetLocation({2.5f, 3.6f, 20, 20});
    TCVTextToolEvent captured;
    captured.CaptureTextLayer(true, text);
    EXPECT_EQ(captured.Mode, 0);
    // The float position is rounded to whole pixels, not cut off: 3.6 becomes 4. The half goes to
    // the even neighbour, so 2.5 becomes 2.
    EXPECT_EQ(captured.X, 2);
    EXPECT_EQ(captured.Y, 4);
    EXPECT_EQ(captured.Lines, text->Lines());
    EXPECT_EQ(captured.Red, 1);

    TCVTransformToolEvent t;
    t.ScaleX = 2;
    t.Rotation = 30;
    t.SkewY = 0.5f;
    t.TranslationX = 7;
    t.PivotY = 9;
    ApplyTransformToolEvent(t, text);
    TCVTransformToolEvent back;
    back.CaptureLayer(text);
    // Comparing bytes also covers the fields not set above, which must come back from the layer
    // with their defaults.
    EXPECT_EQ(Bytes(back), Bytes(t));
}
