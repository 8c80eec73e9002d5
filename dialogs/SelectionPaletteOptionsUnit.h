#pragma once

// The selection palette's options: the size of the saved-selection list's
// previews.

#include "dialogs/PreviewSizeOptionsForm.h"

class TSelectionPaletteOptionsForm : public TPreviewSizeOptionsForm
{
    Q_OBJECT

public:
    explicit TSelectionPaletteOptionsForm(QWidget* owner = nullptr);
    ~TSelectionPaletteOptionsForm() override;
};
