#pragma once

// The brush variant editor as a modal dialog (the brush palette's edit
// command): the editor frame with OK and Cancel; the caller writes the edits
// back on OK.

#include <QDialog>

class QPushButton;
class TBrushEditorFrame;

// The modal dialog around the editor (dialog section "BrushEditorDialog").
class TBrushEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBrushEditorForm(QWidget* owner = nullptr);
    ~TBrushEditorForm() override;

    void ApplyToBrushLibrary();
    TBrushEditorFrame* Frame() const { return m_Frame; }

    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;

private:
    TBrushEditorFrame* m_Frame = nullptr;
};

// The brush commands' entry point: edits the library's selected variant in
// the dialog and writes it back on OK. True when the user confirmed. Does
// nothing (false) without a selected variant.
bool EditBrushVariant(QWidget* owner);
