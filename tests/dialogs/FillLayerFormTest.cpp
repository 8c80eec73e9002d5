/*
 * Tests filling a layer, both through the fill form alone and through the whole command with its
 * dialog, undo step and notifications. The fixture points global hooks, the colour manager and a
 * table of services at its own members, so the command works on a fake window and writes its calls
 * into Log. A test then runs the command, either driving the dialog or supplying a played event in
 * its place, and compares the pixels, the log, the step count and the change flags. TearDown has
 * to clear the globals, because they point into the fixture object.
 */
#include "dialogs/FillLayerFormUnit.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "history/FakeDocumentWindow.h"
#include "history/UndoLayerAccess.h"
#include "operations/GradientRenderLib.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "presets/ColorManager.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the whole bitmap into packed rows, so two reads can be compared byte by byte. The
// rectangle's right and bottom are inclusive, hence the width and height less one.
Bytes Read(TFGEBitmap* map)
{
    Bytes pixels(size_t(map->Width()) * map->Height() * map->BytesPerPixel());
    TileManagerReadRect(map->TileManager(), 0, 0, map->Width() - 1, map->Height() - 1, pixels.data(),
                        std::ptrdiff_t(map->Width()) * map->BytesPerPixel());
    return pixels;
}

// True when the one pixel repeats through the whole buffer. The pixel must not be empty, or the
// loop would not advance, and its size must divide the buffer's; an empty buffer gives true.
bool AllPixels(const Bytes& pixels, const Bytes& pixel)
{
    for (size_t i = 0; i < pixels.size(); i += pixel.size())
        if (!std::equal(pixel.begin(), pixel.end(), pixels.begin() + std::ptrdiff_t(i)))
            return false;
    return true;
}

// The active document window of the command: a fake window with a real
// document, one RGB layer of random pixels and a text layer above it, the
// colour manager, and the services the shell would fill, logged.
class FillCommand : public ::testing::Test {
protected:
    // The order matters: Context is made from Window, the layers are added through Context, and
    // the pixels are written before any command runs. A failed ASSERT here skips the test body,
    // but TearDown still runs.
    void SetUp() override
    {
        InitBlendRoutines();
        Context = UndoLayerContext(&Window);
        ActiveDocumentFormHook = [this] { return static_cast<TCVDocumentWindowAccess*>(&Window); };
        ActiveDocumentContextHook = [this] { return &Context; };
        ASSERT_TRUE(AddBitmapLayer(&Context, QStringLiteral("L"), 130, 70, pfRGB, 0, -1, 255, 0, bmBlend, false));
        Layer = GetLayer(&Context, 0);
        // The fixed seed gives the same pixels on each run, so a failure can be repeated. They
        // fill 70 rows of 130 * 3 = 390 bytes.
        std::mt19937 random(5);
        Before.resize(size_t(130) * 70 * 3);
        for (auto& b : Before)
            b = uint8_t(random());
        TileManagerWriteRect(Layer->Bitmap()->TileManager(), 0, 0, 129, 69, Before.data(), 130 * 3);
        ASSERT_TRUE(AddTextLayer(&Context, QStringLiteral("T"), -1, 255, 0, bmBlend, false));
        // The RGB layer has index 0 and the text layer index 1; a form opened without a played
        // event is to work on the RGB layer.
        SetActiveLayerIndex(&Context, 0);
        Window.Paper = {10, 20, 30};
        Colors = std::make_unique<TCVColorManager>();
        // Written as red, green, blue: 0x112233 has red 0x11 and is expected as the bytes 0x33,
        // 0x22, 0x11 in the colour table below.
        Colors->SetForegroundColor(TEngineColor(0x112233));
        Colors->SetBackgroundColor(TEngineColor(0x445566));
        ColorManager = Colors.get();

        // Starts from an empty table, so PlaybackActive and the other playback services are unset
        // unless a test sets them.
        FillLayerFormServices = {};
        FillLayerFormServices.RecordPresetInfoEvent = [this](uint8_t kind, const QString& name) {
            Log.push_back("preset " + std::to_string(kind) + " " + name.toStdString());
        };
        FillLayerFormServices.RecordFillEvent = [this](const TCVFillLayerEventData& event) {
            Recorded = event;
            Log.push_back("fill");
        };
        // Adds the bits to those already set and does not log, so tests read the result from
        // Window.Flags.
        FillLayerFormServices.MarkDocumentModified = [this](TCVDocumentWindowAccess* w, uint8_t bits) {
            w->SetChangeFlags(w->ChangeFlags() | bits);
        };
        FillLayerFormServices.RefreshDocumentView = [this](TCVDocumentWindowAccess*, int32_t mode) {
            Log.push_back("refresh " + std::to_string(mode));
        };
        FillLayerFormServices.UpdatePalettesForDocument = [this](TCVDocumentWindowAccess*, uint8_t f, uint8_t r) {
            Log.push_back("palettes " + std::to_string(f) + " " + std::to_string(r));
        };
    }
    void TearDown() override
    {
        ActiveDocumentFormHook = nullptr;
        ActiveDocumentContextHook = nullptr;
        FillLayerFormServices = {};
        ColorManager = nullptr;
    }

    // Runs the command, acting on its dialog when it shows.
    void RunCommand(const std::function<void(TFillLayerForm*)>& act)
    {
        // The first function acts on the dialog, the second starts the command that opens it. The
        // 0 merely gives DriveModal a result to return; where no dialog opens, the first function
        // is not called.
        DriveModal([&](QWidget* modal) { act(qobject_cast<TFillLayerForm*>(modal)); },
                   [] {
                       FillImageCommand(nullptr);
                       return 0;
                   });
    }

    bool Undo()
    {
        // The changed area is filled for the caller's repaint, which the tests do not need.
        TCVChangedArea area;
        return Window.Manager.Undo(area);
    }

    // Declared before Context, which is built on its address, and sized 130 by 70 like the layer.
    TFakeDocumentWindow Window{20, 130, 70};
    TCVDocumentContext Context;
    TCVLayer* Layer = nullptr;
    // The pixels written in SetUp, the reference for undo and for commands that must change
    // nothing.
    Bytes Before;
    std::unique_ptr<TCVColorManager> Colors;
    std::vector<std::string> Log;
    TCVFillLayerEventData Recorded;
};

TEST_F(FillCommand, OpacityPercentAndByte)
{
    TFillLayerForm form(nullptr);
    struct Case {
        int Percent;
        uint8_t Byte;
    };
    // The byte is the percentage of 255 with ties to even: 50 % is 127.5 and gives 128, 30 % is
    // 76.5 and gives 76, 1 % is 2.55 and gives 3.
    for (const Case c : {Case{50, 128}, Case{30, 76}, Case{100, 255}, Case{0, 0}, Case{1, 3}}) {
        form.OpacityEdit->SetValue(c.Percent);
        EXPECT_EQ(form.GetOpacity(), c.Byte) << c.Percent;
    }
    // The way back rounds to whole percents, so 128 (50.2 %) and 127 (49.8 %) both show as 50.
    for (const Case c : {Case{50, 128}, Case{30, 76}, Case{100, 255}, Case{0, 0}, Case{50, 127}}) {
        form.SetOpacity(c.Byte);
        EXPECT_EQ(form.OpacityEdit->GetRoundedValue(), c.Percent) << int(c.Byte);
    }
}

TEST_F(FillCommand, FillColourOfEachSource)
{
    TFillLayerForm form(nullptr);
    EXPECT_EQ(form.LayerIndex(), 0);
    struct Case {
        int32_t Source;
        Bytes Expected;  // blue, green, red
        bool Gradient;
    };
    // In order: paper, foreground, background, black, the grey 127, white and the gradient. The
    // colour of the gradient row is not compared.
    const Case cases[] = {
        {0, {10, 20, 30}, false},  {1, {0x33, 0x22, 0x11}, false}, {2, {0x66, 0x55, 0x44}, false},
        {3, {0, 0, 0}, false},     {4, {127, 127, 127}, false},    {5, {255, 255, 255}, false},
        {6, {255, 255, 255}, true},
    };
    for (const Case& c : cases) {
        form.SetFillSource(c.Source);
        EXPECT_EQ(form.GetFillSource(), c.Source);
        const TRGBTriple colour = form.GetFillColor();
        if (!c.Gradient) {
            EXPECT_EQ((Bytes{colour.Blue, colour.Green, colour.Red}), c.Expected) << c.Source;
        }
        EXPECT_EQ(form.IsGradientFill(), c.Gradient) << c.Source;
    }
    // No item chosen counts as white.
    form.ColorBox->setCurrentIndex(-1);
    const TRGBTriple white = form.GetFillColor();
    EXPECT_EQ((Bytes{white.Blue, white.Green, white.Red}), (Bytes{255, 255, 255}));
    EXPECT_FALSE(form.IsGradientFill());
}

TEST_F(FillCommand, DialogDrivenByItsControlsFillsAndUndoRestores)
{
    RunCommand([](TFillLayerForm* form) {
        ASSERT_NE(form, nullptr);
        form->ColorBox->setFocus();
        form->ColorBox->setCurrentIndex(3);  // black
        form->PreserveOpacityCheckBox->click();
        form->OpacityEdit->setFocus();
        // Selecting the old text makes the typed 50 replace it instead of joining it.
        form->OpacityEdit->selectAll();
        QTest::keyClicks(form->OpacityEdit, QStringLiteral("50"));
        // Enter in the number field closes with OK.
        QTest::keyClick(form->OpacityEdit, Qt::Key_Return);
    });
    // Black at 128 over every pixel of the RGB layer: preserve opacity
    // changes nothing on RGB.
    const Bytes after = Read(Layer->Bitmap());
    ASSERT_EQ(after.size(), Before.size());
    // Black at 128 of 255 leaves 127/255 of each byte: 200 becomes about 99.6 against 200 / 2 =
    // 100, so a difference of 1 is allowed.
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(int(after[i]), int(Before[i]) / 2, 1) << i;
    EXPECT_EQ(Recorded.FillSource, 3);
    EXPECT_EQ(Recorded.Opacity, 128);
    EXPECT_TRUE(Recorded.PreserveOpacity);
    EXPECT_EQ(Recorded.LayerIndex, 0);
    EXPECT_EQ(Recorded.ForegroundColor.Red, 0x11);
    // The event is recorded before the view and the palettes are refreshed. A plain colour logs no
    // preset entry, unlike the gradient fill further down.
    EXPECT_EQ(Log, (std::vector<std::string>{"fill", "refresh 1", "palettes 19 5"}));
    EXPECT_EQ(Window.Flags & 2, 2);
    // The history already holds one step before the fill, as the Escape test shows, so the fill is
    // the second, at index 1.
    ASSERT_EQ(Window.Manager.StepCount(), 2);
    EXPECT_EQ(Window.Manager.GetStep(1)->Caption, QStringLiteral("Bild füllen"));

    ASSERT_TRUE(Undo());
    EXPECT_EQ(Read(Layer->Bitmap()), Before);
}

TEST_F(FillCommand, EscapeCancelsWithoutAnyChange)
{
    RunCommand([](TFillLayerForm* form) {
        // A changed choice must not touch the layer until OK. The focus is on the combo box to
        // show that Escape pressed there still reaches the dialog.
        form->ColorBox->setCurrentIndex(5);
        form->ColorBox->setFocus();
        QTest::keyClick(form->ColorBox, Qt::Key_Escape);
    });
    EXPECT_EQ(Read(Layer->Bitmap()), Before);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Window.Manager.StepCount(), 1);
    EXPECT_EQ(Window.Flags, 0);
}

TEST_F(FillCommand, FillUnderASelection)
{
    // The mask is 40 wide and 30 high with its corner at 70, 20, so it covers x 70 to 109 and y 20
    // to 49; 255 selects these pixels fully.
    Window.View->Sel.SetMaskSize(40, 30, 70, 20);
    Window.View->Sel.Mask()->FillGray(255);
    RunCommand([](TFillLayerForm* form) {
        form->SetFillSource(5);
        form->OKBtn->click();
    });
    const Bytes after = Read(Layer->Bitmap());
    for (int32_t y = 0; y < 70; ++y)
        for (int32_t x = 0; x < 130; ++x) {
            const size_t at = (size_t(y) * 130 + x) * 3;
            const bool inside = x >= 70 && x < 110 && y >= 20 && y < 50;
            const Bytes pixel(after.begin() + std::ptrdiff_t(at), after.begin() + std::ptrdiff_t(at) + 3);
            // Inside the mask white replaces the pixel, outside the three original bytes must be
            // untouched.
            const Bytes expected = inside ? Bytes{255, 255, 255} : Bytes(&Before[at], &Before[at] + 3);
            ASSERT_EQ(pixel, expected) << x << "," << y;
        }
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Read(Layer->Bitmap()), Before);
}

TEST_F(FillCommand, PlaybackTakesTheEventAndThePlaybackGradient)
{
    // A flat gradient type fills with its start colour; the playback data's
    // gradient is used, the dialog never shows.
    TCVGradientRecord gradient;
    gradient.GradientType = 4;
    GradientInitSegments(gradient, gkSegments);
    GradientAddSegment(gradient, MakeGradientColor(0.0f, 1.0f, 0.0f, 1.0f), 0.0f, 0.5f, 1.0f,
                       MakeGradientColor(0.0f, 0.0f, 1.0f, 1.0f), gbLinear);
    // The event and the gradient are handed out by address, so both must live until RunCommand
    // returns.
    TCVFillLayerEventData event;
    event.LayerIndex = 0;
    event.FillSource = 6;
    event.Opacity = 255;
    FillLayerFormServices.PlaybackActive = [] { return true; };
    FillLayerFormServices.PlayedFillEvent = [&] { return &event; };
    FillLayerFormServices.PlaybackGradient = [&] { return &gradient; };
    bool shown = false;
    // Should the dialog open after all, it is noted and rejected, so the test fails on the flag
    // below instead of waiting for input.
    RunCommand([&](TFillLayerForm* form) {
        shown = true;
        form->reject();
    });
    EXPECT_FALSE(shown);
    EXPECT_TRUE(AllPixels(Read(Layer->Bitmap()), {0, 255, 0}));
    // No gradient library: the preset-info event names no gradient.
    EXPECT_EQ(Log, (std::vector<std::string>{"preset 3 ", "fill", "refresh 1", "palettes 19 5"}));
    EXPECT_EQ(Recorded.FillSource, 6);
}

TEST_F(FillCommand, TextLayerKeepsPixelsButTheStepIsRecorded)
{
    // Index 1 is the text layer. The command still records its step, event and change flag, while
    // the bitmap layer below keeps its pixels.
    TCVFillLayerEventData event;
    event.LayerIndex = 1;
    event.FillSource = 3;
    FillLayerFormServices.PlaybackActive = [] { return true; };
    FillLayerFormServices.PlayedFillEvent = [&] { return &event; };
    RunCommand([](TFillLayerForm* form) { form->reject(); });
    EXPECT_EQ(Read(Layer->Bitmap()), Before);
    EXPECT_EQ(Window.Manager.StepCount(), 2);
    EXPECT_EQ(Window.Flags & 2, 2);
    EXPECT_EQ(Recorded.LayerIndex, 1);

    // An index naming no layer at all changes and records nothing.
    event.LayerIndex = 9;
    // Drops the entries of the first run, so that an empty log speaks for the second alone; the
    // step count stays at the 2 reached before.
    Log.clear();
    RunCommand([](TFillLayerForm* form) { form->reject(); });
    EXPECT_EQ(Window.Manager.StepCount(), 2);
    EXPECT_TRUE(Log.empty());
}

}  // namespace
