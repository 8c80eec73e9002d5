#pragma once

// Files dropped on the main window from the desktop: each local file's full
// name goes to the open routine, in the order the drop lists them. Other
// addresses (web links, remote files) are not files of this machine and are
// left out.

#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

using TFileOpenRoutine = std::function<void(const QString& fileName)>;

// The window accepts dropped files and hands them to the routine.
void EnableFileDrop(QWidget* window, TFileOpenRoutine open);
// The window no longer accepts dropped files.
void DisableFileDrop(QWidget* window);
bool IsFileDropEnabled(QWidget* window);

// The dropped data's local files, in order.
QStringList DroppedFileNames(const QMimeData* data);

// The window comes to the front and pending messages are processed; then
// each name goes to the routine (when one is given). A failure is reported
// with the command-error message.
void HandleDroppedFiles(const QStringList& files, const TFileOpenRoutine& open, QWidget* window);
