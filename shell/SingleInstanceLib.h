#pragma once

// One running program per user: the first start takes a lock in a folder
// private to the user and listens on a local socket beside it; a second
// start finds the lock, hands its file names to the running program over the
// socket and ends. The channel is checked on both sides: the folder must be
// the user's own with no rights for anyone else, the peer at the other end of
// the socket must run as the same user, and every message is read against
// fixed limits before anything in it is used.
//
// A message is one argument list: the tag "CVSI", the identification value
// and the payload length (each 32 bits, little-endian), then the payload:
// the name count and, for each name, its byte length and its UTF-8 bytes.
// Names are absolute paths; switches are not forwarded.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;
class QTimer;

// The program's identification value: it names the lock and the socket, the
// running program answers it to every second start, and the updater gets it
// as the name to wait for.
inline constexpr uint32_t SingleInstanceId = 1493265021u;

inline constexpr int32_t MaxForwardedArguments = 256;
inline constexpr int32_t MaxForwardedArgumentBytes = 4096;
inline constexpr int32_t ForwardHeaderBytes = 12;
inline constexpr int32_t MaxForwardedPayloadBytes = 4 + MaxForwardedArguments * (4 + MaxForwardedArgumentBytes);

// The decimal digits of the identification value.
QString SingleInstanceName();

// On unless the value "SingleInstance" of the options' "DEBUG" key exists
// and is not "1"; read in every profile mode.
bool IsSingleInstanceEnabled();

// True for a start-up switch: a text that begins with "/" and has no
// further "/" ("/P", "/resetprofile"). Paths of files always name a folder.
bool IsSwitchArgument(const QString& argument);

// What a second start forwards: every argument that is not a switch, made
// absolute against the folder the second start runs in; empty arguments and
// those too long to forward are left out, at most MaxForwardedArguments.
QStringList ForwardableArguments(const QStringList& arguments, const QString& currentFolder);

// The message for the names (as ForwardableArguments gives them).
QByteArray EncodeForwardMessage(const QStringList& names);

enum TForwardReadResult : uint8_t {
    frIncomplete,  // more bytes are needed
    frComplete,    // one whole, valid message; names filled
    frInvalid,     // the bytes can never become a valid message; error says why
};
// Reads a message from the bytes received so far. Names are only filled for
// a complete message; bytes after the message make it invalid.
TForwardReadResult ReadForwardMessage(const QByteArray& bytes, QStringList& names, QString& error);

// The folder that holds the lock and the socket: "corvenna-studio" in the
// user's runtime folder, else "corvenna-studio-<uid>" in the temporary
// folder. It is created with rights for the user only; an existing one must
// be a real folder of the user's without rights for others. Empty when no
// such folder can be had.
QString SingleInstanceFolder();

// The user id of the process at the other end of a connected local socket;
// false when it cannot be read. Tests put another reader here.
extern std::function<bool(intptr_t socketDescriptor, uint32_t& userId)> ReadPeerUserId;

// Receives what second starts forward: one connection a second start, its
// peer checked before anything is read, its bytes read against the limits.
// A valid message goes to OnArguments (also when it holds no names: the
// running program comes to the front); the peer gets one byte back, 1 when
// the message was taken and 0 when it was refused.
class TCVSingleInstanceReceiver : public QObject
{
    Q_OBJECT

public:
    explicit TCVSingleInstanceReceiver(QObject* parent = nullptr);
    ~TCVSingleInstanceReceiver() override;

    // Listens on the socket path (a stale socket there is removed first; the
    // caller holds the lock).
    bool Listen(const QString& socketPath);
    void Close();

    std::function<void(const QStringList& names)> OnArguments;
    // Why the last refused peer was refused (for the tests and the log).
    QString LastRefusal() const { return m_LastRefusal; }
    int32_t RefusedCount() const { return m_RefusedCount; }

    // Peers that have not sent a whole message after this long are dropped.
    static constexpr int32_t PeerTimeoutMs = 10000;
    static constexpr int32_t MaxPeers = 16;

private:
    void AcceptPeers();
    void ReadPeer(QLocalSocket* peer);
    void Refuse(QLocalSocket* peer, const QString& reason);
    void Finish(QLocalSocket* peer);

    std::unique_ptr<QLocalServer> m_Server;
    std::map<QLocalSocket*, QByteArray> m_Buffers;
    QString m_LastRefusal;
    int32_t m_RefusedCount = 0;
};

// What the running program does with forwarded names, on the main thread;
// set by the wiring. Without it forwarded names are read and dropped.
extern std::function<void(const QStringList& names)> SingleInstanceArgumentsHandler;
// Hands the names taken since the last call to the handler, in the order
// they came. Runs by itself whenever the main thread processes events; the
// last start-up step calls it before it opens the queue.
void DeliverForwardedNames();

// The check of a start: true when the program goes on starting (single
// instance off, or this is the first start, which now holds the lock and
// listens); false when the names were handed to the running program, or no
// running program answered, and this start ends.
bool ForwardToRunningInstance(const QStringList& arguments);

// Sends the names to the receiver at the socket path and waits for its
// answer; true when it took them. Used by ForwardToRunningInstance.
bool SendToRunningInstance(const QString& socketPath, const QStringList& names);

// The receiver of this start (it lives in a thread of its own); nullptr
// unless this start holds the lock.
TCVSingleInstanceReceiver* SingleInstanceReceiver();

// Waits until no program holds the lock of that name (the decimal digits of
// an identification value); false when the name is no such value or the lock
// stays held for the whole time.
bool WaitForSingleInstanceRelease(const QString& name, int32_t timeoutMs);

// Gives up the lock and the socket (last step of closing the main window).
void ReleaseSingleInstanceMutex();
