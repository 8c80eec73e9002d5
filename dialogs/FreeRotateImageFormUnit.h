#pragma once

// Rotating the whole image by 90 or 180 degrees or by any whole angle (with
// its dialog), flipping the whole image and mirroring the active layer: the
// Image menu's orientation commands. Each records one undo step and its
// event; the whole-image commands rasterise text layers first (after asking,
// outside playback).

#include "CVControls/CVSpinEdit.h"

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;
class TCVLayer;

class TFreeRotateImageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFreeRotateImageForm(QWidget* owner);

    // The edit's value rounded, negated for counter-clockwise.
    int32_t Angle() const;

    TCVSpinEdit* AngleEdit;
    QRadioButton* CWBox;
    QRadioButton* CCWBox;
    QLabel* Label1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;
};

// Kind 0 90 degrees clockwise, 1 180 degrees, 2 90 degrees counter-clockwise.
void RotateImageCommand(uint8_t Kind, bool AskAboutText);
// The dialog (after the text question), then a fixed rotation for the
// quarter and half turns or ArbitraryRotateCommand.
void ArbitraryRotateImageCommand(QWidget* owner);
// Whole degrees, positive clockwise (also the replay of a recorded rotation).
void ArbitraryRotateCommand(int32_t Angle);
// Mode 0 top and bottom exchanged ("Vertikal spiegeln"), 1 left and right.
void FlipImageCommand(uint8_t Mode);
void MirrorLayerCommand(TCVLayer* Layer, uint8_t Mode);
void MirrorActiveLayerCommand(uint8_t Mode);
