#pragma once

// A speed button that drops down an empty pop-up panel for its owner to fill:
// the owner builds the content when the pop-up is created and takes it out
// before the pop-up is destroyed. The pop-up keeps its size.

#include "CVControls/CVControlsLib.h"
#include "CVControls/CVPopupForm.h"
#include "CVControls/CVSpeedButton.h"

#include <QPointer>

#include <cstdint>
#include <functional>

class TCVCustomPopupBtn : public TCVSpeedButton
{
    Q_OBJECT

public:
    explicit TCVCustomPopupBtn(QWidget* parent = nullptr);
    ~TCVCustomPopupBtn() override;

    int32_t PopupHeight() const { return m_PopupHeight; }
    void SetPopupHeight(int32_t height) { m_PopupHeight = height; }
    int32_t PopupWidth() const { return m_PopupWidth; }
    void SetPopupWidth(int32_t width) { m_PopupWidth = width; }

    bool DroppedDown() const { return m_DroppedDown; }
    TPopupForm* Popup() const { return m_Popup; }

    void DropDown();
    void ClosePopup();

    std::function<void(QObject* sender)> OnShowPanel;
    // Sender: the new, still hidden pop-up window.
    std::function<void(QObject* sender)> OnCreatePanel;
    // Sender: the pop-up window about to be destroyed.
    std::function<void(QObject* sender)> OnDestroyPanel;
    std::function<void(QObject* sender)> OnHidePanel;
    TAllowEditEvent OnAllowEdit;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Toggle();
    void ClosingMessage(const TCVMessage& message);
    void PressOutsidePopup(const QPoint& global, Qt::MouseButton button);

    int32_t m_PopupHeight = 195;
    int32_t m_PopupWidth = 250;
    bool m_DroppedDown = false;
    QPointer<TPopupForm> m_Popup;
};

class TCVPopupBtn : public TCVCustomPopupBtn
{
    Q_OBJECT

public:
    using TCVCustomPopupBtn::TCVCustomPopupBtn;
};
