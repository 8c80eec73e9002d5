#pragma once

// Opens the program's help file in the desktop's viewer for it: the contents
// page or the index. The caller checks that the file exists.

#include <QString>
#include <QUrl>

// The address of a help page: the file itself for the contents, the file
// with the fragment "index" for the index.
QUrl HelpContentsUrl(const QString& helpFile);
QUrl HelpIndexUrl(const QString& helpFile);

void ShowHelpContents(const QString& helpFile);
void ShowHelpIndex(const QString& helpFile);

// Fills the shell's help hooks with the two routines above.
void InstallHTMLHelp();
