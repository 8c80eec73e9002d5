#pragma once

// The document window as the brush engine sees it while a stroke paints in
// it: the active layer, the selection, the paper colour, the view's scale and
// background flag, the history that records the stroke, and the palettes to
// tell afterwards. One adapter a window, made on first use and freed with
// the window.

#include "paintcore/PaintCore_WindowLink.h"

class TPaintForm;
struct TFGERect;

class TPaintFormPaintCoreWindow : public TCVPaintCoreWindow
{
public:
    explicit TPaintFormPaintCoreWindow(TPaintForm* form) : m_Form(form) {}

    TPaintForm* Form() const { return m_Form; }

    TCVLayer* ActiveLayer() override;
    int32_t ActiveLayerIndex() override;
    TFGESelection* Selection() override;
    void GetDocumentSize(int32_t& width, int32_t& height) override;
    TRGBTriple PaperColor() override;
    double ViewerScale() override;
    void SetViewerNoBackground(bool value) override;
    void SetSelectionOutlineVisible(bool visible) override;
    void ExtendLayerToCanvas(int32_t index) override;
    TCVPaintCoreUndoLink* UndoLink() override;
    void UpdatePalettes(int32_t flags, int32_t rebuild) override;
    // Shows the image rectangle (document pixels) of the view anew.
    void UpdateImageRect(const TFGERect& rect);

private:
    TPaintForm* m_Form;
};

// The adapter of a window; nil for nil. When the window is destroyed its
// adapter goes, and a brush engine still pointing at it forgets the window.
TPaintFormPaintCoreWindow* PaintCoreWindowOf(TPaintForm* form);
