#pragma once

// The text editor: edits the text of the active text layer, or writes a new
// one, in a resizable window whose editor shows the chosen face, style, size
// and colour. OK applies it to the document: the active text layer changes in
// place, or a new text layer is added above the active layer, with an undo
// step and a recorded text event. The tool options bar's text page opens it.

#include "foundation/ColorConversionLib.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCVDocumentContext;
class TCVDocumentWindowAccess;
class TCVFontComboBox;
class TCVSizeGrip;
class TCVSpinEditEx;
class TCVTextToolEvent;

// The style box lists regular, italic, bold, bold italic; a text layer (and
// the text tool, the renderer and the document file) keeps 0 regular, 1 bold,
// 2 italic, 3 bold italic. Items outside 0..3 give regular, styles outside
// 0..3 the regular item.
uint8_t TextStyleOfStyleItem(int32_t item);
int32_t StyleItemOfTextStyle(int32_t style);

// The program's font names sorted ignoring case (the font boxes of the
// editor and of the tool options bar's text page).
QStringList SortedFontNames();

// What the editor takes over from the tool options bar's text page.
struct TTextEditorToolOptions
{
    int32_t FontIndex = 0;
    int32_t StyleItem = 0;
    int32_t Size = 12;
    bool AntiAlias = true;
    TColor Color = TColor(0);
};

// What the editor needs above it; each entry does nothing (or answers the
// value noted) while empty.
struct TTextEditorHooks
{
    // The tool options bar's text page: false. Empty until the text tool's
    // page exists: the editor then starts with its own defaults.
    std::function<bool(TTextEditorToolOptions& options)> ToolOptions;
    // The main window's command bracket and the wait cursor.
    std::function<void()> BeginCommand;
    std::function<void()> EndCommand;
    std::function<void()> BeginWaitCursor;
    std::function<void()> EndWaitCursor;
    // The document window's change flags, its view and the palettes.
    std::function<void(TCVDocumentWindowAccess* window, uint8_t bits)> MarkDocumentModified;
    std::function<void(TCVDocumentWindowAccess* window, int32_t mode)> RefreshDocumentView;
    std::function<void(TCVDocumentWindowAccess* window, uint8_t flags, uint8_t detail)> UpdatePalettesForDocument;
};
extern TTextEditorHooks TextEditorHooks;

class TTextEditorForm : public QDialog
{
    Q_OBJECT

public:
    explicit TTextEditorForm(QWidget* owner = nullptr);
    ~TTextEditorForm() override;

    QPlainTextEdit* Editor;
    TCVFontComboBox* FontBox;
    QComboBox* StyleBox;
    TCVSpinEditEx* SizeEdit;
    QCheckBox* AntiAliasBox;
    QFrame* ColorBackPanel;
    QFrame* ColorPanel;
    TCVSizeGrip* SizeGrip;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void LoadFromToolOptions();
    // The editor's face, style, size and colour from the controls.
    void UpdateEditorFont();
    void FontChangedHandler() { UpdateEditorFont(); }
    void ColorPanelClick();
    void SizeGripResizeForm();

    TColor TextColor() const { return m_Color; }
    void SetTextColor(TColor colour);

    // Remembers the window; with a text layer active the editor gets its
    // lines and the edit mode is set.
    void AttachDocument(TCVDocumentWindowAccess* window, TCVDocumentContext* context);
    bool EditMode() const { return m_EditMode; }
    // Applies the text to the attached document (nothing without a view).
    void ApplyToDocument();

    // The colour selection; the colour manager's when empty.
    std::function<bool(const QString& caption, TRGBTriple& colour)> SelectColor;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TntFormResize();

    int32_t m_FontUpdate = 0;
    bool m_EditMode = false;
    TCVDocumentWindowAccess* m_Window = nullptr;
    TCVDocumentContext* m_Context = nullptr;
    std::unique_ptr<TCVTextToolEvent> m_Event;
    TColor m_Color = TColor(0);
};

// The text editor command: nothing without a window. Inside the command
// bracket the editor is made for the window and shown modally; on OK, under
// the wait cursor, the document is marked modified (bits 1 and 2) and the
// text applied, then the view renders anew (mode 1) and the layers, history
// and navigator palettes are told (flags 19, detail 7). An exception goes to
// the command error dialog. Answers whether the text was applied.
bool RunTextEditorCommand(QWidget* owner, TCVDocumentWindowAccess* window, TCVDocumentContext* context);
