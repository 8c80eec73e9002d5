/*
 * Turns a language's help file name into page addresses and opens them through the desktop's URL
 * handler. InstallHTMLHelp puts the two show routines into the shell's hooks.
 */
#include "shell/HTMLHelpLib.h"

#include "shell/ShellSeams.h"

#include <QDesktopServices>
#include <QFileInfo>

QString HelpContentsPageName(const QString& helpFileName)
{
    // The name comes from a language file: it never leaves the help folder.
    QString name = QFileInfo(QString(helpFileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // The ending is cut in either letter case: "docs\Corvenna_en.CHM" gives
    // "Corvenna_en/contents.html".
    if (name.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive))
        name.chop(4);
    // Tested after the cut, because a name such as "...chm" becomes ".." only there.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name + QStringLiteral("/contents.html");
}

QUrl HelpContentsUrl(const QString& contentsPage)
{
    return QUrl::fromLocalFile(contentsPage);
}

QUrl HelpIndexUrl(const QString& contentsPage)
{
    // The index page is taken from the contents page's own folder.
    return QUrl::fromLocalFile(QFileInfo(contentsPage).absolutePath() + QStringLiteral("/index.html"));
}

void ShowHelpContents(const QString& contentsPage)
{
    QDesktopServices::openUrl(HelpContentsUrl(contentsPage));
}

void ShowHelpIndex(const QString& contentsPage)
{
    QDesktopServices::openUrl(HelpIndexUrl(contentsPage));
}

void InstallHTMLHelp()
{
    ShellSeams.Units.ShowHelpContents = ShowHelpContents;
    ShellSeams.Units.ShowHelpIndex = ShowHelpIndex;
}
