/*
 * Fits out the shared preview-size dialog for the selection palette by passing the base form an
 * object name, a title and a function that paints the sample preview.
 */
#include "dialogs/SelectionPaletteOptionsUnit.h"

#include <QPainter>

TSelectionPaletteOptionsForm::TSelectionPaletteOptionsForm(QWidget* owner)
    : TPreviewSizeOptionsForm(owner, "SelectionPaletteOptionsForm", "Auswahlpalette-Optionen",
                              [](QPainter& painter, int side) {
                                  // A light selection on the black image, as the list shows it.
                                  painter.fillRect(3, 3, side - 6, side - 6, Qt::black);
                                  painter.setPen(Qt::NoPen);
                                  painter.setBrush(QColor(0xE0, 0xE0, 0xE0));
                                  // A side of 40 gives a circle of diameter 20 starting at 10,
                                  // centred in a black square of 34.
                                  painter.drawEllipse(side / 4, side / 4, side / 2, side / 2);
                              })
{
}

TSelectionPaletteOptionsForm::~TSelectionPaletteOptionsForm() = default;
