/*
 * Edits a private copy of a gradient as a chain of segments, each with a start, a midpoint and an
 * end between 0 and 1. LoadFromLibrary or LoadGradient fills the copy, and the library changes
 * only when StoreToLibrary is called. DrawStrip paints the gradient and records a hit rectangle
 * for each marker; the position in that list is the index that m_Selected, SelectMarker,
 * ApplyEdits and DeleteSelectedStop share. SelectMarker carries values from the gradient to the
 * controls, ApplyEdits carries them back, and m_UpdateCount keeps the first from triggering the
 * second.
 */
#include "dialogs/GradientEditorFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "dialogs/DialogControls.h"
#include "foundation/ColorConversionLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "presets/ColorManager.h"
#include "presets/PresetServices.h"

#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

TGradientEditorServices GradientEditorServices;

namespace {

const QString DialogSectionName = QStringLiteral("GradientEditorDialog");
constexpr int32_t StripWidth = 284;
constexpr int32_t StripHeight = 56;

int32_t RoundInt(double value)
{
    return static_cast<int32_t>(std::nearbyint(value));
}

// Pixel offset from the left end of the strip, not a label coordinate; DrawStrip adds the margin
// for each marker shape.
int32_t StripX(float position)
{
    return RoundInt(double(position) * GradientStripSpan);
}

QColor ToQColor(const TCVGradientColor& colour)
{
    auto byte = [](float v) { return std::clamp(RoundInt(double(v) * 255.0), 0, 255); };
    return QColor(byte(colour.Red), byte(colour.Green), byte(colour.Blue));
}

// The opacity comes in separately because it is edited in OpacityEdit; the alpha of the QColor
// itself is ignored.
TCVGradientColor FromQColor(const QColor& colour, float alpha)
{
    return MakeGradientColor(float(colour.red()) / 255.0f, float(colour.green()) / 255.0f,
                             float(colour.blue()) / 255.0f, alpha);
}

// (end - start) / (middle - start): where the midpoint sits, kept while a
// neighbouring stop moves.
float MiddleRatio(const TCVGradientSegment& s)
{
    // For a segment from 0.2 to 0.6 with its midpoint at 0.4 this is 0.4 / 0.2 = 2. The comparison
    // keeps the divisor above zero.
    return s.Middle > s.Start ? (s.End - s.Start) / (s.Middle - s.Start) : 0.001f;
}

// The midpoint back at its ratio, kept inside its segment.
void PlaceMiddle(TCVGradientSegment& s, float ratio)
{
    // With ratio 2 and the start moved from 0.2 to 0.3, the midpoint becomes 0.3 + 0.3 / 2 = 0.45,
    // still halfway.
    s.Middle = std::clamp(s.Start + (s.End - s.Start) / ratio, s.Start, s.End);
}

} // namespace

TGradientEditorForm::TGradientEditorForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("GradientEditorForm"));
    setWindowTitle(QStringLiteral("Verlauf bearbeiten"));
    resize(300, 210);
    PreviewImage = new QLabel(this);
    PreviewImage->setObjectName(QStringLiteral("PreviewImage"));
    PreviewImage->setGeometry(8, 8, StripWidth, StripHeight);
    // Without tracking, move events would arrive just while a button is held, and the pointer
    // could not change over a marker.
    PreviewImage->setMouseTracking(true);
    PreviewImage->installEventFilter(this);
    SegmentBox = MakeGroupBox(this, "SegmentBox", "Farbunterbrechung", QRect(8, 70, 284, 96));
    Label1 = MakeLabel(SegmentBox, "Label1", "Farbe:", 10, 24);
    SegmentColorBackground = new QFrame(SegmentBox);
    SegmentColorBackground->setObjectName(QStringLiteral("SegmentColorBackground"));
    SegmentColorBackground->setFrameShape(QFrame::Box);
    SegmentColorBackground->setGeometry(90, 20, 44, 22);
    SegmentColorPanel = new QFrame(SegmentColorBackground);
    SegmentColorPanel->setObjectName(QStringLiteral("SegmentColorPanel"));
    SegmentColorPanel->setGeometry(2, 2, 40, 18);
    SegmentColorPanel->setAutoFillBackground(true);
    SegmentColorPanel->setCursor(Qt::PointingHandCursor);
    SegmentColorPanel->installEventFilter(this);
    Label2 = MakeLabel(SegmentBox, "Label2", "Position (%):", 10, 50);
    PositionEdit = MakeSpinEdit(SegmentBox, "PositionEdit", QRect(90, 46, 60, 21), 0, 100, 0);
    Label3 = MakeLabel(SegmentBox, "Label3", "Deckkraft (%):", 10, 74);
    OpacityEdit = MakeSpinEdit(SegmentBox, "OpacityEdit", QRect(90, 70, 60, 21), 0, 100, 100);
    DeleteBtn = MakeButton(SegmentBox, "DeleteBtn", "Löschen", QRect(190, 46, 80, 25));
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(134, 176, 75, 25));
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(217, 176, 75, 25));
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
    PositionEdit->OnChange = [this](TCVCustomSpinEdit*) { PositionEditChange(); };
    OpacityEdit->OnChange = [this](TCVCustomSpinEdit*) { OpacityEditChange(); };

    TranslateForm(this);
    KeepRightOfLabels({Label2, Label3}, {PositionEdit, OpacityEdit});
    LoadDialogPosition(this, DialogSectionName);
    // The dialog holds a gradient from here on, which is why Segment and SegmentCount use
    // m_Gradient without a null check.
    m_Gradient = std::make_unique<TCVGradientItem>();
    TCVGradientLibrary::InitSegments(*m_Gradient, gkForegroundToBackground);
    m_Bitmap = QImage(PreviewImage->size(), QImage::Format_RGB888);
    m_Bitmap.fill(palette().color(QPalette::Button));
    PreviewImage->setPixmap(QPixmap::fromImage(m_Bitmap));
    ArrangeTabOrder(this);
}

TGradientEditorForm::~TGradientEditorForm() = default;

void TGradientEditorForm::done(int result)
{
    SaveDialogPosition(this, DialogSectionName);
    QDialog::done(result);
}

template <class F>
void TGradientEditorForm::Guarded(F body)
{
    // Catches whatever the body throws and calls PresetShowCommandError instead, since an
    // exception must not travel up through Qt's event handling. The handlers for edits, mouse
    // presses, colour and deletion run inside it.
    try {
        body();
    } catch (...) {
        PresetShowCommandError();
    }
}

// ---- Loading and storing

bool TGradientEditorForm::LoadFromLibrary()
{
    // Without a library or an active item the result is false and the gradient held so far stays
    // as it is.
    const TCVGradientItem* active = GradientLibrary != nullptr ? GradientLibrary->GetActiveItem() : nullptr;
    if (active == nullptr)
        return false;
    LoadGradient(*active);
    return true;
}

void TGradientEditorForm::LoadGradient(const TCVGradientItem& source)
{
    // All edits go to this copy, so the source is untouched if the dialog is cancelled. File name,
    // offset and stored segment count are set explicitly so that the copy keeps the source's
    // values.
    m_Gradient = TCVGradientLibrary::CreateItem(source.Name, &source);
    m_Gradient->FileName = source.FileName;
    m_Gradient->Offset = source.Offset;
    m_Gradient->StoredSegmentCount = source.StoredSegmentCount;
    // The foreground-to-background and transparent kinds, and a segmented
    // gradient that lost its segments, become one segment of their end
    // colours (the latter as foreground to background).
    if (m_Gradient->Kind != gkSegments || m_Gradient->FirstSegment == nullptr) {
        const uint8_t kind = m_Gradient->Kind == gkTransparentToBackground ? gkTransparentToBackground
                                                                          : gkForegroundToBackground;
        TCVGradientColor left, right;
        GradientEndColors(kind, left, right);
        TCVGradientLibrary::ReleaseSegments(*m_Gradient);
        TCVGradientLibrary::InitSegments(*m_Gradient, gkSegments);
        // The single segment spans the full range with its midpoint at 0.5, so the editor gets
        // three markers: two end stops and one midpoint.
        TCVGradientLibrary::AddSegment(*m_Gradient, left, 0.0f, 0.5f, 1.0f, right, gbLinear);
    }
    m_Selected = -1;
    DrawStrip();
    // SelectMarker sets m_Selected and the controls but paints nothing; the strip has to be drawn
    // after it for marker 0 to appear in red.
    SelectMarker(0);
    DrawStrip();
}

void TGradientEditorForm::StoreToLibrary()
{
    if (GradientLibrary == nullptr)
        return;
    // The target is the item active at this moment, not one remembered from loading, so the active
    // item must stay the same between loading and storing.
    const int32_t index = GradientLibrary->GetActiveIndex();
    if (GradientLibrary->GetActiveItem() == nullptr)
        return;
    // The library receives its own copy, as ReplaceItem takes ownership by move and the dialog
    // still needs m_Gradient. The stored count is taken anew because splitting and deleting change
    // the number of segments.
    std::unique_ptr<TCVGradientItem> copy = TCVGradientLibrary::CreateItem(m_Gradient->Name, m_Gradient.get());
    copy->FileName = m_Gradient->FileName;
    copy->Offset = m_Gradient->Offset;
    copy->StoredSegmentCount = TCVGradientLibrary::GetSegmentCount(*copy);
    GradientLibrary->ReplaceItem(index, std::move(copy));
}

// ---- Segments

TCVGradientSegment* TGradientEditorForm::Segment(int32_t index) const
{
    // Walks the list from the front. An index past the end gives null, and so does a negative one,
    // through the check in the return.
    TCVGradientSegment* s = m_Gradient->FirstSegment;
    for (int32_t i = 0; s != nullptr && i < index; ++i)
        s = s->Next;
    return index >= 0 ? s : nullptr;
}

int32_t TGradientEditorForm::SegmentCount() const
{
    return TCVGradientLibrary::GetSegmentCount(*m_Gradient);
}

// ---- Drawing

void TGradientEditorForm::DrawStrip()
{
    QPainter painter(&m_Bitmap);
    const QColor face = palette().color(QPalette::Button);
    painter.fillRect(m_Bitmap.rect(), face);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline reaches one pixel beyond the given width, so it covers x 6 to 277 and y
    // 6 to 31. The 270 x 24 strip placed at (7, 7) fits exactly inside.
    painter.drawRect(6, 6, 278 - 6 - 1, 32 - 6 - 1);
    QImage strip(270, 24, QImage::Format_RGB888);
    RenderGradientToBitmap(strip, m_Gradient.get(), 0, false, false);
    painter.drawImage(7, 7, strip);

    // Markers are pushed from left to right as stop, midpoint, stop and so on, so n segments give
    // 2n + 1 entries. Even indices are stops and odd ones midpoints; changing this order would
    // break each k / 2 and k % 2 in this unit.
    m_Markers.clear();
    auto drawStop = [&](int32_t t, const TCVGradientColor& colour) {
        // The size before the push is the index of the marker being drawn, so the test has to come
        // before push_back.
        const bool selected = int32_t(m_Markers.size()) == m_Selected;
        const QRect square(t + 3, 39, 9, 9);  // (t + 3, 39)-(t + 12, 48)
        painter.fillRect(square, ToQColor(colour));
        painter.setPen(selected ? Qt::red : Qt::black);
        painter.drawRect(square.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawLine(t + 7, 33, t + 3, 39);
        painter.drawLine(t + 7, 33, t + 11, 39);
        m_Markers.push_back(square);
    };
    // A stop between two segments is drawn once, as the left end of the right-hand one. The final
    // stop has no segment to its right and is drawn after the loop from the last segment.
    const TCVGradientSegment* last = nullptr;
    for (const TCVGradientSegment* s = m_Gradient->FirstSegment; s != nullptr && m_Gradient->Kind == gkSegments;
         s = s->Next) {
        drawStop(StripX(s->Start), s->LeftColor);
        const bool selected = int32_t(m_Markers.size()) == m_Selected;
        const int32_t m = StripX(s->Middle);
        const QRect circle(m + 4, 36, 6, 6);  // (m + 4, 36)-(m + 10, 42)
        painter.setBrush(Qt::NoBrush);
        painter.setPen(selected ? Qt::red : Qt::black);
        painter.drawEllipse(circle.adjusted(0, 0, -1, -1));
        m_Markers.push_back(circle);
        last = s;
    }
    if (last != nullptr)
        drawStop(StripX(last->End), last->RightColor);
    // Finishes the painting before the bitmap is read for the pixmap.
    painter.end();
    PreviewImage->setPixmap(QPixmap::fromImage(m_Bitmap));
}

// ---- Selecting a marker

void TGradientEditorForm::SetPanelColor(const QColor& colour)
{
    // ApplyEdits takes the colour from this field; the palette below merely displays it.
    m_PanelColor = colour;
    QPalette p = SegmentColorPanel->palette();
    p.setColor(QPalette::Window, colour);
    SegmentColorPanel->setPalette(p);
}

void TGradientEditorForm::EnableColorControls(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(SegmentColorBackground),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(OpacityEdit)})
        w->setEnabled(on);
}

void TGradientEditorForm::EnablePositionControls(bool on)
{
    Label2->setEnabled(on);
    PositionEdit->setEnabled(on);
}

void TGradientEditorForm::SelectMarker(int32_t k)
{
    // Marker k belongs to segment k / 2. With two segments, 0, 2 and 4 are the stops and 1 and 3
    // the midpoints; 4 is the end stop, for which k / 2 equals the segment count.
    const int32_t n = SegmentCount();
    if (n == 0 || k < 0 || k > 2 * n)
        return;
    // Setting the edits below can raise their OnChange. With the count up those calls are ignored;
    // otherwise ApplyEdits would write half-filled controls back into the gradient.
    ++m_UpdateCount;
    m_Selected = k;
    const int32_t s = k / 2;
    if (k % 2 == 1) {
        const TCVGradientSegment* seg = Segment(s);
        EnableColorControls(false);
        DeleteBtn->setEnabled(false);
        EnablePositionControls(true);
        SetPanelColor(palette().color(QPalette::Button));
        // A midpoint may move between the two ends of its segment. A segment from 0.25 to 0.75
        // gives the range 25 to 75.
        PositionEdit->SetMinValue(std::trunc(double(seg->Start) * 100.0));
        PositionEdit->SetMaxValue(RoundInt(double(seg->End) * 100.0));
        PositionEdit->SetValue(RoundInt(double(seg->Middle) * 100.0));
    } else if (s == n) {
        // No segment starts at the end stop, so its colour and opacity come from the right side of
        // the last one. Its position is fixed at 100 and it cannot be deleted.
        const TCVGradientSegment* seg = Segment(n - 1);
        EnableColorControls(true);
        SetPanelColor(ToQColor(seg->RightColor));
        PositionEdit->SetMinValue(0);
        PositionEdit->SetMaxValue(100);
        PositionEdit->SetValue(100);
        EnablePositionControls(false);
        OpacityEdit->SetValue(RoundInt(double(seg->RightColor.Alpha) * 100.0));
        DeleteBtn->setEnabled(false);
    } else {
        const TCVGradientSegment* seg = Segment(s);
        EnableColorControls(true);
        EnablePositionControls(true);
        DeleteBtn->setEnabled(true);
        SetPanelColor(ToQColor(seg->LeftColor));
        OpacityEdit->SetValue(RoundInt(double(seg->LeftColor.Alpha) * 100.0));
        // The first stop is pinned to 0, so position and deletion are switched off after the
        // general case has enabled them.
        if (k == 0) {
            PositionEdit->SetMinValue(0);
            PositionEdit->SetMaxValue(100);
            PositionEdit->SetValue(0);
            EnablePositionControls(false);
            DeleteBtn->setEnabled(false);
        } else {
            // An inner stop is limited by the midpoints on either side. The stop between segments
            // 0 to 0.5 and 0.5 to 1 with centred midpoints gets the range 25 to 75.
            PositionEdit->SetMinValue(std::trunc(double(seg->Previous->Middle) * 100.0));
            PositionEdit->SetMaxValue(RoundInt(double(seg->Middle) * 100.0));
            PositionEdit->SetValue(RoundInt(double(seg->Start) * 100.0));
        }
    }
    --m_UpdateCount;
}

// ---- Applying the edits

void TGradientEditorForm::ApplyEdits()
{
    const int32_t n = SegmentCount();
    const int32_t k = m_Selected;
    // Rejects a missing or outdated selection before any segment is looked up; past this point the
    // Segment calls below cannot return null.
    if (n == 0 || k < 0 || k > 2 * n)
        return;
    const int32_t s = k / 2;
    const float opacity = float(OpacityEdit->Value() / 100.0);
    if (k % 2 == 1) {
        Label1->setEnabled(false);
        SegmentColorBackground->setEnabled(false);
        // A midpoint takes nothing but the position. The lower limit keeps it off 0, so in the
        // first segment, which starts there, an entry of 0 is stored as 0.001.
        Segment(s)->Middle = std::max(float(PositionEdit->Value() / 100.0), 0.001f);
    } else if (s == n) {
        Segment(n - 1)->RightColor = FromQColor(m_PanelColor, opacity);
    } else {
        TCVGradientSegment* seg = Segment(s);
        seg->LeftColor = FromQColor(m_PanelColor, opacity);
        if (k > 0) {
            TCVGradientSegment* prev = seg->Previous;
            // Both ratios must be read before the stop moves, since they are computed from the old
            // limits. With segments 0 to 0.5 and 0.5 to 1 and centred midpoints, both are 2;
            // moving the stop to 0.6 puts the midpoints at 0.3 and 0.8.
            const float r = MiddleRatio(*seg);
            const float p = MiddleRatio(*prev);
            const float position = float(PositionEdit->Value() / 100.0);
            // The stop is stored twice, as the start of one segment and the end of the one before.
            // Both must get the same value, or a gap or overlap would appear; the same goes for
            // the colour below.
            seg->Start = position;
            prev->End = position;
            PlaceMiddle(*seg, r);
            PlaceMiddle(*prev, p);
            prev->RightColor = FromQColor(m_PanelColor, seg->LeftColor.Alpha);
            // The midpoints have just moved, so the limits move with them. Midpoints at 0.3 and
            // 0.8 allow 31 to 79, which keeps the stop strictly between them.
            PositionEdit->SetMinValue(std::trunc(double(prev->Middle) * 100.0) + 1);
            PositionEdit->SetMaxValue(RoundInt(double(seg->Middle) * 100.0) - 1);
        }
    }
    // The pointer refers to a segment whose limits may have just changed, so it is dropped before
    // the strip is rendered again.
    m_Gradient->CachedSegment = nullptr;
    DrawStrip();
}

void TGradientEditorForm::OpacityEditChange()
{
    if (m_UpdateCount == 0)
        Guarded([this] { ApplyEdits(); });
}

void TGradientEditorForm::PositionEditChange()
{
    if (m_UpdateCount == 0)
        Guarded([this] { ApplyEdits(); });
}

// ---- Mouse

void TGradientEditorForm::PreviewImageMouseDown(int32_t x, int32_t y)
{
    if (m_UpdateCount > 0)
        return;
    Guarded([&] {
        // The first rectangle that contains the point wins, so where markers overlap the one
        // further left in the chain is picked. A hit also starts a drag.
        for (size_t i = 0; i < m_Markers.size(); ++i) {
            if (m_Markers[i].contains(x, y)) {
                SelectMarker(int32_t(i));
                DrawStrip();
                m_Dragging = true;
                return;
            }
        }
        // A press beside the markers, in the band from y 32 to 52, adds a stop. The x range
        // includes both ends of the strip.
        if (!m_Dragging && x >= GradientStripLeft && x <= GradientStripLeft + GradientStripSpan && y >= 32
            && y <= 52) {
            const int32_t previous = m_Selected;
            // The pixel becomes a fraction of the span, so a press in its middle splits at 0.5.
            // The new stop is opaque mid-grey, and the press does not start a drag.
            TCVGradientLibrary::SplitSegment(*m_Gradient, MakeGradientColor(0.5f, 0.5f, 0.5f, 1.0f),
                                             float(x - GradientStripLeft) / float(GradientStripSpan), gbLinear);
            DrawStrip();
            SelectMarker(previous);
            DrawStrip();
        }
    });
}

void TGradientEditorForm::PreviewImageMouseMove(int32_t x, int32_t y)
{
    // A drag just sets PositionEdit; the gradient follows through that edit's change handler, in
    // whole percent. The two end stops cannot be dragged because SelectMarker disables the edit
    // for them.
    if (m_Dragging && PositionEdit->isEnabled()) {
        const int32_t offset = std::clamp(x - GradientStripLeft, 0, GradientStripSpan);
        PositionEdit->SetValue(RoundInt(double(offset) / GradientStripSpan * 100.0));
    }
    const bool over = std::any_of(m_Markers.begin(), m_Markers.end(), [&](const QRect& r) { return r.contains(x, y); });
    PreviewImage->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TGradientEditorForm::PreviewImageMouseUp()
{
    m_Dragging = false;
}

// ---- Colour and delete

void TGradientEditorForm::SegmentColorPanelClick()
{
    // Midpoints have no colour of their own. SelectMarker disables the background for them, and a
    // click then does nothing.
    if (m_UpdateCount > 0 || !SegmentColorBackground->isEnabled())
        return;
    Guarded([this] {
        const QString caption = TranslateText(QStringLiteral("Farbe wählen:"));
        QColor colour = m_PanelColor;
        bool chosen = false;
        // An installed SelectColor service takes precedence over ColorManager. With neither,
        // chosen stays false and the colour is kept.
        if (GradientEditorServices.SelectColor) {
            chosen = GradientEditorServices.SelectColor(caption, colour);
        } else if (ColorManager != nullptr) {
            TRGBTriple triple {uint8_t(colour.blue()), uint8_t(colour.green()), uint8_t(colour.red())};
            chosen = ColorManager->SelectColor(caption, triple, 0);
            colour = QColor(triple.Red, triple.Green, triple.Blue);
        }
        if (!chosen)
            return;
        // The panel colour has to be set first, because ApplyEdits reads it from m_PanelColor.
        SetPanelColor(colour);
        ApplyEdits();
    });
}

void TGradientEditorForm::DeleteSelectedStop()
{
    const int32_t n = SegmentCount();
    const int32_t k = m_Selected;
    const int32_t s = k / 2;
    // Lets through inner stops alone: midpoints are odd, and the first and last stop fail the
    // range test. With two segments just marker 2 can be deleted.
    if (n < 2 || k < 0 || k % 2 != 0 || s < 1 || s >= n)
        return;
    // Removes the segment that starts at the stop and stretches the previous one over its range.
    // With stops at 0, 0.3, 0.7 and 1, deleting 0.3 leaves 0 to 0.7 and 0.7 to 1.
    TCVGradientSegment* p = Segment(s);
    TCVGradientSegment* q = p->Next;
    TCVGradientSegment* r = p->Previous;
    if (q == nullptr) {
        r->Next = nullptr;
        r->End = p->End;
        r->RightColor = p->RightColor;
        // The last segment is going, so the previous one now runs to its end and its midpoint is
        // centred again. In the other branch the midpoint stays where it was.
        r->Middle = r->Start + (r->End - r->Start) / 2.0f;
    } else {
        r->Next = q;
        q->Previous = r;
        r->End = q->Start;
        r->RightColor = q->LeftColor;
    }
    // The neighbours are already linked past p, so nothing in the chain leads to it any more.
    // CachedSegment might still point to it and is cleared before the next drawing.
    delete p;
    m_Gradient->CachedSegment = nullptr;
    // The same index now means the next stop to the right. It remains valid: with three segments,
    // deleting marker 4 leaves two, and 4 is then the end stop.
    SelectMarker(k);
    DrawStrip();
}

void TGradientEditorForm::DeleteBtnClick()
{
    if (m_UpdateCount == 0)
        Guarded([this] { DeleteSelectedStop(); });
}

// ---- Events

bool TGradientEditorForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PreviewImage) {
        const QEvent::Type type = event->type();
        // These three event types end here for the label, even when a button other than the left
        // one is pressed. Releasing any button ends a drag.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
                PreviewImageMouseDown(at.x(), at.y());
            else if (type == QEvent::MouseMove)
                PreviewImageMouseMove(at.x(), at.y());
            else if (type == QEvent::MouseButtonRelease)
                PreviewImageMouseUp();
            return true;
        }
    } else if (watched == SegmentColorPanel && event->type() == QEvent::MouseButtonRelease) {
        SegmentColorPanelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TGradientEditorForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        // The key arrives even while the button is disabled, so DeleteSelectedStop has to check
        // for itself whether the selected marker can go.
        DeleteBtnClick();
        return;
    }
    QDialog::keyPressEvent(event);
}
