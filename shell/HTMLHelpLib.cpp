#include "shell/HTMLHelpLib.h"

#include "shell/ShellSeams.h"

#include <QDesktopServices>

QUrl HelpContentsUrl(const QString& helpFile)
{
    return QUrl::fromLocalFile(helpFile);
}

QUrl HelpIndexUrl(const QString& helpFile)
{
    QUrl url = QUrl::fromLocalFile(helpFile);
    url.setFragment(QStringLiteral("index"));
    return url;
}

void ShowHelpContents(const QString& helpFile)
{
    QDesktopServices::openUrl(HelpContentsUrl(helpFile));
}

void ShowHelpIndex(const QString& helpFile)
{
    QDesktopServices::openUrl(HelpIndexUrl(helpFile));
}

void InstallHTMLHelp()
{
    ShellSeams.Units.ShowHelpContents = ShowHelpContents;
    ShellSeams.Units.ShowHelpIndex = ShowHelpIndex;
}
