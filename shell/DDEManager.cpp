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
    if (m_BusyCount != 0)
        return;
    TBusy busy(m_BusyCount);
    try {
        if (OnBeforeExecute)
            OnBeforeExecute();
        for (QString line : lines) {
            line.remove(QLatin1Char('"'));
            if (m_Starting)
                m_Queue << line;
            else if (OnOpen)
                OnOpen(line);
        }
    } catch (...) {
        ShowCommandError();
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
            // The handler may process messages: it works on its own copy.
            const QStringList queued = m_Queue;
            m_Queue.clear();
            for (const QString& name : queued)
                if (OnOpen)
                    OnOpen(name);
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
