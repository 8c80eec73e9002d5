/*
 * Paints a combo box's closed field and its list rows through the same DrawItem, so both look
 * alike. The list reaches the control through a delegate, which asks MeasureItem for row heights
 * and translates Qt's state flags into the od bits. The closed field comes from paintEvent, which
 * lets the style draw the box and then adds the current item.
 */
#include "CVControls/CVFontComboBox.h"

#include "CVControls/CVControlsLib.h"
#include "foundation/CVUtilsLib.h"
#include "presets/GenericPresetLib.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// Hands the list's items to the control's painting.
class TFontItemDelegate : public QAbstractItemDelegate
{
public:
    // The combo is also the delegate's parent, so Qt deletes the delegate with it and m_Combo
    // stays valid.
    explicit TFontItemDelegate(TCVFontComboBox* combo) : QAbstractItemDelegate(combo), m_Combo(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        uint32_t state = 0;
        if (option.state & QStyle::State_Selected)
            state |= odSelected;
        if (option.state & QStyle::State_HasFocus)
            state |= odFocused;
        m_Combo->DrawItem(*painter, index.row(), option.rect, state);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(option.rect.width(), m_Combo->MeasureItem(index.row()));
    }

private:
    TCVFontComboBox* m_Combo;
};

} // namespace

TCVFontComboBox::TCVFontComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setItemDelegate(new TFontItemDelegate(this));
    // The list shows the selected item highlighted as the mouse moves over it.
    view()->setMouseTracking(true);
    m_Glyph = LoadControlGlyph(QStringLiteral("CVDEFAULTFONTGLYPH"));
}

void TCVFontComboBox::SetShowPreview(bool on)
{
    m_ShowPreview = on;
    update();
    view()->viewport()->update();
}

void TCVFontComboBox::SetSelected(const QString& name)
{
    // Stored before the search, so Selected returns the requested name even when no item matches
    // it.
    m_Selected = name;
    if (name.isEmpty()) {
        setCurrentIndex(-1);
        return;
    }
    const QString wanted = UpperCaseUnits(name);
    for (int32_t i = 0; i < count(); ++i) {
        if (UpperCaseUnits(itemText(i)) == wanted) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TCVFontComboBox::SetItemHeight(int32_t height)
{
    if (height == m_ItemHeight)
        return;
    m_ItemHeight = height;
    view()->doItemsLayout();
    update();
}

void TCVFontComboBox::SetMaxLength(int32_t length)
{
    m_MaxLength = std::max(0, length);
    // There is no line edit while the box is not editable, as the constructor leaves it; the limit
    // is then only stored. 32767 is QLineEdit's own default.
    if (QLineEdit* edit = lineEdit())
        edit->setMaxLength(m_MaxLength > 0 ? m_MaxLength : 32767);
}

int32_t TCVFontComboBox::MeasureItem(int32_t index)
{
    int32_t height = m_ItemHeight;
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
    // A handler may leave any number here; a negative one becomes 0.
    return std::max(0, height);
}

void TCVFontComboBox::DrawItem(QPainter& painter, int32_t index, const QRect& rect, uint32_t state)
{
    painter.save();
    const bool selected = (state & odSelected) != 0;
    const QColor text = ClassColorToQColor(selected ? clHighlightText : clWindowText);
    painter.setFont(font());
    painter.fillRect(rect, ClassColorToQColor(selected ? clHighlight : clWindow));
    painter.setPen(text);
    // The glyph has 4 pixels on either side, hence the text offset of its width plus 8. It is
    // centred within ItemHeight, whatever height OnMeasureItem gave the row.
    if (!m_Glyph.isNull())
        painter.drawPixmap(4, rect.top() + (m_ItemHeight - m_Glyph.height()) / 2, m_Glyph);
    // An index outside the list gives an empty name, so just the background and glyph appear.
    const QString name = index >= 0 && index < count() ? itemText(index) : QString();
    if (m_ShowPreview) {
        QFont preview = QApplication::font();
        preview.setFamily(name);
        painter.setFont(preview);
    }
    painter.setPen(text);
    CanvasTextOut(painter, m_Glyph.width() + 8, rect.top(), name);
    painter.restore();
    // Called after the item is painted and the painter restored; the handler adds to the default
    // drawing and does not replace it.
    if (OnDrawItem)
        OnDrawItem(this, index, rect, state);
}

void TCVFontComboBox::showPopup()
{
    // Runs before the list opens, so the host can still fill or change the items.
    if (OnDropDown)
        OnDropDown(this);
    QComboBox::showPopup();
}

void TCVFontComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws only the box and arrow, leaving the item
    // to DrawItem.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() < 0)
        return;
    painter.setClipRect(edit);
    uint32_t state = odComboBoxEdit;
    if (hasFocus())
        state |= odSelected | odFocused;
    DrawItem(painter, currentIndex(), edit, state);
}

void TCVFontComboBox::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    // With the preview on, names use the application font with their own family, so the control's
    // font does not show in them.
    if (event->type() == QEvent::FontChange && !m_ShowPreview)
        update();
}
