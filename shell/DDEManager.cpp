#include "shell/DDEManager.h"

#include "foundation/ui/ErrorDialogs.h"

#include <QCoreApplication>
#include <QFileInfo>

TCVDDEManager* DDEManager = nullptr;

namespace {

// Raises the busy count for its lifetime.
struct TBusy
{
    explicit TBusy(int32_t& count) : Count(count) { ++Count; }
    ~TBusy() { --Count; }
    int32_t& Count;
};

} // namespace

void TCVDDEManager::ExecuteMacro(const QStringList& lines)
{
    QStringList names;
    for (QString line : lines)
        names << line.remove(QLatin1Char('"'));
    // A request that arrives while names are being handed over (through the
    // message processing that the opening does) waits its turn in the queue;
    // the handing over goes on until the queue is empty.
    if (m_BusyCount != 0) {
        m_Queue << names;
        return;
    }
    TBusy busy(m_BusyCount);
    try {
        if (OnBeforeExecute)
            OnBeforeExecute();
        m_Queue << names;
        if (!m_Starting)
            OpenQueue();
    } catch (...) {
        m_Queue.clear();
        ShowCommandError();
    }
}

void TCVDDEManager::OpenQueue()
{
    // The handler may process messages, which may queue more names.
    while (!m_Queue.isEmpty()) {
        const QString name = m_Queue.takeFirst();
        if (OnOpen)
            OnOpen(name);
    }
}

void TCVDDEManager::QueueCommandLine()
{
    TBusy busy(m_BusyCount);
    const QStringList arguments = CommandLine ? CommandLine() : QCoreApplication::arguments().mid(1);
    m_Queue << arguments;
}

void TCVDDEManager::SetReady()
{
    {
        TBusy busy(m_BusyCount);
        try {
            QueueCommandLine();
            OpenQueue();
        } catch (...) {
            m_Queue.clear();
            ShowCommandError();
        }
    }
    m_Starting = false;
}

TOpenFileKind OpenFileKindOf(const QString& fileName)
{
    static const char* const ignored[] = {"PAP", "IMS", "GRD", "PBV", "CBR", "CVH", "ACO",
                                          "ASL", "CVK", "PLG", "XML"};
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    // One UTF-16 unit at a time, as every upper-cased name of the program.
    for (QChar& unit : extension)
        unit = unit.toUpper();
    for (const char* candidate : ignored)
        if (dot >= 0 && extension == QLatin1String(candidate))
            return ofIgnore;
    if (dot >= 0 && extension == QLatin1String("CVE"))
        return ofPlayEvents;
    return ofDocument;
}
