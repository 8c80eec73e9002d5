#pragma once

// The saved-selection properties dialog: the saved selection's name. While
// recorded events play back it fills itself from the selection-properties
// event being replayed and answers OK unseen.

#include <QDialog>
#include <QString>

#include <functional>

class QLineEdit;

// The data of the selection-properties event.
struct TCVSelectionPropertiesEventData {
    QString Name;
    friend bool operator==(const TCVSelectionPropertiesEventData&, const TCVSelectionPropertiesEventData&) = default;
};

// The selection-properties event being played back; empty (none) until
// event playback knows the event.
extern std::function<const TCVSelectionPropertiesEventData*()> PlayedSelectionPropertiesEventHook;

class TSelectionPropertiesForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectionPropertiesForm(QWidget* owner = nullptr);
    ~TSelectionPropertiesForm() override;

    void SetSelectionName(const QString& name);
    // The text without the characters file names may not contain.
    QString GetSelectionName() const;
    // Filled when the dialog closed with OK.
    const TCVSelectionPropertiesEventData& Event() const { return m_Event; }
    QLineEdit* NameEdit() const { return m_NameEdit; }

    int ShowModal();
    void done(int result) override;

private:
    QLineEdit* m_NameEdit;
    TCVSelectionPropertiesEventData m_Event;
};
