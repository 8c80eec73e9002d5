/*
 * Prepares a palette panel once its parts exist, giving it its font and design size, and passes
 * its size changes on to OnResize.
 */
#include "palettes/CVPaletteFrame.h"

#include "foundation/CVUtilsLib.h"

#include <QResizeEvent>
#include <QScreen>

#include <cmath>

int32_t PaletteFontSizeForDpi(int32_t size, int32_t pixelsPerInch)
{
    // A 10 point size at 120 ppi gives 10 x 96 / 120 = 8; this test also keeps zero out of the
    // divisor.
    if (pixelsPerInch == 96 || pixelsPerInch <= 0)
        return size;
    return static_cast<int32_t>(std::nearbyint(static_cast<double>(size) * 96.0 / pixelsPerInch));
}

TCVCustomPaletteFrame::TCVCustomPaletteFrame(QWidget* parent) : TCVCustomFrame(parent) {}

TCVCustomPaletteFrame::~TCVCustomPaletteFrame()
{
    BeforeDestruction();
}

void TCVCustomPaletteFrame::AfterConstruction()
{
    QFont face = font();
    SetDefaultGUIFont(face);
    // Read before the new font is set and before OnCreate runs, so neither can change the recorded
    // size.
    m_DesignHeight = height();
    m_DesignWidth = width();
    const QScreen* screen = this->screen();
    const int32_t ppi = screen != nullptr ? static_cast<int32_t>(std::lrint(screen->logicalDotsPerInchY())) : 96;
    // A font sized in pixels reports -1 here and stays unscaled.
    if (face.pointSize() > 0)
        face.setPointSize(PaletteFontSizeForDpi(face.pointSize(), ppi));
    setFont(face);
    TCVCustomFrame::AfterConstruction();
}

void TCVCustomPaletteFrame::LoadState(const QString&, const QString&, TCVCustomPalettePresetStore&) {}

void TCVCustomPaletteFrame::SaveState(const QString&, const QString&, TCVCustomPalettePresetStore&) {}

void TCVCustomPaletteFrame::resizeEvent(QResizeEvent* event)
{
    TCVCustomFrame::resizeEvent(event);
    if (OnResize)
        OnResize(this);
}
