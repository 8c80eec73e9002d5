#pragma once
// The info palette: the pointer position over the image, the colour under it,
// the image size with its resolution and the selection size, in a unit the
// user chooses. The palette looks nothing up; the document window, the tools
// and the colour controls push the values in.

#include "palettes/CVPaletteFrame.h"

#include <QString>

#include <cstdint>

class QLabel;
class QMenu;

class TInfoPaletteFrame : public TCVPaletteFrame
{
    Q_OBJECT

public:
    explicit TInfoPaletteFrame(QWidget* parent = nullptr);
    // Writes the format back to the options.
    ~TInfoPaletteFrame() override;

    void ShowCursorPosition(int32_t x, int32_t y, bool visible);
    void ShowColorValues(uint8_t red, uint8_t green, uint8_t blue, bool visible);
    void ShowImageSize(int32_t width, int32_t height, int32_t resolution, bool visible);
    void ShowSelectionSize(int32_t width, int32_t height, bool visible);
    void ClearInfo();

    // 0 pixels, 1 inches, 2 centimetres, 3 millimetres, 4 the default unit.
    int32_t Format() const { return m_Format; }
    void SetFormat(int32_t format) { m_Format = format; }
    int32_t Resolution() const { return m_Resolution; }
    // The format, or the preference DefaultUnit for format 4.
    int32_t GetUnit() const;
    // The length in the unit at the kept resolution; empty for an unknown unit.
    QString FormatLength(int32_t pixels, int32_t unit) const;

    void MenuPaletteOptionsClick();
    QMenu* InfoPopupMenu() const { return m_Menu; }
    QLabel* ValueLabel(const char* name) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QLabel* m_PositionX = nullptr;
    QLabel* m_PositionY = nullptr;
    QLabel* m_Red = nullptr;
    QLabel* m_Green = nullptr;
    QLabel* m_Blue = nullptr;
    QLabel* m_ImageWidth = nullptr;
    QLabel* m_ImageHeight = nullptr;
    QLabel* m_ImageDpi = nullptr;
    QLabel* m_SelectionWidth = nullptr;
    QLabel* m_SelectionHeight = nullptr;
    QMenu* m_Menu = nullptr;
    int32_t m_Format = 4;
    int32_t m_Resolution = 72;
};

extern TInfoPaletteFrame* InfoPaletteFrame;
