#pragma once

// Image > Duplicate Image: a new document window that copies the active
// document, with all its layers or flattened into one, under a name the
// dialog proposes ("%s Kopie" of the file name). The source gets no undo
// step. During event playback the dialog takes its values from the
// DuplicateImage event being played and answers OK without being shown.

#include "dialogs/ImageCommandServices.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCVDocumentWindowAccess;

class TDuplicateImageForm : public QDialog
{
    Q_OBJECT

public:
    explicit TDuplicateImageForm(QWidget* owner);

    // The name with the characters a file name cannot hold removed.
    QString ImageName() const;
    // Counts only while the check box is enabled.
    bool Flatten() const;
    TCVDocumentWindowAccess* DocumentWindow() const { return m_Window; }

    // Shows the dialog modally, or during the playback of a DuplicateImage
    // event fills it from the event and answers OK unseen.
    int ShowModal();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* NameEdit;
    QCheckBox* FlattenCheckBox;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void done(int result) override;

private:
    void FormShow();

    TCVDocumentWindowAccess* m_Window = nullptr;
    TCVDuplicateImageEventData m_Event;
};

// The Duplicate Image command on the active document window (run inside
// the main window's command bracket, which reports exceptions).
void DuplicateImageCommand(QWidget* owner);
