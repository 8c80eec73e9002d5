#pragma once

// The entry point through which the desktop and second starts hand file
// names to the running program. While the program starts, names are queued;
// the last act of start-up opens the queue and then the names of the
// program's own command line, and from then on names are opened as they
// arrive. Requests that arrive while the manager is itself handing names over
// (re-entry through message processing) join the queue and are opened in
// turn.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TCVDDEManager
{
public:
    TCVDDEManager() = default;
    TCVDDEManager(const TCVDDEManager&) = delete;
    TCVDDEManager& operator=(const TCVDDEManager&) = delete;

    // One file name a line; double quotes anywhere in a line are removed.
    // While the busy count is not 0 the names join the queue.
    void ExecuteMacro(const QStringList& lines);
    // Appends the program's command-line arguments (without the program).
    void QueueCommandLine();
    // Opens the queue, the command line last, and stops queueing.
    void SetReady();

    bool Starting() const { return m_Starting; }
    int32_t BusyCount() const { return m_BusyCount; }
    const QStringList& Queue() const { return m_Queue; }

    // The open handler (the main window's OpenFile); set by the last
    // start-up step.
    std::function<void(const QString& fileName)> OnOpen;
    // What ExecuteMacro does before it hands names over: the program comes
    // to the front and pending messages are processed.
    std::function<void()> OnBeforeExecute;
    // The command line of the program, without the program itself.
    std::function<QStringList()> CommandLine;

private:
    // Hands the queued names to the open handler, first to last, until none
    // is left.
    void OpenQueue();

    QStringList m_Queue;
    bool m_Starting = true;
    int32_t m_BusyCount = 0;
};

extern TCVDDEManager* DDEManager;

// What the main window's OpenFile does with a name from outside, by its
// extension (compared upper-cased): resource libraries, brush packages,
// colour sets, shortcut sets, plug-ins and settings files are ignored, event
// files (".CVE") are played, anything else is opened as a document.
enum TOpenFileKind : uint8_t { ofIgnore, ofPlayEvents, ofDocument };
TOpenFileKind OpenFileKindOf(const QString& fileName);
