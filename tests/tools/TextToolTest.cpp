/*
 * Drives the text tool's mouse, key, close and replay handlers directly against a fake host and
 * document window, then reads back the layer's lines, the caret, the undo steps and the recorded
 * events. The fixture swaps in a renderer with fixed character metrics, so a click position maps
 * to a known line and column. It also points program-wide links at its own members, which is why
 * separate cases build separate fixtures. Typing reaches the tool only while the view has the
 * focus, and an edit runs from a click to a commit or a cancel.
 */
#include "tools/TextTool.h"

#include "ToolWindowFake.h"

#include "engine/CVLayers.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "history/EventHolder.h"
#include "history/EventManager.h"
#include "history/EventTextToolEvent.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "tools/ToolPropertiesLink.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Lines 10 high plus a gap of 2, every character 5 wide; the layer's
// location takes the size of its text.
class FixedRenderer : public TCVTextLayerRenderer
{
public:
    explicit FixedRenderer(TCVTextLayer* layer) : Layer(layer) {}
    // Keeps the top left corner and resizes the rest: {"abcdef", "ghij"} becomes 6 * 5 = 30 wide
    // and 2 * 12 = 24 high. Without any lines the size is still 1 x 12, so the rectangle is never
    // empty.
    void Render() override
    {
        int32_t width = 0;
        const QStringList lines = Layer->Lines();
        for (const QString& line : lines)
            width = std::max<int32_t>(width, int32_t(line.size()) * 5);
        const TFGEFloatRect l = Layer->Location();
        Layer->SetLocation({l.Left, l.Top, l.Left + float(std::max(width, 1)),
                            l.Top + float(std::max<int32_t>(1, int32_t(lines.size())) * 12)});
    }
    float GetFontHeight() const override { return 10; }
    float GetLineOffset() const override { return 2; }
    float GetTextWidth(const QString& text) override { return 5.0f * float(text.size()); }
    TCVTextLayer* Layer;
};

// The members refer to each other through global links, so the constructor sets the links once the
// members exist and the destructor body clears its share before any member is destroyed.
struct TextSetup
{
    FakeHost Host;
    ToolDocumentWindow Window;
    TCVTextTool Tool;
    TCVEventManager Events;
    TCVEventHolder Holder;
    // Every value passed to SetToolMode, in order: {true, false} means one edit was begun and
    // ended. Buttons keeps the same kind of record for the text buttons.
    std::vector<bool> Modes;
    std::vector<bool> Buttons;

    TextSetup()
    {
        // Must be in place before a text layer is rendered, or the sizes the tests calculate with
        // would not hold.
        SetTextRendererFactory([](TCVTextLayer* layer) { return std::make_unique<FixedRenderer>(layer); });
        Host.Window = &Window;
        SetToolHost(&Host);
        // Events go to this fixture's own holder, so its count starts afresh in every test.
        Events.ActiveHolderHook = [this] { return &Holder; };
        EventManager = &Events;
        ToolShellLink.SetToolMode = [this](bool on, const QStringList&) { Modes.push_back(on); };
        ToolPropertiesLink.ShowTextButtons = [this](bool show) { Buttons.push_back(show); };
        // The background takes index 0, so the first text layer a test adds gets index 1.
        Window.AddLayer(0, 0, 100, 80, pfRGBA, 0xFFFFFFFFu);
        Window.Form.show();
        // Qt gives a widget the keyboard focus only in the active window, so the window is shown
        // and activated before the view asks for it.
        QApplication::setActiveWindow(&Window.Form);
        Window.ViewW->setFocus();
    }
    ~TextSetup()
    {
        ToolPropertiesLink.ShowTextButtons = nullptr;
        EventManager = nullptr;
        SetToolHost(nullptr);
        SetTextRendererFactory(nullptr);
    }

    // Relies on the new layer becoming the active one. The layer starts as an empty rectangle at
    // (x, y), and RenderText then gives it the size of its lines.
    TCVTextLayer* AddText(float x, float y, const QStringList& lines, bool visible = true)
    {
        TCVDocumentContext c = Window.Context();
        AddTextLayer(&c, QStringLiteral("T"), -1, 255, 0, bmBlend, false);
        auto* layer = dynamic_cast<TCVTextLayer*>(GetActiveLayer(&c));
        layer->SetLocation({x, y, x, y});
        layer->SetLines(lines);
        layer->RenderText();
        layer->SetVisible(visible);
        return layer;
    }
    // Press and release share one input, so the pointer does not move between them and no drag
    // arises.
    void Click(int32_t x, int32_t y)
    {
        const TCVToolInput input = ImageInput(x, y);
        Tool.MouseDown(&Window, input);
        Tool.MouseUp(&Window, input);
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            Tool.KeyPress(&Window, c);
    }
    void Key(uint16_t key)
    {
        Tool.KeyDown(&Window, key, 0);
    }
    // Gives null when the active layer is not a text layer, so callers that may meet the
    // background must check.
    TCVTextLayer* Active()
    {
        TCVDocumentContext c = Window.Context();
        return dynamic_cast<TCVTextLayer*>(GetActiveLayer(&c));
    }
    int32_t Count()
    {
        TCVDocumentContext c = Window.Context();
        return GetLayerCount(&c);
    }
};

} // namespace

// Layers 1 and 2 both cover (22, 22), so the first check shows that the lower index wins over the
// layer drawn above it.
TEST(TextTool, HitTestTakesTheLowestVisibleTextLayerAndPlacesTheCaret)
{
    TextSetup s;
    s.AddText(10, 10, {"abcdef", "ghij"});  // index 1: 30 x 24 at (10, 10)
    s.AddText(20, 20, {"xyz"});             // index 2: above it, 15 x 12
    s.AddText(0, 0, {"hidden text"}, false); // index 3: hidden
    EXPECT_EQ(s.Tool.HitTest(&s.Window, 22, 22, true), 1);
    // (12, 12) from the lower layer's corner: a shared border belongs to the
    // upper line (0 .. 12); the third character spans 10 .. 15.
    EXPECT_EQ(s.Tool.CaretLine(), 0);
    // x = 12 lies inside the third character, and the caret goes in front of it, to column 2.
    EXPECT_EQ(s.Tool.CaretColumn(), 2);
    // One pixel lower is 13 from the layer's top, past the border at 12, so the second line (12 ..
    // 24) is hit.
    EXPECT_EQ(s.Tool.HitTest(&s.Window, 22, 23, true), 1);
    EXPECT_EQ(s.Tool.CaretLine(), 1);
    EXPECT_EQ(s.Tool.CaretColumn(), 2);
    EXPECT_EQ(s.Tool.HitTest(&s.Window, 2, 2, false), -1);   // only the hidden layer there
    // Layer 1 spans x from 10 to 40 and layer 2 from 20 to 35, so x = 40 misses both.
    EXPECT_EQ(s.Tool.HitTest(&s.Window, 40, 20, false), -1); // right edge excluded

    int32_t line = -1, column = -1;
    TCVTextLayer* layer = s.AddText(0, 50, {"ab", "cd"});
    PlaceTextCaret(layer, 100, 5, line, column); // beyond the text: the line's end
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 2);
    // The position does not clamp to the last line but falls back to the start of the text. The
    // column was 2 before the call, so the 0 is really written.
    PlaceTextCaret(layer, 0, 100, line, column); // below every line
    EXPECT_EQ(line, 0);
    EXPECT_EQ(column, 0);
}

TEST(TextTool, TypingAndTheEditingKeys)
{
    TextSetup s;
    ASSERT_TRUE(s.Window.ViewW->hasFocus());
    const int32_t layers = s.Count();
    // No text layer lies under the click, so the tool adds one and edits that.
    s.Click(30, 30);
    ASSERT_TRUE(s.Tool.Editing());
    EXPECT_FALSE(s.Tool.EditingExisting());
    EXPECT_EQ(s.Count(), layers + 1);
    EXPECT_EQ(s.Modes, std::vector<bool> {true});
    EXPECT_EQ(s.Buttons, std::vector<bool> {true});
    EXPECT_TRUE(s.Tool.CaretTimer()->isActive());
    EXPECT_EQ(s.Tool.CaretTimer()->interval(), 500);
    TCVTextLayer* layer = s.Active();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->FontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(layer->FontSize(), 24);

    // Line and Column are the caret expected after the step, and Lines the whole text.
    struct Step {
        uint16_t Key;   // 0: type Text
        QString Text;
        QStringList Lines;
        int32_t Line, Column;
    };
    // The rows share one layer, so each starts from the text and caret the row before it left;
    // inserting or moving one changes what the later ones expect. After Backspace joins "ab" and
    // "cd" the caret stands at the end of "abcd", column 4, not at the seam. Pad 4 then moves it
    // to 3, Tab puts two blanks there and moves it to 5, and Delete removes the "d" behind it.
    const Step steps[] = {
        {0, "ab", {"ab"}, 0, 2},
        {13, {}, {"ab", ""}, 1, 0},
        {0, "cd", {"ab", "cd"}, 1, 2},
        {36, {}, {"ab", "cd"}, 1, 0},       // Home
        {8, {}, {"abcd"}, 0, 4},            // Backspace joins the lines
        {100, {}, {"abcd"}, 0, 3},          // pad 4 moves, types nothing
        {9, {}, {"abc  d"}, 0, 5},          // Tab: two blanks
        {46, {}, {"abc  "}, 0, 5},          // Delete
        {13, {}, {"abc  ", ""}, 1, 0},
        {104, {}, {"abc  ", ""}, 0, 0},     // pad 8
        {35, {}, {"abc  ", ""}, 0, 5},      // End
        {102, {}, {"abc  ", ""}, 1, 0},     // pad 6 wraps to the next line
        {98, {}, {"abc  ", ""}, 1, 0},      // pad 2 on the last line
        {37, {}, {"abc  ", ""}, 0, 5},      // Left wraps back
        {46, {}, {"abc  "}, 0, 5},          // Delete at the end joins the next line
        {8, {}, {"abc "}, 0, 4},
        {0, "\t\x01", {"abc "}, 0, 4},      // control characters are not typed
    };
    for (const Step& step : steps) {
        if (step.Key == 0)
            s.Type(step.Text);
        else
            s.Key(step.Key);
        EXPECT_EQ(layer->Lines(), step.Lines) << "key " << step.Key << " " << step.Text.toStdString();
        EXPECT_EQ(s.Tool.CaretLine(), step.Line) << "key " << step.Key;
        EXPECT_EQ(s.Tool.CaretColumn(), step.Column) << "key " << step.Key;
    }
    // Keys typed while the view has no focus are not handled.
    s.Window.ViewW->clearFocus();
    s.Type("z");
    EXPECT_EQ(layer->Lines(), QStringList {"abc "});
}

TEST(TextTool, CommitAndCancelOfANewLayer)
{
    {
        TextSetup s;
        const int32_t layers = s.Count(), steps = s.Window.Manager.StepCount();
        s.Click(30, 30);
        s.Type("x");
        // True cancels: the added layer goes away again, and neither an undo step nor an event is
        // left.
        s.Tool.FinishEditing(true);
        EXPECT_FALSE(s.Tool.Editing());
        EXPECT_FALSE(s.Host.Busy);
        EXPECT_EQ(s.Count(), layers);
        EXPECT_EQ(s.Window.Manager.StepCount(), steps);
        EXPECT_EQ(s.Holder.Count(), 0);
        EXPECT_EQ(s.Modes, (std::vector<bool> {true, false}));
        EXPECT_EQ(s.Buttons, (std::vector<bool> {true, false}));
        EXPECT_FALSE(s.Tool.CaretTimer()->isActive());
    }
    {
        TextSetup s;
        const int32_t layers = s.Count(), steps = s.Window.Manager.StepCount();
        s.Click(30, 30);
        s.Type("Hallo");
        uint16_t enter = 13;
        s.Tool.KeyDown(&s.Window, enter, 0);
        // False commits. Typing and Enter together make a single undo step and a single event.
        s.Tool.FinishEditing(false);
        EXPECT_EQ(s.Count(), layers + 1);
        ASSERT_EQ(s.Window.Manager.StepCount(), steps + 1);
        // Steps count from 0, so the old count is the index of the new step.
        EXPECT_EQ(s.Window.Manager.GetStep(steps)->Caption, QStringLiteral("Textwerkzeug"));
        EXPECT_EQ(s.Active()->Name(), QStringLiteral("Hallo"));
        EXPECT_EQ(s.Holder.Count(), 1);
        EXPECT_EQ(s.Tool.TextEvent()->Lines, (QStringList {"Hallo", ""}));
        EXPECT_EQ(s.Tool.TextEvent()->X, 30);
        // One undo takes back the whole layer, not just the last character.
        ASSERT_TRUE(s.Window.UndoOnce());
        EXPECT_EQ(s.Count(), layers);
    }
}

// The interface lock switches the shortcuts off while an edit is open; at
// its end they return to what they were before the edit began.
TEST(TextTool, ShortcutsReturnToTheirStateBeforeTheEdit)
{
    // Both start values are needed: a tool that simply switched the shortcuts on at the end would
    // pass with true alone.
    for (bool before : {true, false}) {
        TextSetup s;
        bool enabled = before;
        ToolShellLink.ShortcutsEnabled = [&] { return enabled; };
        ToolShellLink.SetShortcutsEnabled = [&](bool on) { enabled = on; };
        // Replaces the fixture's link and imitates the lock. Unlocking sets enabled to true, so
        // when it was false before, the tool itself has to put false back afterwards.
        ToolShellLink.SetToolMode = [&](bool locked, const QStringList&) {
            s.Modes.push_back(locked);
            enabled = !locked;
        };
        s.Click(30, 30);
        EXPECT_FALSE(enabled) << before;
        s.Type("x");
        s.Tool.FinishEditing(true);
        EXPECT_EQ(s.Modes, (std::vector<bool> {true, false})) << before;
        EXPECT_EQ(enabled, before);
        // The lambdas hold references to this pass's locals, so they must be removed before those
        // go out of scope.
        ToolShellLink.ShortcutsEnabled = nullptr;
        ToolShellLink.SetShortcutsEnabled = nullptr;
        ToolShellLink.SetToolMode = nullptr;
    }
}

TEST(TextTool, EditOfAnExistingLayer)
{
    TextSetup s;
    TCVTextLayer* layer = s.AddText(10, 10, {"abc"});
    s.Window.ViewW->setFocus();
    const int32_t steps = s.Window.Manager.StepCount();
    // Cancelling restores the text and leaves no step.
    s.Click(12, 12);
    ASSERT_TRUE(s.Tool.EditingExisting());
    // (12, 12) is 2 pixels into the layer, within the first character (0 .. 5), so typing goes in
    // front of the "a".
    EXPECT_EQ(s.Tool.CaretColumn(), 0);
    s.Type("Z");
    EXPECT_EQ(layer->Lines(), QStringList {"Zabc"});
    uint16_t escape = 27;
    s.Tool.KeyDown(&s.Window, escape, 0);
    EXPECT_FALSE(s.Tool.Editing());
    EXPECT_EQ(layer->Lines(), QStringList {"abc"});
    EXPECT_EQ(s.Window.Manager.StepCount(), steps);
    // Committing records one step.
    s.Click(12, 12);
    // The cancel brought back "abc", so the same click and key give "Zabc" again.
    s.Type("Z");
    s.Tool.FinishEditing(false);
    EXPECT_EQ(layer->Lines(), QStringList {"Zabc"});
    EXPECT_EQ(s.Window.Manager.StepCount(), steps + 1);
}

TEST(TextTool, CloseQueryAndDocumentChange)
{
    // The answers are the Windows dialog results: 2 cancels the closing and leaves the edit open,
    // 7 (no) drops the new layer, 6 (yes) commits it.
    for (int32_t answer : {2, 7, 6}) {
        TextSetup s;
        ToolShellLink.AskYesNoCancel = [answer](const QString& text) {
            EXPECT_EQ(text, QStringLiteral("Bearbeitung der Textebene vor Schließen bestätigen?"));
            return answer;
        };
        const int32_t layers = s.Count();
        s.Click(30, 30);
        s.Type("a");
        bool canClose = true;
        s.Tool.CloseQuery(&s.Window, canClose);
        EXPECT_EQ(canClose, answer != 2);
        EXPECT_EQ(s.Tool.Editing(), answer == 2);
        EXPECT_EQ(s.Count(), answer == 7 ? layers : layers + 1);
        // Ends the edit that answer 2 left open.
        s.Tool.FinishEditing(true);
    }
    TextSetup s;
    s.Click(30, 30);
    s.Type("a");
    // Leaving the document commits without asking: the holder gets its event, which a cancel would
    // not record.
    s.Tool.DocumentChanged(&s.Window, nullptr);
    EXPECT_FALSE(s.Tool.Editing());
    EXPECT_EQ(s.Holder.Count(), 1);
}

TEST(TextTool, SettingsAndReset)
{
    TextSetup s;
    QTemporaryDir dir;
    TGenericXMLParserUTF8 xml(dir.filePath("s.xml"), false);
    struct Case {
        const char* Stored;
        uint8_t Style;
    };
    // Names match regardless of case. Bold is 1, italic 2 and both together 3; an unknown name
    // gives 0.
    for (const Case& c : {Case {"bold", 1}, Case {"Italic", 2}, Case {"BOLDITALIC", 3}, Case {"Fett", 0}}) {
        xml.WriteString(QStringLiteral("TextTool"), QStringLiteral("Style"), QString::fromLatin1(c.Stored));
        s.Tool.LoadSettings(xml);
        EXPECT_EQ(s.Tool.Style, c.Style) << c.Stored;
    }
    xml.WriteString(QStringLiteral("TextTool"), QStringLiteral("Font"), QStringLiteral("No Such Font 12345"));
    s.Tool.LoadSettings(xml);
    EXPECT_EQ(s.Tool.FontName, QStringLiteral("Tahoma"));

    s.Tool.Size = 40;
    s.Tool.Style = 3;
    s.Tool.SaveSettings(xml);
    EXPECT_EQ(xml.ReadString(QStringLiteral("TextTool"), QStringLiteral("Style"), {}), QStringLiteral("BoldItalic"));
    // Changed after saving, so that the 40 below can only come from the stored settings.
    s.Tool.Size = 1;
    s.Tool.LoadSettings(xml);
    EXPECT_EQ(s.Tool.Size, 40);

    // Reset changes nothing while a text layer is active.
    s.AddText(10, 10, {"abc"});
    s.Tool.ResetSettings();
    EXPECT_EQ(s.Tool.Size, 40);
    TCVDocumentContext c = s.Window.Context();
    // With the background active, the reset takes effect and brings back size 24 and style 0.
    SetActiveLayerIndex(&c, 0);
    s.Tool.ResetSettings();
    EXPECT_EQ(s.Tool.Size, 24);
    EXPECT_EQ(s.Tool.Style, 0);
}

TEST(TextTool, ReplayClickCreatesTheRecordedText)
{
    TextSetup s;
    TCVTextToolEvent event;
    event.X = 40;
    event.Y = 20;
    event.FontName = QStringLiteral("Tahoma");
    event.FontSize = 30;
    event.Lines = QStringList {"eins", "zwei"};
    const int32_t layers = s.Count();
    // A replay makes and commits the layer in one call, so no edit stays open and the host is not
    // left busy.
    s.Tool.ReplayClick(event.X, event.Y, &event);
    EXPECT_FALSE(s.Tool.Editing());
    EXPECT_FALSE(s.Host.Busy);
    EXPECT_EQ(s.Count(), layers + 1);
    EXPECT_EQ(s.Active()->Lines(), event.Lines);
    EXPECT_EQ(s.Active()->FontSize(), 30);
    EXPECT_EQ(s.Active()->Location().Left, 40.0f);
}
