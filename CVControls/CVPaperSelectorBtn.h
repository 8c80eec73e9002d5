#pragma once

// The paper picker: a picker button whose pop-up adjusts the working paper
// (scale, contrast, brightness, inversion, with a preview the owner paints)
// above the list of papers. It stays open while the user works in it; its
// button preview is painted by the owner.

#include "CVControls/CVResourceBtn.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>

class TCVSpinEditEx;

class TCVCustomPaperSelectorBtn : public TCVCustomResourceBtn
{
    Q_OBJECT

public:
    explicit TCVCustomPaperSelectorBtn(QWidget* parent = nullptr);

    int32_t ScaleValue() const { return m_Values[0]; }
    void SetScaleValue(int32_t value) { SetWorkingValue(0, value); }
    int32_t ContrastValue() const { return m_Values[1]; }
    void SetContrastValue(int32_t value) { SetWorkingValue(1, value); }
    int32_t BrightnessValue() const { return m_Values[2]; }
    void SetBrightnessValue(int32_t value) { SetWorkingValue(2, value); }
    // index 0 scale, 1 contrast, 2 brightness: a different value is stored
    // and, while the pop-up is open, shown in its spin edit.
    void SetWorkingValue(int32_t index, int32_t value);
    bool InvertValue() const { return m_InvertValue; }
    void SetInvertValue(bool value);
    bool DoUpdateWorkingPreview() const { return m_DoUpdateWorkingPreview; }
    void SetDoUpdateWorkingPreview(bool on) { m_DoUpdateWorkingPreview = on; }

    // The working preview's 74 x 74 bitmap while the pop-up is open.
    QImage* GetWorkingPreviewBitmap();
    // Asks the owner to paint the working preview (when allowed and open),
    // then redraws the button preview.
    void UpdateWorkingPreview();

    // The pop-up's controls while it is open.
    TCVSpinEditEx* PopupSpinEdit(int32_t index) const { return m_SpinEdits[size_t(index)]; }
    QCheckBox* PopupInvertBox() const { return m_InvertBox; }
    QLabel* PopupWorkingPreview() const { return m_WorkingPreview; }

    std::function<void(QObject* sender)> OnWorkingPreviewUpdate;
    std::function<void(QObject* sender)> OnWorkingScaleChange;
    std::function<void(QObject* sender)> OnWorkingContrastChange;
    std::function<void(QObject* sender)> OnWorkingBrightnessChange;
    std::function<void(QObject* sender)> OnWorkingInvertChange;
    // The user chose another paper (sender: the list).
    std::function<void(QObject* sender)> OnSelectItem;
    std::function<void(QObject* sender, QImage& buffer)> OnDrawPreview;
    std::function<void(QObject* sender, QString& text)> OnTranslate;

protected:
    int32_t PopupMinimumHeight() const override { return 222; }
    QPoint ListPanelOrigin() const override { return {8, 114}; }
    int32_t ListPanelHeightLess() const override { return 123; }
    int32_t ContentHeightExtra() const override { return 126; }
    void BuildExtraContent() override;
    void ContentBuilt() override { UpdateWorkingPreview(); }
    void ListRowSelected(int32_t row) override;
    bool CloseOnListRelease() const override { return false; }
    void HidePanel(QObject*) override {}
    void DrawPreviewImage(QPainter& painter) override;

private:
    // Closing fires no event.
    using TCVCustomResourceBtn::OnHidePanel;

    QString Translated(const QString& text);
    void SpinChanged(int32_t index);
    void InvertClicked();
    void ShowWorkingPreview();

    std::array<int32_t, 3> m_Values {100, 0, 0};
    bool m_InvertValue = false;
    bool m_DoUpdateWorkingPreview = true;
    QImage m_WorkingBitmap;
    std::array<QPointer<TCVSpinEditEx>, 3> m_SpinEdits;
    QPointer<QCheckBox> m_InvertBox;
    QPointer<QLabel> m_WorkingPreview;
};

class TCVPaperSelectorBtn : public TCVCustomPaperSelectorBtn
{
    Q_OBJECT

public:
    using TCVCustomPaperSelectorBtn::TCVCustomPaperSelectorBtn;
};
