#include "CVControls/CVMiniResourceBtn.h"

#include "foundation/CVUtilsLib.h"
#include "presets/GenericPresetLib.h"

#include <QPainter>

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
    return ExpandedPopupWidth(m_PanelWidth, widest, images != nullptr ? images->ImageSize.width() : 0,
                              images != nullptr);
}
