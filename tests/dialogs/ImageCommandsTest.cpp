/*
 * Runs the orientation, canvas size, image size and duplicate commands on a fake document window
 * and checks the document, the undo steps and the recorded events. The fixture points the active
 * document hooks at its own window and fills ImageCommandServices with lambdas that write to Log,
 * so a command finds its document and reports its work through globals that SetUp installs and
 * TearDown clears. Tests compare State() snapshots around a command, its undo and its redo. Where
 * a command opens a dialog, DriveModal receives one function that operates the dialog and one that
 * starts the command.
 */
#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/DuplicateImageFormUnit.h"
#include "dialogs/FreeRotateImageFormUnit.h"
#include "dialogs/ImageCommandServices.h"
#include "dialogs/ImageSizeFormUnit.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_TileTypes.h"
#include "history/FakeDocumentWindow.h"
#include "history/UndoLayerAccess.h"
#include "operations/PaintFormHelper.h"
#include "paintcore/PaintCore_LowLevel.h"
#include "support/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include "support/BitmapPixels.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <functional>

#include <random>
#include <vector>

namespace {

// Everything an undo must give back: the document's size and every layer's
// kind, location and pixels.
struct TState {
    int32_t Width = 0, Height = 0, Resolution = 0;
    std::vector<uint8_t> Kinds;
    std::vector<TFGEFloatRect> Locations;
    std::vector<Bytes> Pixels;
    std::vector<Bytes> Relief;
    // Compares member by member, pixel bytes included. C++20 derives != from it, which EXPECT_NE
    // relies on.
    friend bool operator==(const TState&, const TState&) = default;
};

// A fake document window with a white background, a transparent layer with
// relief data and a text-free layer stack, and the command services logged.
class ImageCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blend routines and the context are set up before any layer is added. The context is
        // built on Window, so commands and assertions see the same document.
        InitBlendRoutines();
        Context = UndoLayerContext(&Window);
        // The commands take no document argument; these two hooks lead them to the fixture's
        // window and context.
        ActiveDocumentFormHook = [this] { return static_cast<TCVDocumentWindowAccess*>(&Window); };
        ActiveDocumentContextHook = [this] { return &Context; };
        ASSERT_TRUE(AddBackgroundLayer(&Context, QStringLiteral("Hintergrund"), 0xFFFFFF));
        // The fixed seed gives the same pixels in each run. One generator serves the three fills,
        // so the background, the layer and its relief get different noise. On a plain colour a
        // flip or a half turn would change nothing that State() could see.
        std::mt19937 random(5);
        auto fill = [&](TFGEBitmap* bitmap) {
            // The buffer is packed without row padding, so the stride passed below is width times
            // bytes per pixel. The target rectangle is inclusive, hence the width and height minus
            // one.
            Bytes pixels(size_t(bitmap->Width()) * bitmap->Height() * bitmap->BytesPerPixel());
            for (auto& b : pixels)
                b = uint8_t(random());
            TileManagerWriteRect(bitmap->TileManager(), 0, 0, bitmap->Width() - 1, bitmap->Height() - 1,
                                 pixels.data(), std::ptrdiff_t(bitmap->Width()) * bitmap->BytesPerPixel());
        };
        fill(GetLayer(&Context, 0)->Bitmap());
        ASSERT_TRUE(AddBitmapLayer(&Context, QStringLiteral("L"), 70, 50, pfRGBA, 0, -1, 255, 0, bmBlend, false));
        Layer = GetActiveLayer(&Context);
        // The rectangle has the bitmap's size, 82 - 12 = 70 by 59 - 9 = 50, and lies off centre in
        // the 150 x 100 document, so a wrong shift or mirror axis shows up in the location.
        Layer->SetLocation({12, 9, 82, 59});
        fill(Layer->Bitmap());
        // Must come before the next line, which fills the relief bitmap.
        Layer->AllocateImpasto();
        fill(Layer->ReliefBitmap());
        // The order is blue, green, red: the canvas size test expects these bytes as 0x0A141E, red
        // 10, green 20, blue 30.
        Window.Paper = {30, 20, 10};

        // Starts from empty services. Only the ones set below exist unless a test adds more, such
        // as DocumentFileName or PlaybackActive.
        ImageCommandServices = {};
        ImageCommandServices.RecordImageRotationEvent = [this](uint8_t kind, int16_t angle) {
            Log.push_back("rotation " + std::to_string(kind) + " " + std::to_string(angle));
        };
        ImageCommandServices.RecordLayerTaskEvent = [this](uint8_t task, int32_t index) {
            Log.push_back("task " + std::to_string(task) + " " + std::to_string(index));
        };
        ImageCommandServices.RecordImageSizeEvent = [this](const TCVImageSizeEventData& e) {
            Log.push_back("size " + std::to_string(e.Width) + "x" + std::to_string(e.Height) + " " +
                          std::to_string(e.Resolution) + " " + std::to_string(e.Filter));
        };
        ImageCommandServices.RecordCanvasSizeEvent = [this](const TCVCanvasSizeEventData& e) {
            Log.push_back("canvas " + std::to_string(e.Width) + "x" + std::to_string(e.Height) + " " +
                          std::to_string(e.Anchor) + " " + std::to_string(e.Color));
        };
        // ORs the bits in, so flags set earlier stay set. The tests read the result from
        // Window.Flags.
        ImageCommandServices.MarkDocumentModified = [](TCVDocumentWindowAccess* w, uint8_t bits) {
            w->SetChangeFlags(w->ChangeFlags() | bits);
        };
        // Reads Answer at the time of the question, so a test can change it after SetUp. The log
        // entry shows that the question came, and where it stands among the events.
        ImageCommandServices.AskWarning = [this](const QString&) {
            Log.push_back("asked");
            return Answer;
        };
    }
    // The hooks and services are globals whose lambdas capture this fixture. They must be cleared
    // before it is destroyed, or the next user would call into a dead object.
    void TearDown() override
    {
        ActiveDocumentFormHook = nullptr;
        ActiveDocumentContextHook = nullptr;
        ImageCommandServices = {};
    }

    TState State()
    {
        // The four empty braces are the per-layer lists, filled below in layer order so that the
        // same index in each list means the same layer.
        TState s{Window.Doc().Width(), Window.Doc().Height(), Window.Doc().Resolution(), {}, {}, {}, {}};
        for (int32_t i = 0; i < GetLayerCount(&Context); ++i) {
            TCVLayer* layer = GetLayer(&Context, i);
            s.Kinds.push_back(layer->Kind());
            s.Locations.push_back(layer->Location());
            s.Pixels.push_back(ReadPixels(layer->Bitmap()));
            s.Relief.push_back(ReadPixels(layer->ReliefBitmap()));
        }
        return s;
    }

    // Returns whether the manager took a step back. The changed area is needed for the call only
    // and is dropped.
    bool Undo()
    {
        TCVChangedArea area;
        return Window.Manager.Undo(area);
    }
    bool Redo()
    {
        TCVChangedArea area;
        return Window.Manager.Redo(area);
    }
    // Reads the last entry of the step list, so the list must not be empty.
    QString LastCaption() { return Window.Manager.GetStep(Window.Manager.StepCount() - 1)->Caption; }

    // The document is 150 x 100; the expected sizes and shifts in the tests below are worked out
    // from these two numbers.
    TFakeDocumentWindow Window{20, 150, 100};
    TCVDocumentContext Context;
    TCVLayer* Layer = nullptr;
    std::vector<std::string> Log;
    // The default is yes, so commands that ask go ahead unless a test says otherwise.
    bool Answer = true;
};

TEST_F(ImageCommands, EachOrientationCommandIsOneStepThatUndoesAndRedoesExactly)
{
    const struct {
        std::function<void()> Run;
        const char* Caption;
        // The single log line expected. Whole-image commands log kind and angle; mirroring a layer
        // logs a task and the layer index, so "task 17 1" concerns layer 1, the one above the
        // background.
        const char* Event;
    } cases[] = {
        {[] { RotateImageCommand(0, true); }, "Ausrichtung", "rotation 0 0"},
        {[] { RotateImageCommand(1, true); }, "Ausrichtung", "rotation 1 0"},
        {[] { RotateImageCommand(2, true); }, "Ausrichtung", "rotation 2 0"},
        {[] { ArbitraryRotateCommand(30); }, "Ausrichtung", "rotation 3 30"},
        {[] { FlipImageCommand(0); }, "Vertikal spiegeln", "rotation 4 0"},
        {[] { FlipImageCommand(1); }, "Horizontal spiegeln", "rotation 5 0"},
        {[] { MirrorActiveLayerCommand(1); }, "Horizontal spiegeln", "task 17 1"},
        {[] { MirrorActiveLayerCommand(0); }, "Vertikal spiegeln", "task 16 1"},
    };
    for (const auto& c : cases) {
        const TState before = State();
        Log.clear();
        c.Run();
        const TState after = State();
        // Without this check a command that does nothing would pass the undo and redo comparisons
        // below.
        EXPECT_NE(after, before) << c.Caption;
        // The first entry and this command's step (an undone one is dropped).
        ASSERT_EQ(Window.Manager.StepCount(), 2) << c.Event;
        EXPECT_EQ(LastCaption(), QString::fromUtf8(c.Caption));
        EXPECT_EQ(Log, (std::vector<std::string>{c.Event}));
        ASSERT_TRUE(Undo());
        EXPECT_TRUE(State() == before) << c.Event;
        ASSERT_TRUE(Redo());
        EXPECT_TRUE(State() == after) << c.Event;
        // Leaves the document in its starting state for the next case. The undone step stays
        // available for redo until the next command replaces it, which keeps the count at 2.
        ASSERT_TRUE(Undo());
    }
    // Back at the first step, the state the window started in: unmodified;
    // a redo away from it is modified again.
    EXPECT_EQ(Window.Flags & 3, 0);
    // Repeats the last case of the table, whose step is still there to redo.
    ASSERT_TRUE(Redo());
    EXPECT_EQ(Window.Flags & 3, 3);
}

TEST_F(ImageCommands, TheTextQuestionStopsTheCommandUnlessAnsweredYes)
{
    // The text layer lands at index 2, above the background and the bitmap layer.
    ASSERT_TRUE(AddTextLayer(&Context, QStringLiteral("T"), -1, 255, 0, bmBlend, false));
    Answer = false;
    const TState before = State();
    RotateImageCommand(0, true);
    FlipImageCommand(1);
    EXPECT_EQ(Log, (std::vector<std::string>{"asked", "asked"}));
    EXPECT_TRUE(State() == before);
    EXPECT_EQ(Window.Manager.StepCount(), 1);
    // Without asking (the arbitrary rotation asked before its dialog), or
    // while events play back, the text layer is rasterised.
    Log.clear();
    // Answer is still false here, so a question would both stop the command and leave "asked" in
    // the log.
    RotateImageCommand(1, false);
    EXPECT_EQ(GetLayer(&Context, 2)->Kind(), kLayerKindBitmap);
    EXPECT_EQ(Log, (std::vector<std::string>{"rotation 1 0"}));
}

TEST_F(ImageCommands, MirroringAGroupRecordsNothing)
{
    ASSERT_TRUE(AddGroupLayer(&Context, QStringLiteral("G"), -1, 0, false));
    MirrorActiveLayerCommand(0);
    // The one entry is the first one, present before any command has run.
    EXPECT_EQ(Window.Manager.StepCount(), 1);
    EXPECT_TRUE(Log.empty());
}

TEST_F(ImageCommands, ArbitraryRotationDialogRoutesQuarterTurnsToTheFixedRotations)
{
    // Angle and direction are reduced to a clockwise turn: 270 counterclockwise equals 90
    // clockwise and gives kind 0, while 90 counterclockwise equals 270 clockwise and gives kind 2.
    // Other angles go to kind 3 with a sign, so 45 counterclockwise is logged as -45.
    const struct {
        int angle;
        bool ccw;
        const char* event;
    } cases[] = {{90, false, "rotation 0 0"}, {270, true, "rotation 0 0"}, {180, true, "rotation 1 0"},
                 {90, true, "rotation 2 0"},  {45, true, "rotation 3 -45"}, {0, false, ""}};
    // The cases are not undone, so each starts from the document the previous one left. That is
    // harmless because only the log is compared.
    for (const auto& c : cases) {
        Log.clear();
        DriveModal(
            [&](QWidget* modal) {
                auto* form = qobject_cast<TFreeRotateImageForm*>(modal);
                ASSERT_NE(form, nullptr);
                form->AngleEdit->SetValue(c.angle);
                (c.ccw ? form->CCWBox : form->CWBox)->setChecked(true);
                form->OKBtn->click();
            },
            [] {
                ArbitraryRotateImageCommand(nullptr);
                return 0;
            });
        EXPECT_EQ(Log, c.event[0] ? std::vector<std::string>{c.event} : std::vector<std::string>{}) << c.angle;
    }
}

TEST_F(ImageCommands, CanvasSizeDialogAnchorsAndColours)
{
    Log.clear();
    DriveModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TCanvasSizeForm*>(modal);
            ASSERT_NE(form, nullptr);
            // The dialog opens with anchor 4 selected; the click on button 8 below changes it.
            EXPECT_EQ(form->Anchor(), 4);
            EXPECT_TRUE(form->NewColorBox->isEnabled());
            form->NewWidthEdit->SetValue(160);
            form->NewHeightEdit->SetValue(90);
            form->AnchorButtons[8]->click();
            form->OKBtn->click();
        },
        [] {
            CanvasSizeCommand(nullptr);
            return 0;
        });
    // Smaller height: asked; anchor 8 shifts by (10, -10); paper colour
    // 0x0A141E (red 10, green 20, blue 30).
    EXPECT_EQ(Log, (std::vector<std::string>{"asked", "canvas 160x90 8 660510"}));
    EXPECT_EQ(Window.Doc().Width(), 160);
    // Anchor 8 keeps the distances to the right and bottom edges, so the whole size difference
    // moves the layer: 12 + 10 = 22 and 9 - 10 = -1. The layer keeps its 70 x 50 size and may
    // stick out of the canvas.
    EXPECT_EQ(Layer->Location(), (TFGEFloatRect{22, -1, 92, 49}));
    EXPECT_EQ(LastCaption(), QStringLiteral("Papierformat"));
    ASSERT_TRUE(Undo());
    EXPECT_EQ(Window.Doc().Width(), 150);
    EXPECT_EQ(Layer->Location(), (TFGEFloatRect{12, 9, 82, 59}));
}

TEST_F(ImageCommands, CanvasSizeWithTheSameSizeOrAnswerNoDoesNothing)
{
    Answer = false;
    // Height 100 is the current one and ends without a question. Height 80 is smaller, so the
    // command asks and stops at the no. Together they leave exactly one "asked" in the log.
    for (int32_t height : {100, 80}) {
        DriveModal(
            [&](QWidget* modal) {
                auto* form = qobject_cast<TCanvasSizeForm*>(modal);
                form->NewHeightEdit->SetValue(height);
                form->OKBtn->click();
            },
            [] {
                CanvasSizeCommand(nullptr);
                return 0;
            });
    }
    EXPECT_EQ(Log, (std::vector<std::string>{"asked"}));
    EXPECT_EQ(Window.Manager.StepCount(), 1);
}

// The current values the three image dialogs show are shown whole, as the
// painter opens them from the menu.
TEST_F(ImageCommands, TheCurrentValuesAreShownWhole)
{
    ImageCommandServices.DocumentFileName = [](TCVDocumentWindowAccess*) {
        return QStringLiteral("/tmp/pictures/Ein langer Bildname.cvd");
    };
    // Measures the text in the label's own font against the label's width. An empty text counts as
    // a failure, since it would fit any width.
    const auto whole = [](QLabel* label) {
        return !label->text().isEmpty() && label->width() >= label->fontMetrics().horizontalAdvance(label->text());
    };
    const struct {
        const char* Name;
        std::function<void()> Command;
        std::function<std::vector<QLabel*>(QWidget*)> Labels;
    } dialogs[] = {
        {"image size", [] { ImageSizeCommand(nullptr); },
         [](QWidget* modal) {
             auto* form = qobject_cast<TImageSizeForm*>(modal);
             return form == nullptr ? std::vector<QLabel*>{}
                                    : std::vector<QLabel*>{form->OrigWidthLabel, form->OrigHeightLabel, form->OrigDPILabel};
         }},
        {"canvas size", [] { CanvasSizeCommand(nullptr); },
         [](QWidget* modal) {
             auto* form = qobject_cast<TCanvasSizeForm*>(modal);
             return form == nullptr ? std::vector<QLabel*>{}
                                    : std::vector<QLabel*>{form->OrigWidthLabel, form->OrigHeightLabel};
         }},
        {"duplicate image", [] { DuplicateImageCommand(nullptr); },
         [](QWidget* modal) {
             auto* form = qobject_cast<TDuplicateImageForm*>(modal);
             return form == nullptr ? std::vector<QLabel*>{} : std::vector<QLabel*>{form->Label2};
         }},
    };
    for (const auto& d : dialogs) {
        // Counts the labels checked. If another dialog appears, the cast gives null and the list
        // is empty, and the check after the loop fails instead of passing unnoticed.
        size_t seen = 0;
        DriveModal(
            [&](QWidget* modal) {
                for (QLabel* label : d.Labels(modal)) {
                    ++seen;
                    EXPECT_TRUE(whole(label)) << d.Name << ": \"" << label->text().toStdString() << "\" in "
                                              << label->width();
                }
                // Ends the modal loop by cancelling, so the command returns and the next dialog
                // can open.
                qobject_cast<QDialog*>(modal)->reject();
            },
            [&] {
                d.Command();
                return 0;
            });
        EXPECT_GT(seen, 0u) << d.Name;
    }
}

TEST_F(ImageCommands, ImageSizeDialogKeepsProportionsOrTakesBothValues)
{
    // Built directly, without the command; it starts from the active document's 150 x 100.
    TImageSizeForm form(nullptr);
    EXPECT_TRUE(form.ProportionsKept());
    form.PercentEdit->SetValue(50);
    EXPECT_EQ(form.NewWidth(), 75);
    EXPECT_EQ(form.NewHeight(), 50);
    // 300 is twice the original width, so the height becomes 200 and the percentage 200. Factors
    // refer to the original size, not to the 75 x 50 entered before.
    form.NewWidthEdit->SetValue(300);
    EXPECT_EQ(form.NewHeight(), 200);
    EXPECT_EQ(form.PercentEdit->GetRoundedValue(), 200);
    form.NewHeightEdit->SetValue(75);
    EXPECT_EQ(form.NewWidth(), 112);  // round(150 x 0.75 = 112.5), halves to even
    // Set while the proportions are still locked, so the width follows once more. After the click
    // below, the width changes alone and the height stays 25.
    form.NewHeightEdit->SetValue(25);
    form.ConstrainProportionsBox->click();
    EXPECT_FALSE(form.ProportionsKept());
    EXPECT_FALSE(form.PercentEdit->isEnabled());
    form.NewWidthEdit->SetValue(99);
    EXPECT_EQ(form.NewWidth(), 99);
    EXPECT_EQ(form.NewHeight(), 25);
    form.RescaleBox->click();
    EXPECT_FALSE(form.QualityBox->isEnabled());
    EXPECT_FALSE(form.ConstrainProportionsBox->isEnabled());
    // setCurrentIndex also works on a disabled box. The filter number is not the index: index 2
    // gives filter 3.
    form.QualityBox->setCurrentIndex(2);
    EXPECT_EQ(form.Filter(), 3);
    // Input above the limit is cut to 24999.
    form.NewWidthEdit->SetValue(30000);
    EXPECT_EQ(form.NewWidth(), 24999);
}

TEST_F(ImageCommands, ImageSizeResamplesEveryLayerAndUndoRestores)
{
    const TState before = State();
    const auto run = [](int percent) {
        DriveModal(
            [&](QWidget* modal) {
                auto* form = qobject_cast<TImageSizeForm*>(modal);
                ASSERT_NE(form, nullptr);
                form->PercentEdit->SetValue(percent);
                form->OKBtn->click();
            },
            [] {
                ImageSizeCommand(nullptr);
                return 0;
            });
    };
    // 100 percent leaves the size as it is, so neither an event nor a step may appear.
    run(100);
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Window.Manager.StepCount(), 1);
    run(50);
    EXPECT_EQ(Log, (std::vector<std::string>{"size 75x50 72 1"}));
    EXPECT_EQ(Window.Doc().Width(), 75);
    EXPECT_EQ(Window.Doc().Height(), 50);
    EXPECT_EQ(Layer->Bitmap()->Width(), 35);
    EXPECT_EQ(Layer->ReliefBitmap()->Height(), 25);
    // The location is halved without rounding: 9 becomes 4.5 and 59 becomes 29.5, while the bitmap
    // becomes 35 x 25.
    EXPECT_EQ(Layer->Location(), (TFGEFloatRect{6, 4.5f, 41, 29.5f}));
    EXPECT_EQ(LastCaption(), QStringLiteral("Bildgröße"));
    ASSERT_TRUE(Undo());
    // Resampling to half size loses pixels, so an exact match means that undo brings back stored
    // pixels and does not scale up again.
    EXPECT_TRUE(State() == before);
}

TEST_F(ImageCommands, ImageSizePlaybackTakesTheEventWithoutTheDialog)
{
    // The service hands out this object's address, so it must live until the command has returned.
    // 40 x 30 does not have the document's proportions; both values are taken as they are.
    TCVImageSizeEventData played{40, 30, 2400, true, 3};
    ImageCommandServices.PlaybackActive = [] { return true; };
    ImageCommandServices.PlayedImageSizeEvent = [&] { return &played; };
    ImageSizeCommand(nullptr);
    EXPECT_EQ(Window.Doc().Width(), 40);
    EXPECT_EQ(Window.Doc().Height(), 30);
    // The document's resolution is capped at 1000, yet the event is recorded again with the 2400
    // it was played with.
    EXPECT_EQ(Window.Doc().Resolution(), 1000);
    EXPECT_EQ(Log, (std::vector<std::string>{"size 40x30 2400 3"}));
}

TEST_F(ImageCommands, DuplicateImageProposesTheNameAndRecordsNothingInTheSource)
{
    ImageCommandServices.DocumentFileName = [](TCVDocumentWindowAccess*) {
        return QStringLiteral("/tmp/pictures/Bild 1.cvd");
    };
    struct {
        QString Name;
        bool Flatten = false;
        QString Caption;
    } asked;
    TFakeDocumentWindow copy;
    // Stands in for the real duplication: it keeps what the command passed and returns a second
    // fake window as the new document.
    ImageCommandServices.DuplicateImage = [&](TCVDocumentWindowAccess* source, const QString& name, bool flatten,
                                              const QString& caption) -> TCVDocumentWindowAccess* {
        EXPECT_EQ(source, &Window);
        asked = {name, flatten, caption};
        return &copy;
    };
    DriveModal(
        [&](QWidget* modal) {
            auto* form = qobject_cast<TDuplicateImageForm*>(modal);
            ASSERT_NE(form, nullptr);
            // The proposal is the file name without its folder but with its extension, followed by
            // " Kopie".
            EXPECT_EQ(form->NameEdit->text(), QStringLiteral("Bild 1.cvd Kopie"));
            EXPECT_TRUE(form->FlattenCheckBox->isEnabled());
            form->NameEdit->setText(QStringLiteral("a/b:c"));
            form->FlattenCheckBox->setChecked(true);
            form->OKBtn->click();
        },
        [] {
            DuplicateImageCommand(nullptr);
            return 0;
        });
    // The slash and the colon are removed from the entered name, not replaced.
    EXPECT_EQ(asked.Name, QStringLiteral("abc"));
    EXPECT_TRUE(asked.Flatten);
    EXPECT_EQ(asked.Caption, QStringLiteral("Bild duplizieren"));
    EXPECT_EQ(Window.Manager.StepCount(), 1);
    // The new window is marked as modified, while the source keeps all its flags at 0 and gains no
    // undo step.
    EXPECT_EQ(copy.Flags & 3, 3);
    EXPECT_EQ(Window.Flags, 0);
}

} // namespace
