/*
 * Lists the active document's layers with thumbnails, mirrors the active layer's properties in the
 * controls and turns clicks, menus and drags into layer operations. Menu and button commands pass
 * through RunCommand to the operations further down, which replay calls directly. Those that
 * change layers here typically record undo, event and modification, then refresh view and
 * palettes. Other program parts are reached through the optional hooks in LayerPaletteServices.
 * m_ControlLock keeps the palette's own writes to its controls from being taken for user edits.
 * Rows hold plain layer pointers, so the list has to follow changes to the layers.
 */
#include "palettes/LayerPaletteFrameUnit.h"

#include "CVControls/CVLayerSelector.h"
#include "CVControls/CVSizeGrip.h"
#include "CVControls/CVSpinEditEx.h"
#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Buffer.h"
#include "engine/FGE_Document.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/MessageDialogs.h"
#include "history/DocumentWindowAccess.h"
#include "history/UndoRecording.h"
#include "operations/BitmapStretchingLib.h"
#include "operations/PaintFormHelper.h"
#include "operations/SelectionLib.h"
#include "palettes/LayerPaletteOptionsUnit.h"
#include "palettes/PaletteManagerUnit.h"
#include "palettes/SelectionPaletteFrameUnit.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>

// Hooks the surrounding program fills in. Call skips an empty one; where a hook's answer is
// needed, the place that asks has its own fallback.
TLayerPaletteServices LayerPaletteServices;
TLayerPaletteFrame* LayerPaletteFrame = nullptr;

// ---- the thumbnail ------------------------------------------------------------

void BuildLayerThumbnail(int32_t documentWidth, int32_t documentHeight, TCVLayer* layer, QImage& target,
                         const TCVCheckerboard& checkerboard)
{
    // Groups have no picture of their own, so the target is left untouched for them, as it is for
    // a null target or an empty document.
    if (layer == nullptr || layer->Kind() == kLayerKindGroup || target.isNull() || documentWidth <= 0
        || documentHeight <= 0)
        return;
    TFGEBitmap* bitmap = layer->Bitmap();
    // The picture is the document scaled to fit the target, not the layer scaled to fit: a small
    // layer appears small and at its place in the document.
    const TThumbnailGeometry g = ThumbnailGeometry(documentWidth, documentHeight, target.width(), target.height());
    const double s = g.Scale;
    const int32_t tw = g.Width;
    const int32_t th = g.Height;

    TFGEBackBuffer buffer;
    buffer.SetSize(tw, th, pfRGBA);
    if (buffer.IsEmpty())
        return;
    // Only a bitmap with alpha gets the checkerboard; an RGB bitmap, or a layer without one, is
    // drawn on opaque white.
    if (bitmap != nullptr && bitmap->Format() == pfRGBA) {
        static const uint32_t schemes[3][2] = {
            {0xFFCCCCCCu, 0xFFFFFFFFu}, {0xFF666666u, 0xFF999999u}, {0xFF000000u, 0xFF666666u}};
        // The squares keep their size on screen: one step more per doubling of the pixel density.
        const int32_t bit = std::clamp(checkerboard.SquareSize, 0, 3)
                            + std::max(0, int32_t(std::floor(std::log2(std::max(1.0, target.devicePixelRatio())))));
        // Size and scheme are clamped before use, since the scheme indexes a table of three rows.
        // A square is 1 << bit pixels wide: size 3 on a display of ratio 2 gives bit 3 + 1 = 4, so
        // 16 device pixels, which are 8 logical ones.
        const uint32_t* colours = schemes[std::clamp(checkerboard.Scheme, 0, 2)];
        for (int32_t y = 0; y < th; ++y) {
            uint32_t* row = buffer.ScanLine(y);
            const int32_t yb = (y >> bit) & 1;
            // A pixel takes the second colour when exactly one of its column and row squares is
            // odd, so the top left square always has the first colour.
            for (int32_t x = 0; x < tw; ++x)
                row[x] = colours[((x >> bit) & 1) != yb ? 1 : 0];
        }
    } else {
        buffer.Clear(0xFFFFFFFFu);
    }

    if (bitmap != nullptr && !bitmap->IsEmpty()) {
        const TFGEFloatRect& l = layer->Location();
        // Both edges are scaled and rounded separately. A layer from 10 to 20 at scale 0.0625
        // gives 0.625 and 1.25, both rounded to 1.
        TFGERect dest{int32_t(std::nearbyint(l.Left * s)), int32_t(std::nearbyint(l.Top * s)),
                      int32_t(std::nearbyint(l.Right * s)), int32_t(std::nearbyint(l.Bottom * s))};
        // Widens a layer that rounding has made empty or very thin to two pixels, so it stays
        // visible. The span 1 to 1 from such a rounding becomes 1 to 3.
        dest.Right = std::max(dest.Right, dest.Left + 2);
        dest.Bottom = std::max(dest.Bottom, dest.Top + 2);
        bitmap->BeginUpdate();
        // The thumbnail shows the layer's own content at full strength, so blend mode and opacity
        // are borrowed for the copy and put back afterwards. The copy reads them from the bitmap,
        // which is why the real layer is changed for a moment.
        const TFGEBlendMode mode = bitmap->BlendMode();
        const uint32_t alpha = bitmap->MasterAlpha();
        bitmap->SetBlendMode(bmBlend);
        bitmap->SetMasterAlpha(255);
        CopyRectToBackBuffer(bitmap, TFGERect{0, 0, bitmap->Width(), bitmap->Height()}, &buffer, bmBlend, dest);
        bitmap->SetBlendMode(mode);
        bitmap->SetMasterAlpha(alpha);
        bitmap->EndUpdate();
    }

    PlaceThumbnailImage(buffer, target);
}

// Fits the document into the target by its longer side and keeps the proportions. 512 x 256 into
// 64 x 64 gives scale 0.125 and 64 x 32. The lower bound 1 keeps extreme shapes visible: 1024 x 8
// has scale 0.0625, and 8 * 0.0625 = 0.5 would be floored to 0. The upper bound keeps the result
// inside a target that is not square.
TThumbnailGeometry ThumbnailGeometry(int32_t documentWidth, int32_t documentHeight, int32_t targetWidth,
                                     int32_t targetHeight)
{
    TThumbnailGeometry g;
    g.Scale = documentWidth > documentHeight ? double(targetWidth) / documentWidth : double(targetHeight) / documentHeight;
    g.Width = std::max(1, std::min(targetWidth, int32_t(std::floor(documentWidth * g.Scale))));
    g.Height = std::max(1, std::min(targetHeight, int32_t(std::floor(documentHeight * g.Scale))));
    return g;
}

// Centres a finished picture in the target on a white field with a grey border and draws a black
// frame around it. The target is converted in place, so the caller's image has the format ARGB32
// afterwards.
void PlaceThumbnailImage(TFGEBackBuffer& image, QImage& target)
{
    // Drawn in device pixels: on a high-density bitmap the frame lines are as
    // many pixels wide as one logical pixel holds, the picture keeps every pixel.
    const qreal ratio = target.devicePixelRatio();
    const int32_t line = std::max(1, int32_t(std::lround(ratio)));
    const int32_t bw = target.width();
    const int32_t bh = target.height();
    const int32_t tw = image.Width();
    const int32_t th = image.Height();
    // The rows are copied as raw 4-byte pixels further down, so the target needs a 32-bit format
    // first.
    target = target.convertToFormat(QImage::Format_ARGB32);
    // With ratio 1 the painters below work in device pixels, the same units as the row copy; the
    // real ratio is restored at the end.
    target.setDevicePixelRatio(1.0);
    {
        // The painter lives in its own block so that it has finished with the image before
        // scanLine writes to the pixels directly.
        QPainter painter(&target);
        painter.fillRect(0, 0, bw, bh, QColor(0x80, 0x80, 0x80));
        painter.fillRect(line, line, bw - 2 * line, bh - 2 * line, Qt::white);
    }
    // A 64 x 32 picture in a 64 x 64 target gets the offsets 0 and 16, leaving equal bands above
    // and below.
    const int32_t ox = (bw - tw) / 2;
    const int32_t oy = (bh - th) / 2;
    // Limits the copied width to what remains to the right of the offset; the loop condition does
    // the same for the rows, so the copy ends at the target's edge.
    const int32_t n = std::min(bw - ox, tw);
    for (int32_t y = 0; y < th && oy + y < bh; ++y)
        std::memcpy(target.scanLine(oy + y) + ptrdiff_t(ox) * 4, image.ScanLine(y), size_t(n) * 4);
    {
        // The black frame runs along the picture's left and top edge and just
        // outside its right and bottom edge.
        QPainter painter(&target);
        // One more than the picture, so that at line width 1 the right and bottom lines fall
        // beside it. With 32 rows from y = 16 the bottom line is at 16 + 33 - 1 = 48, one below
        // the last row 47. Lines that fall outside the target are clipped by the painter.
        const int32_t w = tw + 1;
        const int32_t h = th + 1;
        painter.fillRect(ox, oy, w, line, Qt::black);
        painter.fillRect(ox, oy + h - line, w, line, Qt::black);
        painter.fillRect(ox, oy, line, h, Qt::black);
        painter.fillRect(ox + w - line, oy, line, h, Qt::black);
    }
    target.setDevicePixelRatio(ratio);
}

// ---- the frame ------------------------------------------------------------------

namespace {

// Runs a hook if it is set and does nothing otherwise, so the palette also works where parts of
// the services are not connected. It suits hooks whose result is not needed.
template<class F, class... Args>
void Call(const F& hook, Args&&... args)
{
    if (hook)
        hook(std::forward<Args>(args)...);
}

// Holds the control lock for the length of a scope. While the counter is above 0 IsReady is false,
// so change handlers fired by the palette's own writes return at once. It counts instead of using
// a flag, so nested scopes work, and the destructor also releases it on an early return or an
// exception.
class TControlLock {
public:
    explicit TControlLock(int32_t& counter) : m_Counter(counter) { ++m_Counter; }
    ~TControlLock() { m_Counter = std::max(0, m_Counter - 1); }

private:
    int32_t& m_Counter;
};

// Binds the shared wait cursor to this palette's services, so the operations can open it without
// an argument. They close its scope before the final refresh.
class TWaitCursorScope : public TPaletteWaitCursor {
public:
    TWaitCursorScope() : TPaletteWaitCursor(LayerPaletteServices) {}
};

QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(24, 22);
    return button;
}

// The row's data is an untyped pointer that OnListViewBuildItem sets to the layer; the cast is
// right only as long as nothing else is stored there. A null item gives null.
TCVLayer* LayerOf(TCVSelectorItem* item)
{
    return item != nullptr ? static_cast<TCVLayer*>(SelectorItemData(item)) : nullptr;
}

} // namespace

TLayerPaletteFrame::TLayerPaletteFrame(QWidget* parent) : TCVPaletteFrame(parent)
{
    setObjectName(QStringLiteral("LayerPaletteFrame"));
    SetPaletteID(PaletteIdLayer);
    SetPaletteCaption(TranslateText(QStringLiteral("Ebenen")));
    SetPaletteResizeable(true);
    SetPaletteDragable(true);
    SetPaletteMinWidth(206);
    SetPaletteMinHeight(180);

    m_LayerSelector = new TCVLayerSelector(this);
    m_LayerSelector->setObjectName(QStringLiteral("LayerSelector"));
    m_LayerSelector->setCursor(Qt::OpenHandCursor);
    m_BlendmodeBox = new QComboBox(this);
    m_BlendmodeBox->setObjectName(QStringLiteral("BlendmodeBox"));
    // The list is filled before currentIndexChanged is connected further down, so the first
    // selected entry does not reach BlendmodeBoxChange.
    m_BlendmodeBox->addItems(BlendModeListCaptions());
    m_Label1 = new QLabel(TranslateText(QStringLiteral("Deckkraft:")), this);
    m_OpacitySlider = new TCVSpinEditEx(this);
    m_OpacitySlider->setObjectName(QStringLiteral("OpacitySlider"));
    m_OpacitySlider->SetMinValue(0);
    m_OpacitySlider->SetMaxValue(100);
    m_Label2 = new QLabel(TranslateText(QStringLiteral("Fixieren:")), this);
    // Makes the box and its picture for one lock. The box is returned and the picture comes back
    // through img; the event filter on the picture lets a click on it act as a click on the box.
    const auto lockControl = [this](const char* boxName, const char* imgName, const QString& glyph,
                                    const QString& tip, QLabel*& img) {
        auto* box = new QCheckBox(this);
        box->setObjectName(QString::fromLatin1(boxName));
        box->setToolTip(tip);
        img = new QLabel(glyph, this);
        img->setObjectName(QString::fromLatin1(imgName));
        img->setToolTip(tip);
        img->installEventFilter(this);
        return box;
    };
    m_PosLockedBox = lockControl("PosLockedBox", "PosLockedImg", QStringLiteral("\u2725"),
                                 TranslateText(QStringLiteral("Position fixieren")), m_PosLockedImg);
    m_TransLockedBox = lockControl("TransLockedBox", "TransLockedImg", QStringLiteral("\u25A6"),
                                   TranslateText(QStringLiteral("Transparenz fixieren")), m_TransLockedImg);
    m_AllLockedBox = lockControl("AllLockedBox", "AllLockedImg", QStringLiteral("\u25A0"),
                                 TranslateText(QStringLiteral("Alles fixieren")), m_AllLockedImg);
    m_DeleteLayerBtn = MakeButton(this, "DeleteLayerBtn", QStringLiteral("\u2716"), TranslateText(QStringLiteral("Ebene löschen")));
    m_NewLayerBtn = MakeButton(this, "NewLayerBtn", QStringLiteral("+"), TranslateText(QStringLiteral("Neue Ebene")));
    m_NewLayerGroupBtn =
        MakeButton(this, "NewLayerGroupBtn", QStringLiteral("\u25A4"), TranslateText(QStringLiteral("Neue Ebenengruppe")));
    m_MoveLayerDownBtn =
        MakeButton(this, "MoveLayerDownBtn", QStringLiteral("\u25BC"), TranslateText(QStringLiteral("Eine Ebene nach unten")));
    m_MoveLayerUpBtn =
        MakeButton(this, "MoveLayerUpBtn", QStringLiteral("\u25B2"), TranslateText(QStringLiteral("Eine Ebene nach oben")));
    // Layers can be dropped on this button; the selector reports such a drop through
    // OnListViewEndDraggingExternal.
    m_DeleteLayerBtn->setAcceptDrops(true);
    m_FrameSizeGrip = new TCVSizeGrip(this);
    m_FrameSizeGrip->setObjectName(QStringLiteral("FrameSizeGrip"));
    m_FrameSizeGrip->resize(14, 14);
    m_FrameSizeGrip->OnResizeForm = [this](QObject*) {
        if (PaletteManager != nullptr)
            PaletteManager->StartFrameResize(this);
    };
    BuildPopupMenus();

    // The selector's questions.
    TCVLayerSelector* selector = m_LayerSelector;
    // The row count comes from the document at each rebuild, so the palette keeps no list of its
    // own. With no document the list is empty.
    selector->OnListViewMeasureItem = [this](QObject*, int32_t& count) {
        count = m_Document ? GetLayerCount(m_Document.Context) : 0;
    };
    // Called with a layer index to build its row, or to leave it out with skip.
    selector->OnListViewBuildItem = [this](int32_t i, bool& skip, QString& caption, void*& data, bool& active) {
        TCVLayer* layer = m_Document ? GetLayer(m_Document.Context, i) : nullptr;
        if (layer == nullptr) {
            skip = true;
            return;
        }
        // The members of a collapsed group get no row. That is why row numbers and layer indexes
        // can differ, and the code takes a layer's index from the layer and not from its row.
        if (layer->Kind() != kLayerKindGroup && (layer->GroupFlags() & kGroupFlagChild)
            && !(layer->GroupFlags() & kGroupFlagExpanded)) {
            skip = true;
            return;
        }
        caption = layer->Name();
        data = layer;
        active = i == GetActiveLayerIndex(m_Document.Context);
    };
    // Fills the preview picture of a row. Text layers show the letter T, groups a plain
    // background, and other layers their thumbnail on the user's checkerboard.
    selector->OnListViewBuildPreview = [this](QObject*, int32_t i, QImage& preview, bool& handled, bool& warning) {
        handled = true;
        TCVLayer* layer = m_Document ? GetLayer(m_Document.Context, i) : nullptr;
        try {
            // Thrown to reach the catch below, so a missing layer gets the same plain background
            // and warning mark as a failed drawing.
            if (layer == nullptr)
                throw std::runtime_error("no layer");
            if (layer->Kind() == kLayerKindText) {
                DrawPreviewLetter(preview, QChar(84));
            } else if (layer->Kind() == kLayerKindGroup) {
                FillPreviewBackground(preview);
            } else {
                const TCVCheckerboard board =
                    LayerPaletteServices.Checkerboard ? LayerPaletteServices.Checkerboard() : TCVCheckerboard{};
                BuildLayerThumbnail(m_Document.Context->Document->Width(), m_Document.Context->Document->Height(),
                                    layer, preview, board);
            }
            warning = layer->WarningMark();
        } catch (...) {
            FillPreviewBackground(preview);
            warning = true;
        }
    };
    selector->OnListViewAllowDrawing = [this](bool& allow) { allow = bool(m_Document); };
    selector->OnListViewDrawItem = [this](TCVSelectorItem* item, TCVLayerSelectorDrawingItemResult& r) {
        TCVLayer* layer = LayerOf(item);
        if (layer == nullptr || !m_Document)
            return;
        // With no active layer the index is negative, and the max makes row 0 the highlighted one.
        r.Active = layer->Index() == std::max(0, GetActiveLayerIndex(m_Document.Context));
        r.IsGroup = layer->Kind() == kLayerKindGroup;
        r.InGroup = (layer->GroupFlags() & kGroupFlagChild) != 0;
        // The cast is valid because IsGroup has been tested first; for other layers the value is
        // 0.
        r.Collapsed = r.IsGroup && !static_cast<TCVGroupLayer*>(layer)->Expanded() ? 1 : 0;
        r.HasColor = (layer->ColorLabel() & 0xFF) != 0;
        r.Visible = r.GroupVisible = layer->Visible();
        r.PositionLocked = (layer->Locks() & kLayerLockPosition) != 0;
        r.TransparencyLocked = (layer->Locks() & kLayerLockTransparency) != 0;
        r.AllLocked = (layer->Locks() & kLayerLockAll) != 0;
        r.Color = LayerColorLabelColor(layer->ColorLabel());
    };
    selector->OnListViewGetItemCaption = [](TCVSelectorItem* item, QString& caption) {
        if (TCVLayer* layer = LayerOf(item))
            caption = layer->Name();
    };
    // The try keeps an exception of the refresh from passing through the selector; it goes to the
    // error hook instead.
    selector->OnListViewUpdateActiveItem = [this](QObject*) {
        try {
            RefreshControls();
        } catch (...) {
            Call(LayerPaletteServices.ShowCommandError);
        }
    };
    // Decides what a new list selection means. With eventValid the selected layer becomes the
    // active one, unless it is already. Without it the click was not meant as a choice, so the
    // list is set back to the active layer.
    selector->OnListViewSelectItem = [this](QObject*, TCVSelectorItem* selected, TCVSelectorItem* under, const QPoint&,
                                            bool eventValid) {
        if (m_LayerSelector->GetCount() <= 0)
            return;
        if (IsReady()) {
            TCVLayer* active = GetActiveLayer(m_Document.Context);
            if (eventValid) {
                TCVLayer* layer = LayerOf(selected);
                if (layer != nullptr && layer != active)
                    ActivateLayer(layer->Index());
            } else if (LayerOf(under) != nullptr && LayerOf(under) != active) {
                // A click on a visibility icon keeps the active layer: select
                // the row that shows it again.
                TControlLock lock(m_ControlLock);
                for (int32_t row = 0; row < m_LayerSelector->GetCount(); ++row) {
                    TCVSelectorItem* item = m_LayerSelector->GetItem(row);
                    if (LayerOf(item) == active) {
                        // The lock makes IsReady false while the row is selected again, so the
                        // selection event this may cause does not start another activation.
                        m_LayerSelector->SelectListItem(item, true);
                        m_LayerSelector->FocusListItem(item);
                        break;
                    }
                }
            }
        } else if (m_ControlLock > 0 && selected != nullptr) {
            m_LayerSelector->SelectListItem(selected, false);
        }
    };
    selector->OnListViewMouseUp = [this](QObject*, TCVSelectorItem* item, const QPoint& point) {
        TCVLayer* layer = LayerOf(item);
        if (layer != nullptr)
            RowMouseUp(layer, m_LayerSelector->ItemPosition(item), point);
    };
    selector->OnListViewDblClick = [this](QObject*, TCVSelectorItem* item, const QPoint& point) {
        TCVLayer* layer = LayerOf(item);
        // The left 20 pixels belong to the visibility icon, where two quick clicks are two toggles
        // and not a request for the properties.
        if (layer == nullptr || point.x() < 20 || !m_Document)
            return;
        if (layer->Kind() == kLayerKindGroup && point.y() >= 54)
            return;
        if (layer->Index() == 0 && HasBackgroundLayer(m_Document.Context))
            return;
        MenuLayerPropertiesClick();
    };
    selector->OnListViewContextPopup = [this](QObject*, TCVSelectorItem* item, const QPoint& point) {
        TCVLayer* layer = LayerOf(item);
        if (layer == nullptr || point.x() <= 20)
            return;
        // Groups have their own menu, which leaves out rasterizing and selecting the content.
        QMenu* menu = layer->Kind() == kLayerKindGroup ? m_GroupLayerPopupMenu : m_LayerPopupMenu;
        menu->popup(QCursor::pos());
    };
    selector->OnListViewAllowDragging = [this](bool& allow, TCVSelectorItem*& source) {
        // Refused until proven allowed, so an exception on the way leaves dragging off. The
        // background layer at index 0 cannot be dragged.
        allow = false;
        try {
            TCVLayer* layer = LayerOf(source);
            allow = IsReady() && layer != nullptr && GetLayerCount(m_Document.Context) > 0
                    && !(layer->Index() == 0 && HasBackgroundLayer(m_Document.Context));
        } catch (...) {
            Call(LayerPaletteServices.ShowCommandError);
            allow = false;
        }
    };
    selector->OnListViewDraggingOver = [this](TCVSelectorItem*& target, bool& allow) {
        // A null target means the pointer is over no row, and EndDragging then takes index 0 as
        // the goal. That place belongs to the background if there is one, so such a drop is
        // refused then.
        allow = target != nullptr || (m_Document && !HasBackgroundLayer(m_Document.Context));
    };
    selector->OnListViewEndDragging = [this](TCVSelectorItem*& source, TCVSelectorItem*& target) {
        TCVLayer* from = LayerOf(source);
        TCVLayer* to = LayerOf(target);
        RunCommand([this, from, to] { EndDragging(from, to); });
    };
    selector->OnListViewEndDraggingExternal = [this](TCVSelectorItem*&, QWidget*& destination) {
        // A drop on the delete button runs the same command as a click on it, question included.
        // Other destinations are ignored.
        if (destination == m_DeleteLayerBtn && m_DeleteLayerBtn->isEnabled())
            DeleteLayerBtnClick();
    };
    selector->OnListViewKeyPress = [this](QObject*, uint16_t& key, Qt::KeyboardModifiers shift) {
        // Keys are ignored while a mouse button is down, so a shortcut cannot change the layers in
        // the middle of a drag.
        if (!IsReady() || QGuiApplication::mouseButtons() != Qt::NoButton || !LayerPaletteServices.IsCustomCommandKey)
            return;
        if (LayerPaletteServices.IsCustomCommandKey(4, key, shift))
            DeleteSelectionContent();
        if (LayerPaletteServices.IsCustomCommandKey(3, key, shift))
            MenuSelectLayerAlphaClick();
    };

    // The controls.
    QObject::connect(m_BlendmodeBox, &QComboBox::currentIndexChanged, this, [this] { BlendmodeBoxChange(); });
    m_OpacitySlider->OnChange = [this](QObject*) { OpacitySliderChange(); };
    m_OpacitySlider->OnEnterPressed = [this](QObject*) { OpacitySliderEnterPressed(); };
    m_OpacitySlider->installEventFilter(this);
    // The palette's own writes (under the control lock) always pass.
    m_OpacitySlider->OnAllowEdit = [this](QObject*, bool& allow) { allow = m_ControlLock > 0 || IsReady(); };
    QObject::connect(m_PosLockedBox, &QCheckBox::clicked, this, [this] { LockBoxClick(m_PosLockedBox, 0); });
    QObject::connect(m_TransLockedBox, &QCheckBox::clicked, this, [this] { LockBoxClick(m_TransLockedBox, 1); });
    QObject::connect(m_AllLockedBox, &QCheckBox::clicked, this, [this] { LockBoxClick(m_AllLockedBox, 2); });
    QObject::connect(m_NewLayerBtn, &QToolButton::clicked, this, [this] { NewLayerBtnClick(); });
    QObject::connect(m_NewLayerGroupBtn, &QToolButton::clicked, this, [this] { NewLayerGroupBtnClick(); });
    QObject::connect(m_DeleteLayerBtn, &QToolButton::clicked, this, [this] { DeleteLayerBtnClick(); });
    QObject::connect(m_MoveLayerUpBtn, &QToolButton::clicked, this, [this] { MoveLayerUpBtnClick(); });
    QObject::connect(m_MoveLayerDownBtn, &QToolButton::clicked, this, [this] { MoveLayerDownBtnClick(); });
    // When the palette is activated, the next opacity change starts a new undo step.
    OnActivate = [this](QObject*) { m_OpacityUndo = true; };

    resize(220, 320);
    // Starts in the state without a document: buttons and property controls off and the list
    // empty, until AttachActiveDocument finds one.
    DetachDocument();
    AfterConstruction();
}

TLayerPaletteFrame::~TLayerPaletteFrame()
{
    if (LayerPaletteFrame == this)
        LayerPaletteFrame = nullptr;
}

// Builds three menus: the palette's own, the one for ordinary layers and the one for groups. They
// share handlers, and the digit at the end of an action's name tells the copies apart. Just before
// a menu opens, its entries take their enabled state from the main Layer menu, so the rules live
// in one place.
void TLayerPaletteFrame::BuildPopupMenus()
{
    const auto item = [this](QMenu* menu, const char* name, const char* caption, void (TLayerPaletteFrame::*handler)()) {
        QAction* action = menu->addAction(TranslateText(QString::fromUtf8(caption)));
        // The name is more than a label: the aboutToShow handlers find the action by it, and an
        // entry whose name does not match would keep its old state.
        action->setObjectName(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    m_PalettePopupMenu = new QMenu(this);
    item(m_PalettePopupMenu, "MenuNewLayer", "Neue Ebene...", &TLayerPaletteFrame::MenuNewLayerClick);
    item(m_PalettePopupMenu, "MenuDuplicateLayer", "Ebene duplizieren", &TLayerPaletteFrame::MenuDuplicateLayerClick);
    item(m_PalettePopupMenu, "MenuDeleteLayer", "Ebene löschen", &TLayerPaletteFrame::DeleteLayerBtnClick);
    m_PalettePopupMenu->addSeparator();
    item(m_PalettePopupMenu, "MenuLayerGroup", "Neue Ebenengruppe...", &TLayerPaletteFrame::MenuLayerGroupClick);
    m_PalettePopupMenu->addSeparator();
    item(m_PalettePopupMenu, "MenuLayerProperties", "Ebeneneigenschaften...",
         &TLayerPaletteFrame::MenuLayerPropertiesClick);
    m_PalettePopupMenu->addSeparator();
    item(m_PalettePopupMenu, "MenuRasterizeLayer", "Textebene rastern", &TLayerPaletteFrame::MenuRasterizeLayerClick);
    item(m_PalettePopupMenu, "MenuMergeVisible", "Sichtbare auf eine Ebene reduzieren",
         &TLayerPaletteFrame::MenuMergeVisibleClick);
    item(m_PalettePopupMenu, "MenuFlattenImage", "Auf Hintergrundebene reduzieren",
         &TLayerPaletteFrame::MenuFlattenImageClick);
    m_PalettePopupMenu->addSeparator();
    item(m_PalettePopupMenu, "MenuPaletteOptions", "Palettenoptionen...", &TLayerPaletteFrame::MenuPaletteOptionsClick);
    SetPaletteMenu(m_PalettePopupMenu);
    QObject::connect(m_PalettePopupMenu, &QMenu::aboutToShow, this, [this] {
        // During a busy session the main menu is not updated and the entries are switched off, the
        // palette options included.
        const bool busy = LayerPaletteServices.SessionBusy && LayerPaletteServices.SessionBusy();
        // Must run before the copying, which reads the states this call has just brought up to
        // date.
        if (!busy)
            Call(LayerPaletteServices.UpdateMainLayerMenu);
        // Takes the state of the main menu's entry for the palette's own entry. Without the
        // MainMenuItemEnabled hook the entry counts as enabled.
        const auto copy = [this, busy](const char* own, const char* main) {
            if (QAction* a = m_PalettePopupMenu->findChild<QAction*>(QString::fromLatin1(own)))
                a->setEnabled(!busy && (!LayerPaletteServices.MainMenuItemEnabled
                                        || LayerPaletteServices.MainMenuItemEnabled(QString::fromLatin1(main))));
        };
        copy("MenuNewLayer", "MenuNewLayerSubMenu");
        // New layer and new group are both governed by the same submenu of the main menu.
        copy("MenuLayerGroup", "MenuNewLayerSubMenu");
        copy("MenuDuplicateLayer", "MenuDuplicateLayer");
        copy("MenuDeleteLayer", "MenuDeleteLayer");
        copy("MenuLayerProperties", "MenuLayerProperties");
        copy("MenuRasterizeLayer", "MenuRasterize");
        copy("MenuMergeVisible", "MenuMergeVisible");
        copy("MenuFlattenImage", "MenuFlatten");
        if (QAction* a = m_PalettePopupMenu->findChild<QAction*>(QStringLiteral("MenuPaletteOptions")))
            a->setEnabled(!busy);
    });

    m_LayerPopupMenu = new QMenu(this);
    item(m_LayerPopupMenu, "MenuLayerProperties2", "Ebeneneigenschaften...",
         &TLayerPaletteFrame::MenuLayerPropertiesClick);
    m_LayerPopupMenu->addSeparator();
    item(m_LayerPopupMenu, "MenuDuplicateLayer2", "Ebene duplizieren", &TLayerPaletteFrame::MenuDuplicateLayerClick);
    item(m_LayerPopupMenu, "MenuDeleteLayer2", "Ebene löschen", &TLayerPaletteFrame::DeleteLayerBtnClick);
    m_LayerPopupMenu->addSeparator();
    item(m_LayerPopupMenu, "MenuRasterizeLayer2", "Textebene rastern", &TLayerPaletteFrame::MenuRasterizeLayerClick);
    item(m_LayerPopupMenu, "MenuSelectLayerAlpha", "Ebeneninhalt auswählen",
         &TLayerPaletteFrame::MenuSelectLayerAlphaClick);
    QObject::connect(m_LayerPopupMenu, &QMenu::aboutToShow, this, [this] {
        Call(LayerPaletteServices.UpdateMainLayerMenu);
        const auto copy = [this](const char* own, const char* main) {
            if (QAction* a = m_LayerPopupMenu->findChild<QAction*>(QString::fromLatin1(own)))
                a->setEnabled(!LayerPaletteServices.MainMenuItemEnabled
                              || LayerPaletteServices.MainMenuItemEnabled(QString::fromLatin1(main)));
        };
        copy("MenuLayerProperties2", "MenuLayerProperties");
        copy("MenuDuplicateLayer2", "MenuDuplicateLayer");
        copy("MenuDeleteLayer2", "MenuDeleteLayer");
        copy("MenuRasterizeLayer2", "MenuRasterize");
        // This entry does not take its state from the main menu, so the condition is stated here.
        // It matches the test in SelectLayerContent: not a group, and a bitmap with alpha. The
        // group test comes first, so Bitmap is not asked of a group.
        TCVLayer* active = m_Document ? GetActiveLayer(m_Document.Context) : nullptr;
        if (QAction* a = m_LayerPopupMenu->findChild<QAction*>(QStringLiteral("MenuSelectLayerAlpha")))
            a->setEnabled(active != nullptr && active->Kind() != kLayerKindGroup
                          && active->Bitmap()->Format() == pfRGBA);
    });

    m_GroupLayerPopupMenu = new QMenu(this);
    item(m_GroupLayerPopupMenu, "MenuDuplicateLayer3", "Ebenengruppe duplizieren",
         &TLayerPaletteFrame::MenuDuplicateLayerClick);
    item(m_GroupLayerPopupMenu, "MenuDeleteLayer3", "Ebenengruppe löschen", &TLayerPaletteFrame::DeleteLayerBtnClick);
    m_GroupLayerPopupMenu->addSeparator();
    item(m_GroupLayerPopupMenu, "MenuLayerProperties3", "Ebenengruppeneigenschaften...",
         &TLayerPaletteFrame::MenuLayerPropertiesClick);
    QObject::connect(m_GroupLayerPopupMenu, &QMenu::aboutToShow, this, [this] {
        Call(LayerPaletteServices.UpdateMainLayerMenu);
        const auto copy = [this](const char* own, const char* main) {
            if (QAction* a = m_GroupLayerPopupMenu->findChild<QAction*>(QString::fromLatin1(own)))
                a->setEnabled(!LayerPaletteServices.MainMenuItemEnabled
                              || LayerPaletteServices.MainMenuItemEnabled(QString::fromLatin1(main)));
        };
        copy("MenuDuplicateLayer3", "MenuDuplicateLayer");
        copy("MenuDeleteLayer3", "MenuDeleteLayer");
        copy("MenuLayerProperties3", "MenuLayerProperties");
    });
}

bool TLayerPaletteFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the field begins a new series of opacity changes, which gets an undo step of its
    // own.
    if (watched == m_OpacitySlider && event->type() == QEvent::FocusIn)
        OpacitySliderEnter();
    // A click on a lock image toggles its box when the box is enabled.
    if (event->type() == QEvent::MouseButtonRelease) {
        QCheckBox* box = watched == m_PosLockedImg     ? m_PosLockedBox
                         : watched == m_TransLockedImg ? m_TransLockedBox
                         : watched == m_AllLockedImg   ? m_AllLockedBox
                                                       : nullptr;
        if (box != nullptr && box->isEnabled()) {
            // click, unlike setChecked, emits the clicked signal and so reaches LockBoxClick just
            // as a click on the box does.
            box->click();
            return true;
        }
    }
    return TCVPaletteFrame::eventFilter(watched, event);
}

// Lays the controls out by hand: fixed rows at the top, the buttons at the bottom edge and the
// list in the space between. The opacity field is tied to the right edge and its label is placed
// leftwards from it; the lock boxes follow one another from the left.
void TLayerPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVPaletteFrame::resizeEvent(event);
    const int32_t w = width();
    const int32_t h = height();
    // The labels are sized before they are placed, because the positions next to them depend on
    // the width of their translated text.
    m_BlendmodeBox->setGeometry(4, 4, w - 8, 22);
    m_Label1->adjustSize();
    m_OpacitySlider->setGeometry(w - 64, 30, 60, 22);
    m_Label1->move(w - 64 - 4 - m_Label1->width(), 33);
    m_Label2->adjustSize();
    m_Label2->move(4, 58);
    int32_t x = 4 + m_Label2->width() + 4;
    const std::pair<QCheckBox*, QLabel*> locks[] = {
        {m_PosLockedBox, m_PosLockedImg}, {m_TransLockedBox, m_TransLockedImg}, {m_AllLockedBox, m_AllLockedImg}};
    for (const auto& [box, img] : locks) {
        box->adjustSize();
        box->move(x, 56);
        x += box->width();
        img->adjustSize();
        img->move(x, 58);
        x += img->width() + 8;
    }
    const int32_t top = 80;
    const int32_t buttonTop = h - m_NewLayerBtn->height();
    // At a height of 320 with 22 pixel buttons, buttonTop is 298 and the list gets 298 - 80 - 2 =
    // 216. The max keeps the height from going negative when the palette is very low.
    m_LayerSelector->setGeometry(0, top, w, std::max(0, buttonTop - top - 2));
    m_FrameSizeGrip->move(w - m_FrameSizeGrip->width(), h - m_FrameSizeGrip->height());
    int32_t bx = 4;
    for (QToolButton* button : {m_NewLayerBtn, m_NewLayerGroupBtn, m_MoveLayerUpBtn, m_MoveLayerDownBtn,
                                m_DeleteLayerBtn}) {
        button->move(bx, buttonTop);
        bx += button->width() + 2;
    }
}

// ---- document protocol ---------------------------------------------------------

bool TLayerPaletteFrame::IsReady() const
{
    return m_Document && !(LayerPaletteServices.SessionBusy && LayerPaletteServices.SessionBusy())
           && m_ControlLock == 0;
}

void TLayerPaletteFrame::AttachActiveDocument()
{
    // Without the hook, or with no document open, this yields an empty document, and the palette
    // goes into its detached state.
    m_Document = LayerPaletteServices.ActiveDocument ? LayerPaletteServices.ActiveDocument() : TLayerPaletteDocument{};
    if (!m_Document) {
        DetachDocument();
        return;
    }
    DocumentChanged(3);
}

// Switches everything off and forgets the document. It also serves as the initial state and may be
// called when nothing is attached.
void TLayerPaletteFrame::DetachDocument()
{
    m_LayerSelector->BeginUpdate();
    SetPropertyControlsEnabled(false);
    for (QToolButton* button : {m_NewLayerBtn, m_NewLayerGroupBtn, m_DeleteLayerBtn, m_MoveLayerUpBtn,
                                m_MoveLayerDownBtn})
        button->setEnabled(false);
    // The rows hold pointers to the document's layers, so they are removed before the document is
    // let go.
    m_LayerSelector->Clear();
    m_Document = {};
    m_LayerSelector->EndUpdate();
}

// Called after a change to the document. The two low bits of the flags tell the selector how to
// update its list; the controls are refreshed whatever the flags say.
void TLayerPaletteFrame::DocumentChanged(uint8_t flags)
{
    m_LayerSelector->UpdateList(flags & 3);
    m_LayerSelector->update();
    RefreshControls();
}

// Switches the controls of the layer's properties together, with their labels and lock pictures;
// the buttons below the list are handled separately.
void TLayerPaletteFrame::SetPropertyControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_BlendmodeBox, m_Label1, m_OpacitySlider, m_Label2,
                                                       m_PosLockedBox, m_TransLockedBox, m_AllLockedBox,
                                                       m_PosLockedImg, m_TransLockedImg, m_AllLockedImg})
        w->setEnabled(enabled);
}

// Brings the controls in line with the active layer. No active layer, or an RGB one, switches the
// properties and the delete and move buttons off. A group shows neutral values with the properties
// off. Other layers show their own values, and the buttons follow what the layer order allows.
void TLayerPaletteFrame::RefreshControls()
{
    if (!m_Document)
        return;
    // The setters below fire the change handlers; with the lock held these see IsReady false and
    // do not write the values back to the layer.
    TControlLock lock(m_ControlLock);
    m_LayerSelector->BeginUpdate();
    TCVDocumentContext* context = m_Document.Context;
    m_NewLayerBtn->setEnabled(true);
    m_NewLayerGroupBtn->setEnabled(true);
    TCVLayer* layer = GetActiveLayer(context);
    const int32_t count = GetLayerCount(context);
    if (layer == nullptr) {
        SetPropertyControlsEnabled(false);
        for (QToolButton* b : {m_DeleteLayerBtn, m_MoveLayerUpBtn, m_MoveLayerDownBtn})
            b->setEnabled(false);
        // This early return needs its own EndUpdate to match the BeginUpdate above.
        m_LayerSelector->EndUpdate();
        return;
    }
    const bool group = layer->Kind() == kLayerKindGroup;
    // A group has no bitmap, so mode, opacity and locks are not read from it.
    if (!group) {
        m_BlendmodeBox->setCurrentIndex(BlendModeToListIndex(layer->Bitmap()->BlendMode()));
        m_OpacitySlider->SetValue(OpacityByteToPercent(layer->Bitmap()->MasterAlpha()));
        m_PosLockedBox->setChecked(layer->Locks() & kLayerLockPosition);
        m_TransLockedBox->setChecked(layer->Locks() & kLayerLockTransparency);
        m_AllLockedBox->setChecked(layer->Locks() & kLayerLockAll);
    }
    if (layer->Kind() == kLayerKindText)
        Call(LayerPaletteServices.TextLayerActivated, layer);
    const int32_t index = layer->Index();
    if (!group && layer->Bitmap()->Format() == pfRGB) {
        SetPropertyControlsEnabled(false);
        for (QToolButton* b : {m_DeleteLayerBtn, m_MoveLayerUpBtn, m_MoveLayerDownBtn})
            b->setEnabled(false);
    } else {
        bool deleteEnabled = count > 1;
        if (group) {
            SetPropertyControlsEnabled(false);
            // Neutral values, so the controls do not go on showing the layer that was active
            // before.
            m_BlendmodeBox->setCurrentIndex(0);
            m_OpacitySlider->SetValue(100);
            m_PosLockedBox->setChecked(false);
            m_TransLockedBox->setChecked(false);
            m_AllLockedBox->setChecked(false);
            if (CountLayersOfKind(context, 2) == 1 && CountLayersOfKind(context, 4) == 0)
                deleteEnabled = false;
        } else {
            SetPropertyControlsEnabled(true);
            // A full lock already covers the two single ones, so their boxes are off while it is
            // set. This follows SetPropertyControlsEnabled, which would switch them on again.
            m_PosLockedBox->setEnabled(!m_AllLockedBox->isChecked());
            m_TransLockedBox->setEnabled(!m_AllLockedBox->isChecked());
        }
        m_DeleteLayerBtn->setEnabled(deleteEnabled);
        m_MoveLayerUpBtn->setEnabled(CanMoveLayerUp(context, index));
        m_MoveLayerDownBtn->setEnabled(CanMoveLayerDown(context, index));
    }
    m_LayerSelector->EndUpdate();
}

// ---- control handlers ---------------------------------------------------------------

void TLayerPaletteFrame::OpacitySliderChange()
{
    if (!IsReady() || (LayerPaletteServices.ConfirmEdits ? LayerPaletteServices.ConfirmEdits() : true))
        return;
    SetLayerOpacity(OpacityPercentToByte(m_OpacitySlider->Value()), GetActiveLayerIndex(m_Document.Context));
}

// The counterpart of OpacitySliderChange: it applies the value on Enter when edits have to be
// confirmed, and does nothing when they are applied at once.
void TLayerPaletteFrame::OpacitySliderEnterPressed()
{
    if (!IsReady() || !(LayerPaletteServices.ConfirmEdits ? LayerPaletteServices.ConfirmEdits() : true))
        return;
    SetLayerOpacity(OpacityPercentToByte(m_OpacitySlider->Value()), GetActiveLayerIndex(m_Document.Context));
}

void TLayerPaletteFrame::OpacitySliderEnter()
{
    m_OpacityUndo = true;
}

void TLayerPaletteFrame::BlendmodeBoxChange()
{
    if (!IsReady())
        return;
    TCVLayer* layer = GetActiveLayer(m_Document.Context);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup)
        return;
    // Compare modes, not list indexes: a mode without a row still changes
    // when its layer is given the first entry.
    const TFGEBlendMode chosen = ListIndexToBlendMode(m_BlendmodeBox->currentIndex());
    if (chosen != layer->Bitmap()->BlendMode())
        SetLayerBlendMode(layer, m_BlendmodeBox->currentIndex());
}

// The box has already changed when this runs, so its checked state is the wanted state. The types
// are 0 position, 1 transparency and 2 everything, as the constructor's connections pass them.
void TLayerPaletteFrame::LockBoxClick(QCheckBox* box, int32_t type)
{
    if (!IsReady())
        return;
    SetLayerLock(GetActiveLayer(m_Document.Context), box->isChecked(), type);
}

// Finds out which part of a row was hit. p is the row's top left corner, and both points are in
// the same coordinates. The icon ends at x + 16 and the thumbnail starts at x + 20, so a click
// hits at most one of them.
void TLayerPaletteFrame::RowMouseUp(TCVLayer* layer, const QPoint& p, const QPoint& point)
{
    if (!IsReady() || layer == nullptr)
        return;
    const int32_t h = m_LayerSelector->GetThumbnailWidth();
    const bool thumbnail = p.x() + 20 <= point.x() && point.x() <= p.x() + 20 + h && p.y() <= point.y()
                           && point.y() <= p.y() + h;
    // For a row at (0, 100) with thumbnail width 32 the icon covers x -2 to 16 and y 102 to 128,
    // and the thumbnail x 20 to 52 and y 100 to 132.
    const bool visibility = p.x() - 2 <= point.x() && point.x() <= p.x() + 16 && p.y() + 2 <= point.y()
                            && point.y() <= p.y() + h - 4;
    // The thumbnail hit is passed as the expansion flag, so a click on a group's picture opens or
    // closes the group.
    LayerRowClick(layer, visibility, thumbnail);
}

// Turns a drop into a move. Higher indexes are further up, and a missing target stands for the
// bottom, index 0.
void TLayerPaletteFrame::EndDragging(TCVLayer* source, TCVLayer* target)
{
    if (source == nullptr || !m_Document)
        return;
    const int32_t from = source->Index();
    int32_t to = target != nullptr ? target->Index() : 0;
    if (to == from)
        return;
    if (to < from && target != nullptr)
        to = to + 1;
    MoveLayerTo(TranslateText(QStringLiteral("Ebenen-Reihenfolge ändern")), from, to, 1);
}

// ---- user entry points ---------------------------------------------------------------

void TLayerPaletteFrame::RunCommand(const std::function<void()>& command)
{
    RunPaletteCommand(LayerPaletteServices, [this] { return IsReady(); }, command);
}

void TLayerPaletteFrame::NewLayerBtnClick()
{
    RunCommand([this] { CreateNewLayer(GetDefaultLayerName(m_Document.Context), 255, bmBlend, 0); });
}

void TLayerPaletteFrame::MenuNewLayerClick()
{
    // The variables hold the dialog's defaults and receive the user's choice. Without the hook, or
    // when the dialog is cancelled, no layer is made.
    RunCommand([this] {
        QString name = GetDefaultLayerName(m_Document.Context);
        uint8_t opacity = 255;
        TFGEBlendMode mode = bmBlend;
        uint32_t label = 0;
        if (LayerPaletteServices.NewLayerDialog && LayerPaletteServices.NewLayerDialog(name, opacity, mode, label))
            CreateNewLayer(name, opacity, mode, label);
    });
}

void TLayerPaletteFrame::NewLayerGroupBtnClick()
{
    RunCommand([this] { CreateNewLayerGroup(GetDefaultGroupName(m_Document.Context), 0); });
}

// The group version of MenuNewLayerClick; a group has only a name and a colour label to ask for.
void TLayerPaletteFrame::MenuLayerGroupClick()
{
    RunCommand([this] {
        QString name = GetDefaultGroupName(m_Document.Context);
        uint32_t label = 0;
        if (LayerPaletteServices.NewLayerGroupDialog && LayerPaletteServices.NewLayerGroupDialog(name, label))
            CreateNewLayerGroup(name, label);
    });
}

void TLayerPaletteFrame::DeleteLayerBtnClick()
{
    RunCommand([this] { DeleteLayerAt(GetActiveLayerIndex(m_Document.Context)); });
}

void TLayerPaletteFrame::MenuDuplicateLayerClick()
{
    RunCommand([this] { DuplicateLayerAt(GetActiveLayerIndex(m_Document.Context)); });
}

void TLayerPaletteFrame::MoveLayerUpBtnClick()
{
    RunCommand([this] {
        const int32_t active = GetActiveLayerIndex(m_Document.Context);
        // The Layer menu's rule: the background stays at the bottom.
        if (!CanMoveLayerUp(m_Document.Context, active))
            return;
        // A higher index is further up, so one step up is active + 1. The 0 at the end is stored
        // with the move and handed on when it is replayed.
        MoveLayerTo(TranslateText(QStringLiteral("Eine Ebene nach oben")), active, active + 1, 0);
    });
}

void TLayerPaletteFrame::MoveLayerDownBtnClick()
{
    RunCommand([this] {
        const int32_t active = GetActiveLayerIndex(m_Document.Context);
        // The Layer menu's rule: the background stays at the bottom.
        if (!CanMoveLayerDown(m_Document.Context, active))
            return;
        MoveLayerTo(TranslateText(QStringLiteral("Eine Ebene nach unten")), active, active - 1, 0);
    });
}

// Moves the active layer to the highest index in one step. Unlike the single step it passes
// variant 1 and uses a caption that tells groups from layers.
void TLayerPaletteFrame::MoveLayerToFront()
{
    RunCommand([this] {
        const int32_t active = GetActiveLayerIndex(m_Document.Context);
        // The Layer menu's rule: the background stays at the bottom.
        if (!CanMoveLayerUp(m_Document.Context, active))
            return;
        const bool group = GetLayerKind(m_Document.Context, active) == kLayerKindGroup;
        MoveLayerTo(TranslateText(group ? QStringLiteral("Ebenengruppe nach oben verschieben")
                                        : QStringLiteral("Ebene nach oben verschieben")),
                    active, GetLayerCount(m_Document.Context) - 1, 1);
    });
}

void TLayerPaletteFrame::MoveLayerToBack()
{
    RunCommand([this] {
        const int32_t active = GetActiveLayerIndex(m_Document.Context);
        // The Layer menu's rule: the background stays at the bottom.
        if (!CanMoveLayerDown(m_Document.Context, active))
            return;
        const bool group = GetLayerKind(m_Document.Context, active) == kLayerKindGroup;
        // The lowest free place is 1 when a background layer holds index 0, and 0 otherwise.
        MoveLayerTo(TranslateText(group ? QStringLiteral("Ebenengruppe nach unten verschieben")
                                        : QStringLiteral("Ebene nach unten verschieben")),
                    active, HasBackgroundLayer(m_Document.Context) ? 1 : 0, 1);
    });
}

// Edits name and colour label of the active layer; the background layer is excluded. The
// selector's double click ends here too.
void TLayerPaletteFrame::MenuLayerPropertiesClick()
{
    RunCommand([this] {
        TCVDocumentContext* context = m_Document.Context;
        TCVLayer* layer = GetActiveLayer(context);
        if (layer == nullptr || (layer->Index() == 0 && HasBackgroundLayer(context)))
            return;
        QString name = layer->Name();
        uint32_t label = layer->ColorLabel();
        if (!LayerPaletteServices.LayerPropertiesDialog
            || !LayerPaletteServices.LayerPropertiesDialog(layer->Kind() == kLayerKindGroup, name, label))
            return;
        {
            TWaitCursorScope wait;
            // Recorded before the layer is changed, so that the step can hold the old name and
            // label.
            RecordLayerPropertiesUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Ebeneneigenschaften")));
            // An empty name from the dialog keeps the old one, while the colour label is still
            // taken over.
            if (!name.isEmpty())
                layer->SetName(name);
            layer->SetColorLabel(label);
            Call(LayerPaletteServices.RecordLayerPropertiesEvent, TCVLayerPropertiesEventData{name, label});
            Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
        }
        Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(3), uint8_t(6));
    });
}

// The operation tests the layer's kind itself, so the command does nothing on a layer that is not
// text.
void TLayerPaletteFrame::MenuRasterizeLayerClick()
{
    RunCommand([this] { RasterizeTextLayerAt(GetActiveLayerIndex(m_Document.Context)); });
}

void TLayerPaletteFrame::MenuSelectLayerAlphaClick()
{
    RunCommand([this] { SelectLayerContent(GetActiveLayerIndex(m_Document.Context)); });
}

void TLayerPaletteFrame::MenuMergeVisibleClick()
{
    RunCommand([this] { MergeVisible(); });
}

void TLayerPaletteFrame::MenuFlattenImageClick()
{
    RunCommand([this] { FlattenImage(); });
}

void TLayerPaletteFrame::MergeDown()
{
    RunCommand([this] { MergeDownAt(GetActiveLayerIndex(m_Document.Context)); });
}

void TLayerPaletteFrame::UngroupActiveLayer()
{
    RunCommand([this] { UngroupLayerAt(GetActiveLayerIndex(m_Document.Context)); });
}

// Asks which locks to set and applies them to the members of the active group. LockGroupMembers
// checks that the active layer is a group.
void TLayerPaletteFrame::LockGroupedLayers()
{
    RunCommand([this] {
        uint8_t flags = 0;
        if (LayerPaletteServices.LockGroupedLayersDialog && LayerPaletteServices.LockGroupedLayersDialog(flags))
            LockGroupMembers(GetActiveLayer(m_Document.Context), flags);
    });
}

// Offers the removal only for a bitmap layer that has the effect, so no question appears for other
// layers. The answer Yes has the effect applied before it is removed.
void TLayerPaletteFrame::RemoveImpastoEffect()
{
    RunCommand([this] {
        const int32_t index = GetActiveLayerIndex(m_Document.Context);
        TCVLayer* layer = GetLayer(m_Document.Context, index);
        if (layer == nullptr || layer->Kind() != kLayerKindBitmap || !layer->HasImpasto())
            return;
        const bool apply =
            MessageDlg(TranslateText(QStringLiteral("Soll der Impasto-Effekt vor dem Löschen angewendet werden?")),
                       mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes;
        RemoveImpastoAt(index, apply);
    });
}

void TLayerPaletteFrame::MenuPaletteOptionsClick()
{
    // The one entry that works without a document.
    Call(LayerPaletteServices.BeginCommand);
    // The catch keeps an exception inside, so EndCommand follows BeginCommand on that way as well.
    try {
        TLayerPaletteOptionsForm form(this);
        form.SetPreviewSize(m_LayerSelector->PreviewSize());
        if (form.exec() == QDialog::Accepted)
            m_LayerSelector->SetPreviewSize(TCVLayerSelectorPreviewSize(form.GetPreviewSize()));
    } catch (...) {
        Call(LayerPaletteServices.ShowCommandError);
    }
    Call(LayerPaletteServices.EndCommand);
}

// Reached by key from the layer list. It needs a selection and a bitmap layer and leaves the
// deleting to the hook.
void TLayerPaletteFrame::DeleteSelectionContent()
{
    if (!m_Document || !HasSelection(m_Document.Context))
        return;
    TCVLayer* layer = GetActiveLayer(m_Document.Context);
    if (layer == nullptr || layer->Kind() != kLayerKindBitmap)
        return;
    // Erasing in a layer with alpha changes its transparency, so the transparency lock and the
    // full lock both forbid it. For an RGB layer the locks are not looked at.
    const bool rgb = layer->Bitmap()->Format() == pfRGB;
    if (rgb || !(layer->Locks() & (kLayerLockTransparency | kLayerLockAll)))
        Call(LayerPaletteServices.DeleteSelectionContent);
}

// ---- the operations ---------------------------------------------------------------------

void TLayerPaletteFrame::RecordTask(uint8_t task, int32_t a1, int32_t a2, int32_t a3)
{
    m_LayerTaskEvent = {task, a1, a2, a3};
    Call(LayerPaletteServices.RecordLayerTaskEvent, m_LayerTaskEvent);
}

// Closes an operation in a fixed order: mark modified, redraw, update the palettes. Each part can
// be left out, with 0 for modifiedBits or flags and a negative view. Operations that have already
// called MarkModified pass 0 first.
void TLayerPaletteFrame::Finish(uint8_t modifiedBits, int32_t view, uint8_t flags, uint8_t detail)
{
    if (modifiedBits != 0)
        Call(LayerPaletteServices.MarkModified, m_Document.Window, modifiedBits);
    if (view >= 0)
        Call(LayerPaletteServices.RefreshView, m_Document.Window, view);
    if (flags != 0)
        Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, flags, detail);
}

// Adds an empty layer with alpha in the size of the document, just above the active layer.
void TLayerPaletteFrame::CreateNewLayer(const QString& name, uint8_t opacity, TFGEBlendMode mode, uint32_t label)
{
    if (!m_Document)
        return;
    TCVDocumentContext* context = m_Document.Context;
    const int32_t w = context->Document->Width();
    const int32_t h = context->Document->Height();
    // Four bytes per pixel, computed in 64 bits because large images exceed 32: 50000 x 50000
    // pixels need 10,000,000,000 bytes.
    if (!CheckMemoryForCommand(2, int64_t(w) * int64_t(h) * 4))
        return;
    {
        TWaitCursorScope wait;
        // The old active index serves twice: the new layer goes in one above it, and the undo step
        // receives it. With no active layer, -1 + 1 gives index 0.
        const int32_t before = GetActiveLayerIndex(context);
        AddBitmapLayer(context, name, w, h, pfRGBA, 0, before + 1, opacity, label, mode, true);
        // Recorded after the layer is added, because the step refers to the new layer. It is
        // fetched as the active one, so it has to be active by now.
        RecordNewLayerUndo(m_Document.Window, GetActiveLayer(context), TranslateText(QStringLiteral("Neue Ebene")), 0,
                           false, before);
        // The mode is stored as its list index, which ReplayNewLayer turns back into a mode.
        m_NewLayerEvent = {0, name, opacity, int8_t(BlendModeToListIndex(mode)), label};
        Call(LayerPaletteServices.RecordNewLayerEvent, m_NewLayerEvent);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Finish(0, 0, 19, 7);
}

// Like CreateNewLayer, but a group has no pixels: there is no memory check and no redraw, and the
// event has kind 1 with opacity and mode left at 0.
void TLayerPaletteFrame::CreateNewLayerGroup(const QString& name, uint32_t label)
{
    if (!m_Document)
        return;
    TCVDocumentContext* context = m_Document.Context;
    const int32_t before = GetActiveLayerIndex(context);
    AddGroupLayer(context, name, before + 1, label, true);
    RecordNewLayerUndo(m_Document.Window, GetActiveLayer(context), TranslateText(QStringLiteral("Neue Ebenengruppe")),
                       0, false, before);
    m_NewLayerEvent = {1, name, 0, 0, label};
    Call(LayerPaletteServices.RecordNewLayerEvent, m_NewLayerEvent);
    Finish(1, -1, 3, 7);
}

// Asks whether a group is deleted with its members (laYes), without them (laNo) or not at all
// (laCancel). During playback no dialog may appear, so the answer comes from the A2 that
// DeleteLayerAt recorded; if no event is at hand, the answer is laYes. Outside playback the
// AskDeleteGroup hook takes precedence over the built-in dialog.
TLayerPaletteAnswer TLayerPaletteFrame::LayerTaskQuestionGroup(const QString& name)
{
    if (LayerPaletteServices.PlayingEvents && LayerPaletteServices.PlayingEvents()) {
        const TCVLayerTaskEventData* event =
            LayerPaletteServices.PlayedLayerTaskEvent ? LayerPaletteServices.PlayedLayerTaskEvent() : nullptr;
        if (event == nullptr)
            return laYes;
        return event->A2 != 0 ? laYes : laNo;
    }
    if (LayerPaletteServices.AskDeleteGroup)
        return LayerPaletteServices.AskDeleteGroup(name);
    const QString text =
        FormatMessageText(TranslateText(QStringLiteral("Möchten Sie die Ebenengruppe \"%s\" samt Inhalt oder ohne Inhalt löschen?")),
                          {name});
    // The form shows its buttons in kind order (Yes, No, Cancel) and the
    // captions go to them in that order.
    const int32_t answer = MessageDlgCustomButtons(
        text, mtConfirmation, Btn(mbYes) | Btn(mbNo) | Btn(mbCancel),
        {TranslateText(QStringLiteral("Gruppe und Inhalt")), TranslateText(QStringLiteral("Nur Gruppe")),
         TranslateText(QStringLiteral("Abbrechen"))});
    // A dismissed question (Esc, the close box) deletes nothing.
    if (answer == mrYes)
        return laYes;
    if (answer == mrNo)
        return laNo;
    return laCancel;
}

// The question for a single layer. Playback answers yes at once, since the event was recorded only
// after a deletion went ahead.
TLayerPaletteAnswer TLayerPaletteFrame::PlaybackQuestionLayer(const QString& name)
{
    if (LayerPaletteServices.PlayingEvents && LayerPaletteServices.PlayingEvents())
        return laYes;
    if (LayerPaletteServices.AskDeleteLayer)
        return LayerPaletteServices.AskDeleteLayer(name);
    const QString text = FormatMessageText(TranslateText(QStringLiteral("Möchten Sie die Ebene \"%s\"\rlöschen?")), {name});
    return MessageDlg(text, mtConfirmation, Btn(mbYes) | Btn(mbNo)) == mrYes ? laYes : laNo;
}

// Deletes a layer or group after asking. The question comes before anything is recorded, so a
// refusal leaves no undo step and no event.
void TLayerPaletteFrame::DeleteLayerAt(int32_t index)
{
    if (!m_Document)
        return;
    TCVDocumentContext* context = m_Document.Context;
    TCVLayer* layer = GetLayer(context, index);
    // A layer the deletion keeps (the background, the only layer) records
    // no step that would delete it on redo.
    if (layer == nullptr || !CanDeleteLayer(context, index))
        return;
    bool withMembers = false;
    if (layer->Kind() == kLayerKindGroup) {
        const TLayerPaletteAnswer answer = LayerTaskQuestionGroup(layer->Name());
        if (answer == laCancel)
            return;
        withMembers = answer == laYes;
    } else if (PlaybackQuestionLayer(layer->Name()) != laYes) {
        // A dismissed question counts as No.
        return;
    }
    {
        TWaitCursorScope wait;
        // The undo step is recorded while the layer still exists. After DeleteLayer the code works
        // with index and withMembers and no longer uses the layer pointer.
        if (layer->Kind() == kLayerKindGroup)
            RecordGroupDeletionUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Ebenengruppe löschen")),
                                    withMembers);
        else
            RecordLayerDeletionUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Ebene löschen")));
        DeleteLayer(context, index, withMembers);
        // The layer below becomes active: after deleting index 3 it is 2, and after deleting index
        // 0 it stays 0.
        SetActiveLayerIndex(context, std::clamp(index - 1, 0, GetLayerCount(context)));
        // The second value keeps the user's answer for a group, so playback can repeat it without
        // asking.
        RecordTask(1, index, withMembers ? 1 : 0);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Finish(0, 1, 19, 7);
}

// Copies a layer or a whole group and makes the copy active.
void TLayerPaletteFrame::DuplicateLayerAt(int32_t index)
{
    if (!m_Document)
        return;
    TCVDocumentContext* context = m_Document.Context;
    const int32_t count = GetLayerCount(context);
    if (count <= 0 || !CheckMemoryForCommand(0, 0))
        return;
    // An index outside the list is pulled to the nearest layer, so replay can pass the recorded
    // index unchecked.
    index = std::clamp(index, 0, count - 1);
    {
        TWaitCursorScope wait;
        const int32_t before = GetActiveLayerIndex(context);
        const bool group = GetLayerKind(context, index) == kLayerKindGroup;
        const int32_t copy = DuplicateLayer(context, index, true);
        // A negative index means that no copy was made; the operation then ends with nothing
        // recorded or refreshed.
        if (copy < 0)
            return;
        SetActiveLayerIndex(context, copy);
        TCVLayer* layer = GetLayer(context, copy);
        // Recorded after the copying, because the step refers to the copy. A group needs its own
        // kind of step, since its members were copied too.
        if (group)
            RecordGroupDuplicateUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Ebenengruppe duplizieren")),
                                     before);
        else
            RecordNewLayerUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Ebene duplizieren")), 0, false,
                               before);
        RecordTask(2, index);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Finish(0, 1, 19, 7);
}

// Carries out the moves of the buttons, menus, drags and replay. A move to the same place, a
// negative index or a document with a single layer ends it before an undo step is made.
void TLayerPaletteFrame::MoveLayerTo(const QString& caption, int32_t from, int32_t to, int32_t variant)
{
    if (!m_Document || from == to || from < 0 || to < 0 || GetLayerCount(m_Document.Context) <= 1)
        return;
    {
        TWaitCursorScope wait;
        // Recorded before the move, while the layers are still in their old order.
        RecordLayerOrderUndo(m_Document.Window, caption);
        // The layer may end up elsewhere than at the requested index, so the returned index is the
        // one made active. The event below keeps the requested values, which replay passes in
        // again.
        const int32_t moved = MoveLayer(m_Document.Context, from, to, variant != 0);
        SetActiveLayerIndex(m_Document.Context, moved);
        RecordTask(7, from, to, variant);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    }
    Finish(0, 1, 19, 7);
}

// Makes a layer active, from a click in the list or from replay. The change is recorded as an
// event and marks the document modified, but adds no undo step.
void TLayerPaletteFrame::ActivateLayer(int32_t index)
{
    if (!m_Document || m_Document.Window->DocumentViewer() == nullptr)
        return;
    TCVDocumentContext* context = m_Document.Context;
    // The inner max keeps the upper limit from falling below 0 in a document without layers, which
    // clamp does not allow.
    SetActiveLayerIndex(context, std::clamp(index, 0, std::max(0, GetLayerCount(context) - 1)));
    RefreshControls();
    RecordTask(4, index);
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    m_LayerSelector->update();
    Call(LayerPaletteServices.BroadcastCommand, 15);
}

// Acts on a click in a row; replay of task 5 comes in here too. For a group, expansion opens or
// closes it and visibility shows or hides it. For other layers the visibility flag toggles the
// layer, and a click elsewhere selects the layer's content if the modifier keys match.
void TLayerPaletteFrame::LayerRowClick(TCVLayer* layer, bool visibility, bool expansion)
{
    if (!m_Document || layer == nullptr)
        return;
    TCVDocumentContext* context = m_Document.Context;
    const int32_t index = layer->Index();
    if (layer->Kind() == kLayerKindGroup) {
        if (expansion) {
            // Task 5 covers both kinds of click: here the visibility value is 0 and the expansion
            // value 1, while ToggleVisibility records them the other way round.
            RecordTask(5, index, 0, 1);
            SetActiveLayerIndex(context, index);
            SetGroupExpanded(context, index, !static_cast<TCVGroupLayer*>(layer)->Expanded());
            Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
            Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(1), uint8_t(3));
        }
        if (visibility) {
            // Hiding a group affects its members, so the area to redraw is taken from their bounds
            // and not from the group itself.
            const TFGEFloatRect b = static_cast<TCVGroupLayer*>(layer)->GetChildrenBounds();
            ToggleVisibility(layer, TFGERect{int32_t(std::nearbyint(b.Left)), int32_t(std::nearbyint(b.Top)),
                                             int32_t(std::nearbyint(b.Right)), int32_t(std::nearbyint(b.Bottom))});
        }
        return;
    }
    if (visibility) {
        ToggleVisibility(layer, RoundedLayerLocation(layer));
    } else if (GetModifierKeys() == 4) {
        MenuSelectLayerAlphaClick();
    }
}

// The caller has checked document and layer and supplies the area to redraw, so only the part of
// the view that the layer covers is refreshed.
void TLayerPaletteFrame::ToggleVisibility(TCVLayer* layer, const TFGERect& area)
{
    const int32_t index = layer->Index();
    RecordTask(5, index, 1, 0);
    // The state is inverted and not set, and the event does not hold the result. Replay therefore
    // reaches the same state only if it starts from the same one.
    SetLayerVisible(m_Document.Context, index, !layer->Visible());
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    Call(LayerPaletteServices.BroadcastCommand, 15);
    m_LayerSelector->update();
    Call(LayerPaletteServices.RefreshRect, m_Document.Window, area);
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(16), uint8_t(0));
}

// Sets a layer's opacity, 0 to 255. An unchanged value returns early and leaves m_OpacityUndo set,
// so the series still gets its undo step with the first real change.
void TLayerPaletteFrame::SetLayerOpacity(uint8_t value, int32_t index)
{
    if (!m_Document || index < 0)
        return;
    TCVLayer* layer = GetLayer(m_Document.Context, index);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup || layer->Bitmap()->MasterAlpha() == value)
        return;
    // Only the first change of a series records an undo step, and it does so before the new value
    // is set. Dragging from 100 to 80 percent may call this many times, yet one undo goes back to
    // 100.
    const bool undo = m_OpacityUndo;
    if (undo)
        RecordLayerKindPropertiesUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Deckkraft ändern")));
    layer->Bitmap()->SetMasterAlpha(value);
    RecordTask(8, index, value);
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    Call(LayerPaletteServices.RefreshRect, m_Document.Window, RoundedLayerLocation(layer));
    // The wider update is needed only when an undo step was added; the later changes of a series
    // ask for less.
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(undo ? 18 : 16), uint8_t(undo ? 4 : 0));
    m_OpacityUndo = false;
}

// Sets or clears one lock of a layer that is not a group. A lock already in the wanted state
// changes nothing and records nothing.
void TLayerPaletteFrame::SetLayerLock(TCVLayer* layer, bool state, int32_t type)
{
    if (!m_Document || layer == nullptr || layer->Kind() == kLayerKindGroup || type < 0 || type > 2)
        return;
    // Type 0, 1 or 2 picks the bit 1, 2 or 4. With locks 1, setting type 2 gives 1 | 4 = 5, and
    // clearing type 0 from that gives 4.
    const uint8_t bit = uint8_t(1u << type);
    if (((layer->Locks() & bit) != 0) == state)
        return;
    const uint8_t flags = state ? uint8_t(layer->Locks() | bit) : uint8_t(layer->Locks() & ~bit);
    SetLayerFlags(m_Document.Context, layer->Index(), flags);
    RecordTask(3, layer->Index(), state ? 1 : 0, type);
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(3), uint8_t(4));
    // Setting or clearing the full lock also decides whether the other two boxes are enabled.
    RefreshControls();
}

// Takes the position in the blend mode list, not the mode, because that is what the event stores.
// It does not compare with the current mode; BlendmodeBoxChange does that before calling.
void TLayerPaletteFrame::SetLayerBlendMode(TCVLayer* layer, int32_t listIndex)
{
    if (!m_Document || layer == nullptr)
        return;
    RecordLayerKindPropertiesUndo(m_Document.Window, layer, TranslateText(QStringLiteral("Füllmethodenänderung")));
    if (layer->Kind() != kLayerKindGroup)
        layer->Bitmap()->SetBlendMode(ListIndexToBlendMode(listIndex));
    RecordTask(6, layer->Index(), listIndex);
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    Call(LayerPaletteServices.RefreshRect, m_Document.Window, RoundedLayerLocation(layer));
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(18), uint8_t(4));
}

// Gives the members of a group the same locks. The flags replace what each member had, so 0
// releases them all and 5 sets bits 1 and 4. An empty group returns early and leaves no undo step.
void TLayerPaletteFrame::LockGroupMembers(TCVLayer* group, uint8_t flags)
{
    if (!m_Document || group == nullptr || group->Kind() != kLayerKindGroup)
        return;
    auto* g = static_cast<TCVGroupLayer*>(group);
    if (g->ChildCount() < 1)
        return;
    RecordGroupMembersUndo(m_Document.Window, group, TranslateText(QStringLiteral("Alle Ebenen in Gruppe fixieren")));
    for (TCVLayer* member : g->Children())
        member->SetLocks(flags & 7);
    RecordTask(11, group->Index(), flags & 7);
    Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(1));
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(3), uint8_t(4));
    RefreshControls();
}

void TLayerPaletteFrame::FlattenImage()
{
    if (!m_Document)
        return;
    // The shell's command does the memory check, undo, event and refresh.
    Call(LayerPaletteServices.FlattenImage);
    // The hook may have replaced the layers, so the controls are read again from the layer that is
    // active now.
    RefreshControls();
}

// Dissolves a group and keeps its members. It is the deletion of a group without its content, but
// with no question, its own caption and task 10, so replay can tell the two apart.
void TLayerPaletteFrame::UngroupLayerAt(int32_t index)
{
    if (!m_Document || GetLayerKind(m_Document.Context, index) != kLayerKindGroup)
        return;
    TCVDocumentContext* context = m_Document.Context;
    {
        TWaitCursorScope wait;
        RecordGroupDeletionUndo(m_Document.Window, GetLayer(context, index),
                                TranslateText(QStringLiteral("Ebenengruppierung aufheben")), false);
        DeleteLayer(context, index, false);
        SetActiveLayerIndex(context, std::clamp(index - 1, 0, GetLayerCount(context)));
        RecordTask(10, index);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Finish(0, 0, 19, 7);
}

// The work is left to the hook. apply says whether the effect is applied to the layer before it is
// removed.
void TLayerPaletteFrame::RemoveImpastoAt(int32_t index, bool apply)
{
    if (!m_Document)
        return;
    Call(LayerPaletteServices.RemoveImpasto, index, apply);
}

// The merging is done by the hook; the palette only brings its controls up to date with the layer
// that is active afterwards.
void TLayerPaletteFrame::MergeDownAt(int32_t index)
{
    if (!m_Document)
        return;
    Call(LayerPaletteServices.MergeDown, index);
    RefreshControls();
}

void TLayerPaletteFrame::MergeVisible()
{
    if (!m_Document)
        return;
    Call(LayerPaletteServices.MergeVisible);
    RefreshControls();
}

// Turns a text layer into pixels; other kinds return before anything is recorded. The undo step
// comes first, while the layer is still text.
void TLayerPaletteFrame::RasterizeTextLayerAt(int32_t index)
{
    if (!m_Document || GetLayerKind(m_Document.Context, index) != kLayerKindText)
        return;
    {
        TWaitCursorScope wait;
        RecordRasterizeTextUndo(m_Document.Window, GetLayer(m_Document.Context, index),
                                TranslateText(QStringLiteral("Textebene rastern")));
        RasterizeTextLayer(m_Document.Context, index);
        RecordTask(15, index);
        Call(LayerPaletteServices.MarkModified, m_Document.Window, uint8_t(3));
    }
    Finish(0, -1, 3, 5);
    RefreshControls();
}

// Makes a selection from the opacity of a layer. That needs alpha, so groups and RGB layers are
// left out.
void TLayerPaletteFrame::SelectLayerContent(int32_t index)
{
    if (!m_Document)
        return;
    TCVLayer* layer = GetLayer(m_Document.Context, index);
    if (layer == nullptr || layer->Kind() == kLayerKindGroup || layer->Bitmap()->Format() != pfRGBA)
        return;
    // Checks for width x height, a quarter of what CreateNewLayer asks for with its four bytes per
    // pixel.
    if (!CheckMemoryForCommand(2, int64_t(layer->Bitmap()->Width()) * int64_t(layer->Bitmap()->Height())))
        return;
    {
        TWaitCursorScope wait;
        const QString caption = TranslateText(QStringLiteral("Ebeneninhalt auswählen"));
        // An existing selection has to be recorded before it is replaced. A newly created one can
        // be recorded only once it exists, hence the two calls on either side of
        // SelectLayerOpacity.
        const bool had = HasSelection(m_Document.Context);
        if (had)
            RecordSelectionChangeUndo(m_Document.Window, caption);
        SelectLayerOpacity(m_Document.Context, layer);
        if (!had)
            RecordSelectionCreateUndo(m_Document.Window, caption);
        Call(LayerPaletteServices.RecordSelectLayerContentEvent, index);
    }
    Call(LayerPaletteServices.RefreshView, m_Document.Window, 0);
    // The selection palette is optional and may not have been created.
    if (SelectionPaletteFrame != nullptr)
        SelectionPaletteFrame->ValidateSelection();
    Call(LayerPaletteServices.UpdatePalettes, m_Document.Window, uint8_t(10), uint8_t(4));
}

// ---- replay ---------------------------------------------------------------------------

bool TLayerPaletteFrame::ReplayIndexValid(int32_t index)
{
    return m_Document && index >= 0 && index < GetLayerCount(m_Document.Context);
}

// Reports a task that does not fit the document. Only the first one is reported; while
// m_ReplayReported is set, further ones are skipped silently, so a long playback does not repeat
// the message.
void TLayerPaletteFrame::SkipReplay(const TCVLayerTaskEventData& event)
{
    if (m_ReplayReported)
        return;
    m_ReplayReported = true;
    Call(LayerPaletteServices.ReportSkippedReplay,
         FormatMessageText(TranslateText(QStringLiteral("Ebenenaufgabe %s passt nicht zum Dokument und wurde übersprungen.")),
                           {QString::number(event.Task)}));
}

// Repeats a recorded layer task. The first switch checks the values against the current document,
// the second runs the operation. The operations are called directly and not through RunCommand. A1
// is the layer's index in the tasks that need one; A2 and A3 depend on the task.
void TLayerPaletteFrame::ReplayLayerTask(const TCVLayerTaskEventData& e)
{
    if (!m_Document)
        return;
    const bool index = ReplayIndexValid(e.A1);
    // Yes or no values were recorded as 0 or 1; anything else marks the event as not fitting.
    const auto bit = [](int32_t v) { return v == 0 || v == 1; };
    bool valid = true;
    switch (e.Task) {
    case 1: valid = index && bit(e.A2); break;
    case 2: valid = true; break; // clamped by the duplicate itself
    case 3: valid = index && bit(e.A2) && e.A3 >= 0 && e.A3 <= 2; break;
    case 4: valid = true; break; // clamped by the activation itself
    case 5: valid = index && bit(e.A2) && bit(e.A3); break;
    // -1 is let through here as the lowest list index; the upper limit is the number of entries in
    // the list.
    case 6: valid = index && e.A2 >= -1 && e.A2 < kBlendModeListCount; break;
    case 7: valid = index && ReplayIndexValid(e.A2) && bit(e.A3); break;
    case 8: valid = index; break;
    // Both tasks remove an impasto effect. Task 9 carries no choice and runs without applying it;
    // task 18 has the choice in A2, so that value is checked as well.
    case 9: case 18: valid = index && (e.Task == 9 || bit(e.A2)); break;
    case 10: case 13: case 15: case 16: case 17: valid = index; break;
    case 11: valid = index && e.A2 >= 0 && e.A2 <= 7; break;
    case 12: case 14: valid = true; break;
    default: valid = false; break;
    }
    if (!valid) {
        SkipReplay(e);
        return;
    }
    TCVLayer* layer = GetLayer(m_Document.Context, e.A1);
    switch (e.Task) {
    case 1: DeleteLayerAt(e.A1); break;
    case 2: DuplicateLayerAt(e.A1); break;
    case 3: SetLayerLock(layer, e.A2 != 0, e.A3); break;
    case 4: ActivateLayer(e.A1); break;
    // Same order as recorded: A2 is the visibility click, A3 the expansion click.
    case 5: LayerRowClick(layer, e.A2 != 0, e.A3 != 0); break;
    case 6: SetLayerBlendMode(layer, e.A2); break;
    case 7: MoveLayerTo(TranslateText(QStringLiteral("Ebenen-Reihenfolge ändern")), e.A1, e.A2, e.A3); break;
    case 8: SetLayerOpacity(uint8_t(e.A2 & 0xFF), e.A1); break;
    case 9: RemoveImpastoAt(e.A1, false); break;
    case 10: UngroupLayerAt(e.A1); break;
    // The mask repeats the range checked above, 0 to 7, one bit for each of the three locks.
    case 11: LockGroupMembers(layer, uint8_t(e.A2 & 7)); break;
    case 12: FlattenImage(); break;
    case 13: MergeDownAt(e.A1); break;
    case 14: MergeVisible(); break;
    case 15: RasterizeTextLayerAt(e.A1); break;
    case 16:
    case 17:
        // The two mirror tasks differ only in the direction passed, 0 for task 16 and 1 for task
        // 17, and they apply to bitmap layers alone.
        if (layer != nullptr && layer->Kind() == kLayerKindBitmap)
            Call(LayerPaletteServices.MirrorLayer, e.A1, e.Task == 16 ? 0 : 1);
        break;
    case 18: RemoveImpastoAt(e.A1, e.A2 != 0); break;
    default: break;
    }
}

// Repeats a recorded creation with the stored values and without a dialog. Kind 0 is a layer and
// kind 1 a group, as CreateNewLayer and CreateNewLayerGroup record them; another kind is ignored.
void TLayerPaletteFrame::ReplayNewLayer(const TCVNewLayerEventData& e)
{
    if (!m_Document)
        return;
    if (e.Kind == 0)
        CreateNewLayer(e.Name, e.Opacity, ListIndexToBlendMode(e.BlendModeIndex), e.ColorLabel);
    else if (e.Kind == 1)
        CreateNewLayerGroup(e.Name, e.ColorLabel);
}
