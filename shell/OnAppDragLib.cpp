/*
 * Turns drops on a window into calls of an open routine. EnableFileDrop hangs an event filter on
 * the window as its child, so filter and routine are freed with the window. The filter takes only
 * drags that carry local files and queues the opening, and HandleDroppedFiles then runs from the
 * event loop. Whether dropping is on is not stored apart: it is read from the filter's presence
 * and the window's accept flag.
 */
#include "shell/OnAppDragLib.h"

#include "foundation/ui/ErrorDialogs.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {

// Watches the window's drag and drop events while file drop is on.
class TFileDropFilter : public QObject
{
public:
    TFileDropFilter(QWidget* window, TFileOpenRoutine open) : QObject(window), m_Open(std::move(open))
    {
        setObjectName(FilterName());
    }
    static QString FilterName() { return QStringLiteral("CVFileDropFilter"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            // Returning false leaves a drag without local files, such as a web link, to the
            // window's own handling.
            if (DroppedFileNames(drag->mimeData()).isEmpty())
                return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QStringList files = DroppedFileNames(drop->mimeData());
            if (files.isEmpty())
                return false;
            drop->acceptProposedAction();
            // Opened once the drop itself is over, so that the desktop's drag
            // does not wait for the documents.
            QPointer<QWidget> window = qobject_cast<QWidget*>(watched);
            TFileOpenRoutine open = m_Open;
            // The filter is the call's context object: if DisableFileDrop deletes it first, Qt
            // discards the queued call and nothing is opened.
            QMetaObject::invokeMethod(
                this, [files, open, window] { HandleDroppedFiles(files, open, window); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TFileOpenRoutine m_Open;
};

// The class has no meta object of its own: it is found by its name.
QObject* FilterOf(QWidget* window)
{
    return window != nullptr ? window->findChild<QObject*>(TFileDropFilter::FilterName(), Qt::FindDirectChildrenOnly)
                             : nullptr;
}

} // namespace

void EnableFileDrop(QWidget* window, TFileOpenRoutine open)
{
    if (window == nullptr)
        return;
    // Removing an earlier filter first keeps one per window. With two, the second routine would
    // not replace the first.
    DisableFileDrop(window);
    auto* filter = new TFileDropFilter(window, std::move(open));
    window->installEventFilter(filter);
    window->setAcceptDrops(true);
}

void DisableFileDrop(QWidget* window)
{
    if (window == nullptr)
        return;
    window->setAcceptDrops(false);
    if (QObject* filter = FilterOf(window)) {
        window->removeEventFilter(filter);
        delete filter;
    }
}

bool IsFileDropEnabled(QWidget* window)
{
    return FilterOf(window) != nullptr && window->acceptDrops();
}

QStringList DroppedFileNames(const QMimeData* data)
{
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    // A drop of a local a.png, a web address and a local b.png gives a.png and b.png, in that
    // order.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

void HandleDroppedFiles(const QStringList& files, const TFileOpenRoutine& open, QWidget* window)
{
    // One try surrounds the whole loop: if the second of three files throws, the error is shown
    // once and the third is not opened.
    try {
        if (window != nullptr) {
            window->raise();
            window->activateWindow();
        }
        QCoreApplication::processEvents();
        for (const QString& file : files)
            if (open)
                open(file);
    } catch (...) {
        ShowCommandError();
    }
}
