#pragma once

// The program's open and save dialogs: the platform's file dialogs with one
// change. Before a dialog runs, a file name holding a folder is reduced to its
// name, so the dialog always opens in its start folder (InitialDir) with only
// the proposed name filled in. Filters are given in the program's form
// ("description|*.a;*.b|description|*.c"), FilterIndex counts from 1. Owned
// by a form, a dialog's title and filter descriptions are translated with the
// form's other texts.

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

class TCVFileDialog : public QObject
{
    Q_OBJECT

public:
    QString FileName() const { return m_FileName; }
    void SetFileName(const QString& value) { m_FileName = value; }
    // Every chosen file (the open dialog with MultiSelect may give several).
    QStringList Files() const { return m_Files; }
    QString InitialDir() const { return m_InitialDir; }
    void SetInitialDir(const QString& value) { m_InitialDir = value; }
    QString Filter() const { return m_Filter; }
    void SetFilter(const QString& value) { m_Filter = value; }
    int32_t FilterIndex() const { return m_FilterIndex; }
    void SetFilterIndex(int32_t value) { m_FilterIndex = value; }
    QString Title() const { return m_Title; }
    void SetTitle(const QString& value) { m_Title = value; }
    // Appended (without its dot) to a typed name that has no extension.
    QString DefaultExt() const { return m_DefaultExt; }
    void SetDefaultExt(const QString& value) { m_DefaultExt = value; }

    // Runs the dialog, owned by the parent window (the owning form's window,
    // else the active window); true when the user chose a file.
    bool Execute();
    bool Execute(QWidget* parent);

    // Called by the form translation.
    Q_INVOKABLE void TranslateTexts();

protected:
    TCVFileDialog(QObject* owner, bool save);

private:
    bool m_Save;
    QString m_FileName;
    QStringList m_Files;
    QString m_InitialDir;
    QString m_Filter;
    int32_t m_FilterIndex = 1;
    QString m_Title;
    QString m_DefaultExt;

protected:
    bool m_MultiSelect = false;
};

class TCVOpenDialog : public TCVFileDialog
{
    Q_OBJECT

public:
    explicit TCVOpenDialog(QObject* owner = nullptr) : TCVFileDialog(owner, false) {}

    bool MultiSelect() const { return m_MultiSelect; }
    void SetMultiSelect(bool value) { m_MultiSelect = value; }
};

class TCVSaveDialog : public TCVFileDialog
{
    Q_OBJECT

public:
    explicit TCVSaveDialog(QObject* owner = nullptr) : TCVFileDialog(owner, true) {}
};

// A saved file's name with the chosen filter's first extension added when the
// name has none ("Bild" with "PNG|*.png" gives "Bild.png"); a name with an
// extension, or a filter without a plain extension ("*", "*.*"), leaves it.
QString WithFilterExtension(const QString& fileName, const QString& filter, int32_t filterIndex);

// The name part of a path (the text after its last "/").
QString ExtractFileName(const QString& path);
