#pragma once

// The clone mode dialog: the clone brush's edge handling of its source and
// its clone colour mode, read from and written back to a brush settings
// record by the caller (the brushes palette).

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
struct TCVBrushSettings;

class TSetCloneModeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSetCloneModeForm(QWidget* owner = nullptr);
    ~TSetCloneModeForm() override;

    // Selects the entries of the record's clone mode and clone colour mode:
    // values 0, 1 and 2 give entries 0, 1 and 2, any other value entry 0.
    void LoadFromBrushSettings(const TCVBrushSettings& settings);
    // kind 0: the clone mode, kind 1: the clone colour mode; entry 0 gives 0,
    // entry 1 gives 1, any other entry 2.
    int32_t GetModeValue(int32_t kind) const;

    QComboBox* CloneModeBox;
    QComboBox* CloneColorModeBox;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;
};

// Runs the dialog over the record: true when confirmed, the record then
// holding the chosen modes.
bool EditCloneModes(QWidget* owner, TCVBrushSettings& settings);
