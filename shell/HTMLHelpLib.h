#pragma once

// Opens the program's help in the desktop's browser: the contents page or
// the index page. The help of a language is a folder of HTML pages in the
// program folder's "Help" folder, named like the help file a language names
// ("Corvenna_en.chm" is the folder "Corvenna_en"), holding "contents.html"
// and "index.html". The caller checks that the contents page exists.

#include <QString>
#include <QUrl>

// The contents page of the help a language names, relative to the "Help"
// folder: only the name counts (folders in it are dropped), a ".chm"
// extension is cut. Empty when nothing is left.
QString HelpContentsPageName(const QString& helpFileName);

// The addresses of the two pages of the help whose contents page is given.
QUrl HelpContentsUrl(const QString& contentsPage);
QUrl HelpIndexUrl(const QString& contentsPage);

void ShowHelpContents(const QString& contentsPage);
void ShowHelpIndex(const QString& contentsPage);

// Fills the shell's help hooks with the two routines above.
void InstallHTMLHelp();
