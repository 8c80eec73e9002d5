#pragma once

// The font-name list of the text tool's options and the text editor: a
// drop-down list whose items are painted by the control, each with the font
// glyph and, with ShowPreview, in its own face. The host fills the items.

#include <QComboBox>
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>

class QPainter;

enum TOwnerDrawStateBit : uint32_t { odSelected = 1, odFocused = 2, odComboBoxEdit = 4 };

class TCVFontComboBox : public QComboBox
{
    Q_OBJECT

public:
    using TDrawItemEvent =
        std::function<void(QObject* control, int32_t index, const QRect& rect, uint32_t state)>;

    explicit TCVFontComboBox(QWidget* parent = nullptr);

    bool ShowPreview() const { return m_ShowPreview; }
    // Stores and repaints.
    void SetShowPreview(bool on);
    const QString& Selected() const { return m_Selected; }
    // An empty name clears the selection; otherwise the first item equal to
    // the name ignoring case is selected, and no match keeps the selection.
    void SetSelected(const QString& name);
    int32_t DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int32_t count) { setMaxVisibleItems(count); }
    int32_t ItemHeight() const { return m_ItemHeight; }
    void SetItemHeight(int32_t height);
    // How many characters may be typed when the box is editable (0: no limit).
    int32_t MaxLength() const { return m_MaxLength; }
    void SetMaxLength(int32_t length);

    // Paints one item into the rectangle (state: odSelected and siblings).
    void DrawItem(QPainter& painter, int32_t index, const QRect& rect, uint32_t state);

    TDrawItemEvent OnDrawItem;
    // Asked for each item's height, which starts as ItemHeight.
    std::function<void(QObject* control, int32_t index, int32_t& height)> OnMeasureItem;
    std::function<void(QObject* sender)> OnDropDown;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

public:
    // The height of one item of the list: ItemHeight, as OnMeasureItem leaves it.
    int32_t MeasureItem(int32_t index);

private:
    bool m_ShowPreview = true;
    QString m_Selected;
    int32_t m_ItemHeight = 16;
    int32_t m_MaxLength = 0;
    QPixmap m_Glyph;
};
