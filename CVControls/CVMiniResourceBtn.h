#pragma once

// The small picker button: a preview of the active item and an arrow that
// drops down a plain list of pictures and captions, without scroll-bar
// stand-in, resizing or menu button; its pop-up can widen itself to the
// longest caption.

#include "CVControls/CVResourceBtn.h"

#include <cstdint>

class TCVCustomMiniResourceBtn : public TCVCustomResourceBtn
{
    Q_OBJECT

public:
    explicit TCVCustomMiniResourceBtn(QWidget* parent = nullptr);

    // The height of the next pop-up; set to the pop-up's height when it closes.
    int32_t PanelHeight() const { return PopupHeight(); }
    void SetPanelHeight(int32_t height) { SetPopupHeight(height); }
    int32_t PanelWidth() const { return m_PanelWidth; }
    void SetPanelWidth(int32_t width) { m_PanelWidth = width; }
    bool AutoExpandPopupWidth() const { return m_AutoExpandPopupWidth; }
    void SetAutoExpandPopupWidth(bool on) { m_AutoExpandPopupWidth = on; }

    // The pop-up's width: panelWidth, raised to widest + c when panelWidth - c
    // < widest, with c = image width + 30 (30 without images).
    static int32_t ExpandedPopupWidth(int32_t panelWidth, int32_t widest, int32_t imageWidth, bool hasImages);

    int32_t ListRowFillLess() const override { return 1; }

protected:
    int32_t PopupMinimumHeight() const override { return 40; }
    int32_t ListPanelWidthLess() const override { return 16; }
    int32_t PopupWidthToOpen() override;
    bool PopupResizable() const override { return false; }
    bool HasGaugeBar() const override { return false; }

private:
    // What the small picker does not have.
    using TCVCustomResourceBtn::PopupHeight;
    using TCVCustomResourceBtn::SetPopupHeight;
    using TCVCustomResourceBtn::PreviewOffset;
    using TCVCustomResourceBtn::SetPreviewOffset;
    using TCVCustomResourceBtn::ChildResourceBtn;
    using TCVCustomResourceBtn::SetChildResourceBtn;
    using TCVCustomResourceBtn::SyncChildButton;
    using TCVCustomResourceBtn::SetMenuButton;
    using TCVCustomResourceBtn::SetMenu3DButton;

    int32_t m_PanelWidth = 250;
    bool m_AutoExpandPopupWidth = false;
};

class TCVMiniResourceBtn : public TCVCustomMiniResourceBtn
{
    Q_OBJECT

public:
    using TCVCustomMiniResourceBtn::TCVCustomMiniResourceBtn;
};
