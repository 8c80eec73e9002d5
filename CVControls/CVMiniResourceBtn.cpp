#include "CVControls/CVMiniResourceBtn.h"

#include "foundation/CVUtilsLib.h"
#include "presets/GenericPresetLib.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

TCVCustomMiniResourceBtn::TCVCustomMiniResourceBtn(QWidget* parent) : TCVCustomResourceBtn(parent)
{
}

int32_t TCVCustomMiniResourceBtn::ExpandedPopupWidth(int32_t panelWidth, int32_t widest, int32_t imageWidth,
                                                     bool hasImages)
{
    const int32_t c = hasImages ? imageWidth + 30 : 30;
    return panelWidth - c < widest ? widest + c : panelWidth;
}

int32_t TCVCustomMiniResourceBtn::PopupWidthToOpen()
{
    if (!m_AutoExpandPopupWidth)
        return m_PanelWidth;
    // Measured with the pop-up's own font.
    QImage scratch(1, 1, QImage::Format_RGB32);
    QPainter measure(&scratch);
    measure.setFont(Popup() != nullptr ? Popup()->font() : font());
    int32_t widest = 0;
    for (const QString& caption : Items())
        widest = std::max(widest, CanvasTextWidth(measure, caption));
    const TCVPresetImageList* images = ListImageList();
    const int32_t imageWidth = images != nullptr ? images->ImageSize.width() : 0;
    const int32_t width = ExpandedPopupWidth(m_PanelWidth, widest, imageWidth, images != nullptr);
    if (width == m_PanelWidth)
        return width;
    // Rows that do not fit the list bring its scroll bar, which takes its
    // width from the captions' room: the widened pop-up makes up for it.
    const int32_t rowHeight = (images != nullptr ? images->ImageSize.height() : 0) + 1;
    const int32_t listHeight = std::max(40, PanelHeight()) - 16 - 2;
    if (int64_t(Items().size()) * rowHeight > listHeight)
        return width + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return width;
}
