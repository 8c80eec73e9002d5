#pragma once

// The dialog that sets the locks of every member of a group.

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLabel;

class TLockAllGroupedLayersForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLockAllGroupedLayersForm(QWidget* owner = nullptr);
    ~TLockAllGroupedLayersForm() override;

    // Bit 0 position, bit 1 transparency, bit 2 all.
    uint8_t GetLockFlags() const;

    QCheckBox* PosLockedBox() const { return m_PosLockedBox; }
    QCheckBox* TransLockedBox() const { return m_TransLockedBox; }
    QCheckBox* AllLockedBox() const { return m_AllLockedBox; }
    QLabel* PosLockedImg() const { return m_PosLockedImg; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* m_PosLockedBox;
    QCheckBox* m_TransLockedBox;
    QCheckBox* m_AllLockedBox;
    QLabel* m_PosLockedImg;
    QLabel* m_TransLockedImg;
    QLabel* m_AllLockedImg;
};
