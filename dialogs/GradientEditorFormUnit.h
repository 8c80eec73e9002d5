#pragma once

// The gradient editor: edits the colour stops of a copy of the gradient
// library's active gradient. A gradient of n segments shows 2n + 1 markers
// below its strip: marker 2i is the stop at segment i's start, 2i + 1 the
// segment's midpoint, 2n the end stop. A marker is selected by a click and
// its colour, opacity and position are edited; a click in the marker row
// adds a stop, the delete button (or the Delete key) removes one. OK puts the
// copy in place of the library's active item; the library file is not written.

#include "presets/GradientLib.h"

#include <QColor>
#include <QDialog>
#include <QImage>
#include <QRect>

#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TCVSpinEdit;

struct TGradientEditorServices
{
    // The colour selection; empty: the colour manager's.
    std::function<bool(const QString& caption, QColor& colour)> SelectColor;
};
extern TGradientEditorServices GradientEditorServices;

// Strip geometry: positions 0..1 map to x = StripLeft + round(position x StripSpan).
inline constexpr int32_t GradientStripLeft = 7;
inline constexpr int32_t GradientStripSpan = 269;

class TGradientEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TGradientEditorForm(QWidget* owner = nullptr);
    ~TGradientEditorForm() override;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* PreviewImage;
    QGroupBox* SegmentBox;
    QLabel* Label1;
    QFrame* SegmentColorBackground;
    QFrame* SegmentColorPanel;
    QLabel* Label2;
    TCVSpinEdit* PositionEdit;
    QLabel* Label3;
    TCVSpinEdit* OpacityEdit;
    QPushButton* DeleteBtn;

    // Copies the library's active gradient; a gradient without segments
    // becomes one segment of its two end colours. False without an active
    // gradient (nothing to edit).
    bool LoadFromLibrary();
    // The library's active item becomes a copy of the edited gradient.
    void StoreToLibrary();
    // The same with an explicit record (used by LoadFromLibrary).
    void LoadGradient(const TCVGradientItem& source);

    TCVGradientItem& Gradient() { return *m_Gradient; }
    int32_t MarkerCount() const { return static_cast<int32_t>(m_Markers.size()); }
    const QRect& MarkerRect(int32_t index) const { return m_Markers.at(size_t(index)); }
    int32_t SelectedMarker() const { return m_Selected; }
    QColor PanelColor() const { return m_PanelColor; }
    const QImage& StripBitmap() const { return m_Bitmap; }

    void SelectMarker(int32_t index);
    void DrawStrip();
    void ApplyEdits();
    void DeleteSelectedStop();

    // Handlers.
    void OpacityEditChange();
    void PositionEditChange();
    void PreviewImageMouseDown(int32_t x, int32_t y);
    void PreviewImageMouseMove(int32_t x, int32_t y);
    void PreviewImageMouseUp();
    void SegmentColorPanelClick();
    void DeleteBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    TCVGradientSegment* Segment(int32_t index) const;
    int32_t SegmentCount() const;
    void SetPanelColor(const QColor& colour);
    void EnableColorControls(bool on);
    void EnablePositionControls(bool on);
    // Runs the handler body; an exception goes to the command error dialog.
    template <class F>
    void Guarded(F body);

    std::unique_ptr<TCVGradientItem> m_Gradient;
    std::vector<QRect> m_Markers;
    int32_t m_Selected = -1;
    int32_t m_UpdateCount = 0;
    bool m_Dragging = false;
    QImage m_Bitmap;
    QColor m_PanelColor;
};
