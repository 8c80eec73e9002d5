#pragma once

// The layer palette's options: the size of the layer list's thumbnails.

#include "dialogs/PreviewSizeOptionsForm.h"

class TLayerPaletteOptionsForm : public TPreviewSizeOptionsForm
{
    Q_OBJECT

public:
    explicit TLayerPaletteOptionsForm(QWidget* owner = nullptr);
    ~TLayerPaletteOptionsForm() override;
};
