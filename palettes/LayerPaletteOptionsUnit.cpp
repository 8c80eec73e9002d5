/*
 * Hands the shared preview-size dialog its name, title and sample painter; at side 32 the bar is
 * 24 by 16 pixels.
 */
#include "palettes/LayerPaletteOptionsUnit.h"

#include <QPainter>

TLayerPaletteOptionsForm::TLayerPaletteOptionsForm(QWidget* owner)
    : TPreviewSizeOptionsForm(owner, "LayerPaletteOptionsForm", "Ebenenpalette-Optionen", [](QPainter& painter, int side) {
          painter.fillRect(4, side / 4, side - 8, side / 2, QColor(0x4A, 0x84, 0xFF));
      })
{
}

TLayerPaletteOptionsForm::~TLayerPaletteOptionsForm() = default;
