#pragma once

// A check box drawn with glyphs, with a third (grayed) state: the brush
// settings use it to invert the effect of an input controller. Each state has
// a glyph strip of one or two glyphs side by side, the second being the
// disabled look; white pixels of a glyph are transparent.

#include "CVControls/CVControlsLib.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

enum TCheckBoxState : uint8_t { cbUnchecked, cbChecked, cbGrayed };
enum TLeftRight : uint8_t { taLeftJustify, taRightJustify };

class TCVCustomInvertBox : public QWidget
{
    Q_OBJECT

public:
    explicit TCVCustomInvertBox(QWidget* parent = nullptr);

    TCheckBoxState State() const { return m_State; }
    void SetState(TCheckBoxState state);
    bool GetChecked() const { return m_State == cbChecked; }
    void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return m_AllowGrayed; }
    void SetAllowGrayed(bool allow) { m_AllowGrayed = allow; }
    // taRightJustify: the glyph on the left, the caption right of it.
    TLeftRight Alignment() const { return m_Alignment; }
    void SetAlignment(TLeftRight alignment);
    // "&" marks the accelerator character.
    QString Caption() const { return m_Caption; }
    void SetCaption(const QString& caption);
    TClassColor Color() const { return m_Color; }
    void SetColor(TClassColor colour);
    bool Ctl3D() const { return m_Ctl3D; }
    void SetCtl3D(bool on);

    // The glyph strip of a state; setting a null pixmap loads the default one.
    // Setting a strip whose width is a multiple of its height takes that many
    // glyphs.
    QPixmap Glyph(TCheckBoxState state) const { return m_Strips[state].Bitmap; }
    void SetGlyph(TCheckBoxState state, const QPixmap& strip);
    int32_t NumGlyphs(TCheckBoxState state) const { return m_Strips[state].Count; }
    // Kept to 1..2.
    void SetNumGlyphs(TCheckBoxState state, int32_t count);

    // Unchecked goes to grayed (with AllowGrayed) or checked, checked to
    // unchecked, grayed to checked.
    virtual void Toggle();
    // Toggles, fires OnClick and takes the focus.
    void Click();

    std::function<void(QObject* sender)> OnClick;

    // The rectangle the caption is drawn in and the focus frame drawn around.
    QRect CaptionRect() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct TGlyphStrip
    {
        QPixmap Bitmap;
        int32_t Count = 1;
    };

    TCheckBoxState m_State = cbUnchecked;
    bool m_AllowGrayed = false;
    TLeftRight m_Alignment = taRightJustify;
    QString m_Caption;
    TClassColor m_Color = clBtnFace;
    bool m_Ctl3D = true;
    std::array<TGlyphStrip, 3> m_Strips;
    int m_Shortcut = 0;
    bool m_Pressed = false;
};

class TCVInvertBox : public TCVCustomInvertBox
{
    Q_OBJECT

public:
    using TCVCustomInvertBox::TCVCustomInvertBox;
};
