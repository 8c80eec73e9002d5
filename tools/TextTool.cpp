/*
 * Lets the user type text straight into a layer of the image, from the first click to a commit or
 * cancel. MouseDown picks the layer under the point and locks the interface, MouseUp creates or
 * activates that layer and starts the caret timer, and the key handlers rewrite the layer's lines
 * and render them. FinishEditing records or reverts the result and undoes everything MouseDown set
 * up. The steps share the edit flag, the layer index, the caret line and column, and a busy
 * counter that must be zero before ToggleCaret acts. ReplayClick runs the same sequence for
 * recorded events.
 */
#include "tools/TextTool.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Selection.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/AppEnvironment.h"
#include "foundation/GenericXMLParserUTF8.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/ErrorDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/EventManager.h"
#include "history/EventTextToolEvent.h"
#include "history/UndoRecording.h"
#include "history/UndoRedoManager.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "presets/ColorManager.h"
#include "tools/CursorLib.h"
#include "tools/ToolHost.h"
#include "tools/ToolManager.h"
#include "tools/ToolPropertiesLink.h"
#include "tools/ToolShellLink.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

const QString SettingsSection = QStringLiteral("TextTool");
const QStringList KeptPalettes {QStringLiteral("ToolBar"), QStringLiteral("ToolProperties")};
// The index is the tool's Style value: 1 is bold, 2 is italic and 3 is both, so the order must
// stay in step with the mapping in LoadSettings.
const QString StyleNames[4] = {QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                               QStringLiteral("BoldItalic")};

// Virtual key codes.
enum : uint16_t {
    vkBack = 8,
    vkTab = 9,
    vkReturn = 13,
    vkEscape = 27,
    vkEnd = 35,
    vkHome = 36,
    vkLeft = 37,
    vkUp = 38,
    vkRight = 39,
    vkDown = 40,
    vkDelete = 46,
    vkNumpad2 = 98,
    vkNumpad4 = 100,
    vkNumpad6 = 102,
    vkNumpad8 = 104,
};

// Rounds to the nearest whole pixel. In the default rounding mode halves go to the even neighbour,
// so 2.5 becomes 2 and 3.5 becomes 4.
TFGERect RoundedBounds(const TFGEFloatRect& r)
{
    return {int32_t(std::nearbyint(r.Left)), int32_t(std::nearbyint(r.Top)), int32_t(std::nearbyint(r.Right)),
            int32_t(std::nearbyint(r.Bottom))};
}

// Widens the rectangle by d on each side: {100, 50, 300, 80} with d = 24 becomes {76, 26, 324,
// 104}.
TFGERect Grown(const TFGERect& r, int32_t d) { return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d}; }

// The text's pixels changed under the rectangle: the view's composite there is
// made again (a bare repaint would show the cached picture from before).
void RefreshRect(TCVDocumentWindow* window, const TFGERect& rect) { RefreshWindowRect(window, rect, 1); }

void RefreshView(TCVDocumentWindow* window, int32_t mode) { RefreshWindowView(window, mode); }

// The shell is reached through a callback that may be unset; in that case, or without a window,
// the call does nothing.
void UpdatePalettes(TCVDocumentWindow* window, uint8_t flags, uint8_t rebuild)
{
    if (window != nullptr && ToolShellLink.UpdatePalettesForDocument)
        ToolShellLink.UpdatePalettesForDocument(window, flags, rebuild);
}

void ShowTextButtons(bool show)
{
    if (ToolPropertiesLink.ShowTextButtons)
        ToolPropertiesLink.ShowTextButtons(show);
}

// Raises a busy counter for one scope.
struct TBusyScope
{
    explicit TBusyScope(int32_t& counter) : Counter(counter) { ++Counter; }
    ~TBusyScope() { --Counter; }
    // A copy would lower the counter a second time without having raised it, so copying is ruled
    // out.
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;
    int32_t& Counter;
};

using TViewUpdate = TCVToolViewUpdate;

// Gives null for a null layer and for layers of another kind, so callers can pass a lookup result
// directly and test once.
TCVTextLayer* AsTextLayer(TCVLayer* layer)
{
    return layer != nullptr && layer->Kind() == kLayerKindText ? dynamic_cast<TCVTextLayer*>(layer) : nullptr;
}

// Packs the foreground colour with red in the low byte: red 255, green 128, blue 0 gives 0x0080FF.
// Without a colour manager the result is 0, which is black.
uint32_t ForegroundClassColor()
{
    if (ColorManager == nullptr)
        return 0;
    const TRGBTriple& c = ColorManager->Foreground();
    return uint32_t(c.Red) | uint32_t(c.Green) << 8 | uint32_t(c.Blue) << 16;
}

// Missing lines up to the caret line are added empty.
void PadLines(QStringList& lines, int32_t line)
{
    while (lines.size() <= line)
        lines.append(QString());
}

} // namespace

// --- caret overlay ----------------------------------------------------------

TFGECustomOverlay* TCVTextCaretOverlay::Create(TFGEOverlayCollection* collection)
{
    return Construct<TCVTextCaretOverlay>(collection);
}

// Inverts the pixels under the line, so the caret stands out on light and dark images alike. The
// pen width of 0 gives a one-pixel line at any zoom, and save and restore keep the composition
// mode from leaking into later drawing.
void TCVTextCaretOverlay::DrawOnScreen(TFGECustomImage*, QPainter& Canvas, const TFGERect&)
{
    if (!Shown)
        return;
    Canvas.save();
    Canvas.setCompositionMode(QPainter::RasterOp_NotDestination);
    Canvas.setPen(QPen(Qt::black, 0));
    Canvas.drawLine(Caret);
    Canvas.restore();
}

// --- helpers ----------------------------------------------------------------

bool IsTextCharacter(QChar c)
{
    // This test has to come first, because tab and carriage return also count as spaces below.
    // KeyDown already handles Tab, Return and Backspace, and their control characters must not be
    // typed in as well.
    if (c.category() == QChar::Other_Control)
        return false;
    return c.isLetter() || c.isDigit() || c.isNumber() || c.isSpace() || c.isPunct() || c.isSymbol() ||
           c.category() == QChar::Separator_Space || c.category() == QChar::Separator_Line ||
           c.category() == QChar::Separator_Paragraph;
}

void PlaceTextCaret(TCVTextLayer* layer, double dx, double dy, int32_t& line, int32_t& column)
{
    line = 0;
    column = 0;
    TCVTextLayerRenderer* renderer = layer != nullptr ? layer->Renderer() : nullptr;
    if (renderer == nullptr)
        return;
    try {
        const QStringList lines = layer->Lines();
        const int32_t height = int32_t(std::trunc(renderer->GetFontHeight() + renderer->GetLineOffset()));
        int32_t top = 0, found = -1;
        for (int32_t i = 0; i < lines.size(); ++i) {
            const int32_t bottom = top + height;
            // Both edges count as inside, so a point exactly on a border belongs to the upper
            // line; the same rule gives the left character below.
            if (top <= dy && dy <= bottom) {
                found = i;
                break;
            }
            top = bottom;
        }
        if (found < 0)
            return;
        const QString& text = lines[found];
        // The column starts at the end of the line, which is the result when the point lies to the
        // right of the last character.
        int32_t left = 0, col = int32_t(text.size());
        for (int32_t i = 0; i < text.size(); ++i) {
            const int32_t right = left + int32_t(std::trunc(renderer->GetTextWidth(text.mid(i, 1))));
            if (left <= dx && dx <= right) {
                col = i;
                break;
            }
            left = right;
        }
        line = found;
        column = col;
    } catch (...) {
        // The outputs are reset together, so a failure while measuring never leaves a line paired
        // with a column from somewhere else.
        line = 0;
        column = 0;
    }
}

// --- the tool ---------------------------------------------------------------

TCVTextTool::TCVTextTool()
    : FCaretTimer(std::make_unique<QTimer>()), FTextEvent(std::make_unique<TCVTextToolEvent>())
{
    SetDescription(ToolTable[tiText]);
    Color = ForegroundClassColor();
    FCaretTimer->setInterval(500);
    // The lambda holds a bare this pointer. That is sound because the tool owns the timer, and the
    // connection ends with it.
    QObject::connect(FCaretTimer.get(), &QTimer::timeout, [this] { ToggleCaret(); });
}

TCVTextTool::~TCVTextTool()
{
    // The timer stops before the overlay goes, so no tick can work on a half-destroyed tool. A
    // selection still held from an unfinished edit is released here, since FinishEditing would
    // otherwise have done it.
    FCaretTimer->stop();
    DropCaretOverlay();
    if (FHeldSelection != nullptr)
        FHeldSelection->EndUpdate();
}

void TCVTextTool::DropCaretOverlay() { FreeToolOverlay(FCaretOverlay); }

TCVTextLayer* TCVTextTool::ActiveTextLayer(TCVDocumentWindow* window) const
{
    TCVToolWindowContext context(window);
    return context.Context != nullptr ? AsTextLayer(GetActiveLayer(context.Context)) : nullptr;
}

// Gate for both key handlers: an edit must be running, the window's viewer must have the keyboard
// focus, and the active layer must be a text layer. Past this check the handlers may use the
// active text layer without testing it for null.
bool TCVTextTool::KeysReachLayer(TCVDocumentWindow* window) const
{
    if (!FEditing || window == nullptr)
        return false;
    TFGERotableImageViewer* view = window->Viewer();
    return view != nullptr && view->hasFocus() && ActiveTextLayer(window) != nullptr;
}

void TCVTextTool::LockInterface(TCVDocumentWindow*, bool lock)
{
    // Locking goes through during playback, but unlocking is skipped, so the shell's tool mode
    // stays as it is while events are being played.
    if (!lock && IsPlaybackActive())
        return;
    if (ToolShellLink.SetToolMode)
        ToolShellLink.SetToolMode(lock, KeptPalettes);
}

int32_t TCVTextTool::HitTest(TCVDocumentWindow* window, int32_t x, int32_t y, bool placeCaret)
{
    TCVToolWindowContext context(window);
    if (context.Context == nullptr)
        return -1;
    int32_t result = -1;
    // The loop does not stop at the first hit. It runs down to index 0 and each further hit
    // replaces the earlier one, so the lowest matching layer wins, and the caret position is
    // overwritten along with the index.
    for (int32_t i = GetLayerCount(context.Context) - 1; i >= 0; --i) {
        TCVTextLayer* layer = AsTextLayer(GetLayer(context.Context, i));
        if (layer == nullptr || !layer->Visible())
            continue;
        const TFGERect b = RoundedBounds(layer->Location());
        // Left and top belong to the layer, right and bottom do not: a layer from 10 to 50 is hit
        // at x = 10 and missed at x = 50. A layer of zero size, such as one just inserted, cannot
        // be hit.
        if (b.Left <= x && x < b.Right && b.Top <= y && y < b.Bottom) {
            result = i;
            if (placeCaret)
                PlaceTextCaret(layer, x - b.Left, y - b.Top, FCaretLine, FCaretColumn);
        }
    }
    return result;
}

// During an edit the text cursor is fixed. Otherwise it depends on whether a visible text layer
// lies under the pointer, which shows beforehand whether a click will open a layer or insert one.
TCursor TCVTextTool::GetCursor()
{
    if (FEditing)
        return crTextTool2;
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TFGERotableImageViewer* view = window != nullptr ? window->Viewer() : nullptr;
    if (view == nullptr)
        return crTextTool1;
    QPoint image = view->ControlToImage(view->mapFromGlobal(QCursor::pos()));
    // A position supplied by the viewer's own callback takes precedence over the real mouse
    // position. Both are in control coordinates and need converting before the hit test.
    if (view->CursorPos)
        image = view->ControlToImage(view->CursorPos());
    int32_t line = FCaretLine, column = FCaretColumn;
    const int32_t hit = HitTest(window, image.x(), image.y(), false);
    FCaretLine = line;
    FCaretColumn = column;
    return hit >= 0 ? crTextTool2 : crTextTool1;
}

void TCVTextTool::MouseMove(TCVDocumentWindow* window, const TCVToolInput&)
{
    if (IsToolDragging() || !HostReadyForUserAction() || window == nullptr)
        return;
    if (TFGERotableImageViewer* view = window->Viewer())
        SetControlCursor(view, GetCursor());
}

void TCVTextTool::MouseDown(TCVDocumentWindow* window, const TCVToolInput& input)
{
    FRightButton = false;
    if (!HostReadyForUserAction())
        return;
    // While an edit runs, a left click does nothing and does not move the caret. A right press is
    // just remembered, and MouseUp then opens the tool menu.
    if (FEditing) {
        if (input.Button == 1)
            FRightButton = true;
        return;
    }
    if (IsToolBusy())
        return;
    if (input.Button != 0) {
        FRightButton = true;
        return;
    }
    try {
        // This check stands before the first state change, so giving up here leaves no
        // half-started edit behind.
        if (!CheckMemoryForCommand(5, 4))
            return;
        // The flags end at different times: MouseUp clears dragging, while the tool stays busy
        // until FinishEditing.
        SetToolDragFlags(true, true);
        FWindow = window;
        FCaretLine = 0;
        FCaretColumn = 0;
        // The hit test also places the caret. On a miss the caret keeps the (0, 0) set just above,
        // which is the right start for a new, empty layer.
        FLayerIndex = HitTest(window, input.ImageX, input.ImageY, true);
        FEditingExisting = FLayerIndex >= 0;
        FEditing = true;
        // The shortcut state is taken before the lock switches the shortcuts
        // off; taken after it, the edit's end would leave them off for good.
        FSavedShortcuts = ToolShellLink.ShortcutsEnabled ? ToolShellLink.ShortcutsEnabled() : true;
        LockInterface(window, true);
        FClickPoint = QPoint(input.ImageX, input.ImageY);
        // ToggleCaret draws at a count of exactly zero, so each edit starts from there.
        FBusyCounter = 0;
        FSelectionHeld = false;
        FCaretShown = false;
        if (ToolShellLink.SetShortcutsEnabled)
            ToolShellLink.SetShortcutsEnabled(false);
        SetWindowSelectionOutline(window, false);
        // The held object must get one EndUpdate call. FinishEditing makes it and then clears the
        // pointer, so the destructor does not release it again.
        FHeldSelection = HoldWindowSelection(window, 0);
        FSelectionHeld = FHeldSelection != nullptr;
    } catch (...) {
        ShowCommandError();
    }
}

void TCVTextTool::ApplySettingsTo(TCVTextLayer* layer) const
{
    layer->SetFontName(FontName);
    layer->SetFontStyle(Style);
    layer->SetFontSize(Size);
    layer->SetAntiAliased(AntiAlias ? 1 : 0);
    // Color keeps red in the low byte, while the layer takes blue first: 0x0080FF is passed as 0,
    // 128, 255.
    layer->SetTextColor({uint8_t(Color >> 16), uint8_t(Color >> 8), uint8_t(Color)});
}

void TCVTextTool::MouseUp(TCVDocumentWindow* window, const TCVToolInput& input)
{
    // Acts on the release that belongs to the press which started the edit. Later left clicks in
    // the same edit set no dragging flag and skip this block.
    if (input.Button == 0 && IsToolDragging() && window != nullptr) {
        try {
            const TViewUpdate update(window);
            TCVToolWindowContext context(window);
            if (context.Context != nullptr) {
                if (FEditingExisting) {
                    SetActiveLayerIndex(context.Context, FLayerIndex);
                    // The undo step is opened before a key can change the layer; FinishEditing
                    // closes it with the matching EndTextEditUndo call.
                    BeginTextEditUndo(WindowAccessOf(window), GetActiveLayer(context.Context),
                                      TranslateText(QStringLiteral("Textebene bearbeiten")));
                } else {
                    // The earlier active index is kept for the undo step recorded at commit. The
                    // new layer goes directly above it: with layer 2 active it is inserted at 3.
                    FPreviousActiveIndex = GetActiveLayerIndex(context.Context);
                    AddTextLayer(context.Context, GetDefaultLayerName(context.Context), FPreviousActiveIndex + 1, 255,
                                 0, bmBlend, true);
                    FLayerIndex = GetActiveLayerIndex(context.Context);
                    if (TCVTextLayer* layer = AsTextLayer(GetActiveLayer(context.Context))) {
                        const float x = float(FClickPoint.x()), y = float(FClickPoint.y());
                        // The layer starts as an empty rectangle at the click point, with both
                        // corners equal.
                        layer->SetLocation({x, y, x, y});
                        ApplySettingsTo(layer);
                    }
                }
            }
            ShowTextButtons(true);
            if (FCaretOverlay == nullptr && window->Viewer() != nullptr && window->Viewer()->Overlays() != nullptr) {
                FCaretOverlay = static_cast<TCVTextCaretOverlay*>(TCVTextCaretOverlay::Create(window->Viewer()->Overlays()));
                // The viewer's collection may destroy the overlay before the tool does. Clearing
                // the pointer here keeps the tool from using or freeing it afterwards.
                FCaretOverlay->OnDestroy = [this](TFGECustomOverlay*) { FCaretOverlay = nullptr; };
            }
            FCaretTimer->start();
        } catch (...) {
            ShowCommandError();
        }
        UpdatePalettes(window, 1, 3);
    }
    if (TCVToolHost* host = GetToolHost())
        host->SetToolDragging(false);
    // The flag is cleared whatever happens, but the menu opens just for a right release during an
    // edit.
    if (FRightButton) {
        FRightButton = false;
        if (input.Button == 1 && FEditing)
            PopupToolMenu(this);
    }
}

double TCVTextTool::LineTop(TCVTextLayer* layer, int32_t line) const
{
    TCVTextLayerRenderer* renderer = layer->Renderer();
    if (line == 0 || renderer == nullptr)
        return 0;
    return std::nearbyint(double(renderer->GetFontHeight() + renderer->GetLineOffset()) * line);
}

void TCVTextTool::RefreshLayerRect(TCVDocumentWindow* window, TCVTextLayer* layer)
{
    RefreshRect(window, Grown(RoundedBounds(layer->Location()), layer->FontSize()));
}

// Covers just the band of the caret line, which is enough when text was inserted within that line.
// It reads the layer's bounds, so it has to run after the text is rendered.
void TCVTextTool::RefreshCaretLine(TCVDocumentWindow* window, TCVTextLayer* layer)
{
    const TFGERect b = RoundedBounds(layer->Location());
    const double lineOffset = layer->Renderer() != nullptr ? layer->Renderer()->GetLineOffset() : 0.0;
    const int32_t top = b.Top + int32_t(LineTop(layer, FCaretLine));
    RefreshRect(window, {b.Left, top, b.Right, top + layer->FontSize() + int32_t(lineOffset)});
}

void TCVTextTool::TextChanged(TCVTextLayer* layer)
{
    // Rendering comes before the callers' refresh, which uses the layer's new bounds and pixels.
    // The caret is taken down because its old place no longer fits the text.
    layer->RenderText();
    RemoveCaret();
}

void TCVTextTool::KeyDown(TCVDocumentWindow* window, uint16_t& key, TCVShiftSet)
{
    const TBusyScope busy(FBusyCounter);
    if (!KeysReachLayer(window))
        return;
    TCVTextLayer* layer = ActiveTextLayer(window);
    try {
        QStringList lines = layer->Lines();
        // A caret line that does not exist yet counts as empty, so moving the caret never reads
        // past the list.
        const auto length = [&lines](int32_t line) { return line < lines.size() ? int32_t(lines[line].size()) : 0; };
        bool changed = false;
        switch (key) {
        case vkEnd: FCaretColumn = lines.isEmpty() ? 0 : length(FCaretLine); changed = true; break;
        case vkHome: FCaretColumn = 0; changed = true; break;
        case vkLeft:
        case vkNumpad4:
            // At the start of a line the caret moves to the end of the line above; at the very
            // start of the text nothing happens.
            if (FCaretColumn > 0) {
                --FCaretColumn;
                changed = true;
            } else if (FCaretLine > 0) {
                --FCaretLine;
                FCaretColumn = length(FCaretLine);
                changed = true;
            }
            break;
        case vkRight:
        case vkNumpad6:
            if (lines.isEmpty())
                break;
            if (FCaretColumn == length(FCaretLine)) {
                if (FCaretLine + 1 < lines.size()) {
                    ++FCaretLine;
                    FCaretColumn = 0;
                    changed = true;
                }
            } else {
                ++FCaretColumn;
                changed = true;
            }
            break;
        case vkUp:
        case vkNumpad8:
            if (FCaretLine > 0) {
                --FCaretLine;
                // The column is cut to the length of the new line: from column 8 onto a line of 5
                // characters gives 5. The old column is not remembered for the next move.
                FCaretColumn = std::min(FCaretColumn, length(FCaretLine));
                changed = true;
            }
            break;
        case vkDown:
        case vkNumpad2:
            if (FCaretLine + 1 < lines.size()) {
                ++FCaretLine;
                FCaretColumn = std::min(FCaretColumn, length(FCaretLine));
                changed = true;
            }
            break;
        case vkEscape: FinishEditing(true, window); return;
        case vkBack:
        case vkTab:
        case vkReturn:
        case vkDelete: {
            // A new layer may have no lines at all, so the caret line is created before current
            // refers to it.
            PadLines(lines, FCaretLine);
            QString& current = lines[FCaretLine];
            FCaretColumn = std::min<int32_t>(FCaretColumn, int32_t(current.size()));
            bool whole = true;
            if (key == vkBack) {
                // Nothing precedes the start of the text, so the key is dropped before the layer
                // is written or rendered.
                if (FCaretLine == 0 && FCaretColumn == 0)
                    break;
                if (FCaretColumn == 0) {
                    // The text is copied because current refers into the list and is no longer
                    // valid after removeAt.
                    const QString text = current;
                    lines.removeAt(FCaretLine);
                    --FCaretLine;
                    if (!text.isEmpty())
                        lines[FCaretLine] += text;
                    FCaretColumn = int32_t(lines[FCaretLine].size());
                } else {
                    current.remove(FCaretColumn - 1, 1);
                    --FCaretColumn;
                }
            } else if (key == vkTab) {
                // A tab is stored as two spaces: in "ab" with the caret at column 1 it gives "a
                // b" and column 3.
                current.insert(FCaretColumn, QStringLiteral("  "));
                FCaretColumn += 2;
                whole = false;
            } else if (key == vkReturn) {
                // The part after the caret is saved before the line is cut. "Hello" at column 2
                // becomes "He" and "llo", with the caret at the start of the second line.
                const QString rest = current.mid(FCaretColumn);
                current.truncate(FCaretColumn);
                lines.insert(FCaretLine + 1, rest);
                ++FCaretLine;
                FCaretColumn = 0;
            } else {
                // Within a line the character after the caret goes; at its end the following line
                // is pulled up and joined on. At the end of the last line the text stays as it is.
                if (FCaretColumn < current.size())
                    current.remove(FCaretColumn, 1);
                else if (FCaretLine + 1 < lines.size())
                    lines[FCaretLine] += lines.takeAt(FCaretLine + 1);
            }
            // The bounds are taken before the new lines are set. Deleting or splitting can change
            // the layer's extent, so the old and the new area are both refreshed; otherwise
            // remains of the old text could stay visible.
            const TFGERect before = Grown(RoundedBounds(layer->Location()), layer->FontSize());
            layer->SetLines(lines);
            TextChanged(layer);
            if (whole) {
                RefreshRect(window, before);
                RefreshLayerRect(window, layer);
            } else {
                RefreshCaretLine(window, layer);
            }
            changed = true;
            break;
        }
        default: break;
        }
        if (changed) {
            RemoveCaret();
            // The scope above holds the counter at one, which would make ToggleCaret return at
            // once. It is lowered for this single call and raised again, so that the scope's own
            // decrement still balances. With the caret hidden just before, the toggle draws it at
            // the new position.
            --FBusyCounter;
            ToggleCaret();
            ++FBusyCounter;
        }
    } catch (...) {
        ShowCommandError();
    }
}

void TCVTextTool::KeyPress(TCVDocumentWindow* window, QChar& key)
{
    const TBusyScope busy(FBusyCounter);
    if (!KeysReachLayer(window) || !IsTextCharacter(key))
        return;
    TCVTextLayer* layer = ActiveTextLayer(window);
    try {
        QStringList lines = layer->Lines();
        PadLines(lines, FCaretLine);
        // The column is limited to the line's length before inserting, so the character cannot
        // land beyond the end and pad the line.
        FCaretColumn = std::min<int32_t>(FCaretColumn, int32_t(lines[FCaretLine].size()));
        lines[FCaretLine].insert(FCaretColumn, key);
        ++FCaretColumn;
        layer->SetLines(lines);
        TextChanged(layer);
        RefreshCaretLine(window, layer);
        --FBusyCounter;
        ToggleCaret();
        ++FBusyCounter;
    } catch (...) {
        ShowCommandError();
    }
}

void TCVTextTool::RemoveCaret()
{
    if (!FCaretShown)
        return;
    // The state is cleared even when the overlay is already gone, so the next toggle draws instead
    // of removing.
    FCaretShown = false;
    if (FCaretOverlay != nullptr) {
        FCaretOverlay->Shown = false;
        if (TFGECustomImage* view = FCaretOverlay->Collection() != nullptr ? FCaretOverlay->Collection()->Owner() : nullptr) {
            // QRect's right and bottom are the last pixels inside, hence the added 1 for the
            // exclusive edges. A caret from (100, 40) to (100, 64) invalidates {99, 39, 102, 66},
            // one spare pixel on each side.
            const QRect r = QRect(FCaretOverlay->Caret.p1(), FCaretOverlay->Caret.p2()).normalized().adjusted(-1, -1, 1, 1);
            view->InvalidateView({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        }
    }
}

void TCVTextTool::ToggleCaret()
{
    // A tick that arrives while a handler is changing the text is ignored, because line, column
    // and layer may not agree at that moment.
    if (!FEditing || FBusyCounter != 0)
        return;
    if (FCaretShown) {
        RemoveCaret();
        return;
    }
    TCVTextLayer* layer = ActiveTextLayer(FWindow);
    TFGERotableImageViewer* view = FWindow != nullptr ? FWindow->Viewer() : nullptr;
    if (layer == nullptr || view == nullptr)
        return;
    TCVTextLayerRenderer* renderer = layer->Renderer();
    const double lineOffset = renderer != nullptr ? renderer->GetLineOffset() : 0.0;
    const QStringList lines = layer->Lines();
    double width = 0;
    if (renderer != nullptr && FCaretLine < lines.size())
        width = std::nearbyint(renderer->GetTextWidth(lines[FCaretLine].left(FCaretColumn)));
    const TFGEFloatRect l = layer->Location();
    const double x = l.Left + lineOffset + width;
    const double y = l.Top + lineOffset + LineTop(layer, FCaretLine);
    // Both ends are converted separately, so the caret follows the zoom and rotation of the view.
    const QPoint a = view->ImageToControl(QPoint(int(std::nearbyint(x)), int(std::nearbyint(y))));
    const QPoint b = view->ImageToControl(QPoint(int(std::nearbyint(x)), int(std::nearbyint(y + layer->FontSize()))));
    FCaretShown = true;
    if (FCaretOverlay != nullptr) {
        FCaretOverlay->Caret = QLine(a, b);
        FCaretOverlay->Shown = true;
        const QRect r = QRect(a, b).normalized().adjusted(-1, -1, 1, 1);
        view->InvalidateView({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    }
}

// Does nothing without a running edit, so callers need not check first. The work on the document
// sits in its own try block, and the clean-up after it runs even if that work fails or there is no
// window; otherwise the interface would stay locked.
void TCVTextTool::FinishEditing(bool cancel, TCVDocumentWindow* window)
{
    if (!FEditing)
        return;
    if (window == nullptr)
        window = GetActiveDocumentWindow();
    ++FBusyCounter;
    FCaretTimer->stop();
    if (window != nullptr) {
        try {
            const TCVWaitCursorScope wait;
            TCVDocumentWindowAccess* access = WindowAccessOf(window);
            TCVToolWindowContext context(window);
            TCVLayer* layer = context.Context != nullptr ? GetLayer(context.Context, FLayerIndex) : nullptr;
            TFGERect committed {0, 0, 0, 0};
            if (cancel) {
                // An existing layer is handed back to the undo step opened in MouseUp, with the
                // cancel flag set. A new layer has no such step and is deleted.
                if (FEditingExisting) {
                    EndTextEditUndo(access, true);
                } else if (context.Context != nullptr && layer != nullptr) {
                    DeleteLayer(context.Context, FLayerIndex, true);
                    SetActiveLayerIndex(context.Context, GetActiveLayerIndex(context.Context) - 1);
                }
            } else {
                if (access != nullptr)
                    access->SetChangeFlags(uint8_t(access->ChangeFlags() | 3));
                if (FEditingExisting) {
                    EndTextEditUndo(access, false);
                } else if (TCVTextLayer* text = AsTextLayer(layer)) {
                    // The caption is derived from the text before the undo step is recorded. The
                    // step is also told whether a selection exists, so Deselect has to come after
                    // it.
                    text->CaptionFromText();
                    RecordNewLayerUndo(access, text, TranslateText(QStringLiteral("Textwerkzeug")), hiText,
                                       context.Context != nullptr && HasSelection(context.Context),
                                       FPreviousActiveIndex);
                    if (context.Context != nullptr)
                        Deselect(context.Context);
                }
                if (TCVTextLayer* text = AsTextLayer(layer)) {
                    text->SetNeedsRender(0);
                    // Playback must not record the edit it is replaying as a new event.
                    if (!IsPlaybackActive()) {
                        FTextEvent->CaptureTextLayer(true, text);
                        RecordEvent(FTextEvent.get());
                    }
                    committed = Grown(RoundedBounds(text->Location()), text->FontSize());
                }
            }
            RemoveCaret();
            // After a cancel there is no committed rectangle, and the layer may be gone, so the
            // whole view is refreshed.
            if (cancel)
                RefreshView(window, 1);
            else
                RefreshRect(window, committed);
            UpdatePalettes(window, 19, 7);
        } catch (...) {
            ShowCommandError();
        }
    }
    DropCaretOverlay();
    FCaretShown = false;
    ShowTextButtons(false);
    LockInterface(window, false);
    FBusyCounter = 0;
    FEditing = false;
    if (TCVToolHost* host = GetToolHost())
        host->SetToolBusy(false);
    if (FHeldSelection != nullptr)
        FHeldSelection->EndUpdate();
    FHeldSelection = nullptr;
    FSelectionHeld = false;
    if (ToolShellLink.SetShortcutsEnabled)
        ToolShellLink.SetShortcutsEnabled(FSavedShortcuts);
    SetWindowSelectionOutline(window, true);
    FWindow = nullptr;
}

// Serves both a running edit and a text layer that is merely active. During an edit neither an
// undo step nor an event is recorded here, because FinishEditing covers the edit as a whole.
void TCVTextTool::ApplyFormat(bool recordUndo, const TCVTextToolEvent* playbackEvent)
{
    const TBusyScope busy(FBusyCounter);
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TCVTextLayer* layer = ActiveTextLayer(window);
    if (layer == nullptr)
        return;
    try {
        const TFGERect before = RoundedBounds(layer->Location());
        {
            const TViewUpdate update(window);
            const TCVWaitCursorScope wait;
            TCVDocumentWindowAccess* access = WindowAccessOf(window);
            if (recordUndo && !FEditing) {
                if (access != nullptr)
                    access->SetChangeFlags(uint8_t(access->ChangeFlags() | 3));
                // Recorded before the settings are applied, while the layer still has its old
                // format.
                RecordCharacterFormatUndo(access, layer, TranslateText(QStringLiteral("Zeichenformat einstellen")));
            }
            if (IsPlaybackActive()) {
                if (playbackEvent != nullptr)
                    ApplyTextToolEvent(*playbackEvent, layer);
            } else {
                ApplySettingsTo(layer);
                layer->RenderText();
            }
            if (!FEditing && !IsPlaybackActive()) {
                FTextEvent->CaptureTextLayer(false, layer);
                RecordEvent(FTextEvent.get());
            }
        }
        RemoveCaret();
        const TFGERect after = RoundedBounds(layer->Location());
        // The refresh spans the old and the new bounds. If a smaller font shrinks {100, 50, 300,
        // 90} to {100, 50, 220, 74}, the whole former area is still redrawn and no old glyphs
        // remain.
        RefreshRect(window, {std::min(before.Left, after.Left), std::min(before.Top, after.Top),
                             std::max(before.Right, after.Right), std::max(before.Bottom, after.Bottom)});
        if (!FEditing)
            UpdatePalettes(window, 18, 4);
    } catch (...) {
        ShowCommandError();
    }
}

// Feeds a left press and release through the normal handlers, applies the event's text to the
// layer they activated, and commits. If the press did not start an edit, for example for lack of
// memory, the replay stops there.
void TCVTextTool::ReplayClick(int32_t x, int32_t y, const TCVTextToolEvent* event)
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    if (window == nullptr || window->Viewer() == nullptr)
        return;
    TCVToolInput input;
    input.ImageX = x;
    input.ImageY = y;
    const QPoint view = window->Viewer()->ImageToControl(QPoint(x, y));
    input.ViewX = view.x();
    input.ViewY = view.y();
    input.Button = 0;
    input.Shift = 0;
    MouseDown(window, input);
    if (!IsToolBusy() || !FEditing)
        return;
    {
        const TViewUpdate update(window);
        // Keeps the caret from being drawn during the replay. The block closes before
        // FinishEditing, which sets the counter to zero itself.
        const TBusyScope busy(FBusyCounter);
        MouseUp(window, input);
        if (event != nullptr) {
            TCVToolWindowContext context(window);
            if (context.Context != nullptr)
                ApplyTextToolEvent(*event, GetActiveLayer(context.Context));
        }
    }
    FinishEditing(false, window);
}

// Without a running edit canClose is left as the caller set it. Otherwise the answer arrives in
// the callback as the cancel flag and ends the edit before the window closes.
void TCVTextTool::CloseQuery(TCVDocumentWindow* window, bool& canClose)
{
    if (!FEditing)
        return;
    AskToFinishBeforeClose(TranslateText(QStringLiteral("Bearbeitung der Textebene vor Schließen bestätigen?")),
                           [this, window](bool cancel) { FinishEditing(cancel, window); }, canClose);
}

void TCVTextTool::DocumentChanged(TCVDocumentWindow* oldWindow, TCVDocumentWindow*)
{
    // The old window is passed on explicitly, since the null default would pick whichever window
    // is active now.
    if (oldWindow != nullptr)
        FinishEditing(false, oldWindow);
}

void TCVTextTool::ResetSettings()
{
    TCVDocumentWindow* window = GetActiveDocumentWindow();
    TCVToolWindowContext context(window);
    TCVLayer* layer = context.Context != nullptr ? GetActiveLayer(context.Context) : nullptr;
    // With no layer, or with a text layer active, the current settings are kept.
    if (layer == nullptr || layer->Kind() == kLayerKindText)
        return;
    FontName = QStringLiteral("Tahoma");
    Style = 0;
    Size = 24;
    AntiAlias = true;
    Color = ForegroundClassColor();
    if (ToolShellLink.SyncToolPropertiesPalette)
        ToolShellLink.SyncToolPropertiesPalette();
}

void TCVTextTool::SaveSettings(TGenericXMLParserUTF8& writer)
{
    writer.WriteString(SettingsSection, QStringLiteral("Font"), FontName);
    // The mask keeps the index within the four names whatever other bits Style holds.
    writer.WriteString(SettingsSection, QStringLiteral("Style"), StyleNames[Style & 3]);
    writer.WriteInteger(SettingsSection, QStringLiteral("Size"), Size);
    writer.WriteBool(SettingsSection, QStringLiteral("AntiAlias"), AntiAlias);
    writer.WriteColor(SettingsSection, QStringLiteral("Color"), Color);
}

// The current values serve as defaults, so a missing entry leaves its setting unchanged.
void TCVTextTool::LoadSettings(TGenericXMLParserUTF8& reader)
{
    FontName = reader.ReadString(SettingsSection, QStringLiteral("Font"), FontName);
    // A stored font may be absent on this machine, so the name is checked and replaced before a
    // layer can use it.
    if (!IsFontInstalled(FontName))
        FontName = QStringLiteral("Tahoma");
    QString style = reader.ReadString(SettingsSection, QStringLiteral("Style"), StyleNames[Style & 3]);
    // Upper-casing makes the comparison ignore case: "boldItalic" gives 3, and an unknown name
    // gives 0, the normal style.
    for (QChar& c : style)
        c = c.toUpper();
    Style = style == QStringLiteral("BOLD") ? 1 : style == QStringLiteral("ITALIC") ? 2 : style == QStringLiteral("BOLDITALIC") ? 3 : 0;
    Size = reader.ReadInteger(SettingsSection, QStringLiteral("Size"), Size);
    AntiAlias = reader.ReadBool(SettingsSection, QStringLiteral("AntiAlias"), AntiAlias);
    Color = reader.ReadColor(SettingsSection, QStringLiteral("Color"), Color);
}

void RegisterTextTool()
{
    // Registers a factory, so a tool is built when the factory is called and then belongs to the
    // caller.
    RegisterToolClass(tiText, [] { return std::unique_ptr<TCVGenericTool>(std::make_unique<TCVTextTool>()); });
}
