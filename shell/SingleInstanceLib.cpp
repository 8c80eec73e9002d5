/*
 * Keeps one running copy per user by means of a lock file, and passes a later start's file names
 * to the copy that holds the lock. ForwardToRunningInstance decides the role: the lock's winner
 * starts a receiver on its own thread, while a loser sends its arguments over a local socket and
 * is told to end. Received names go from the receiver's thread through g_Pending to
 * DeliverForwardedNames on the application's thread. Sender and receiver check each other's user
 * id, and share one byte format and its limits. ReleaseSingleInstanceMutex undoes the set-up,
 * giving up the lock last.
 */
#include "shell/SingleInstanceLib.h"

#include "foundation/PreferencesManager.h"
#include "foundation/ThreadTopLevel.h"
#include "platform/CVRegistry.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Must stay four bytes long: ReadForwardMessage expects the identification at offset 4 and the
// payload size at offset 8.
const QByteArray ForwardTag = QByteArrayLiteral("CVSI");
constexpr int32_t ConnectTimeoutMs = 2000;
// Limits each single wait, not the whole exchange, so a sender can spend longer than this in
// total.
constexpr int32_t AnswerTimeoutMs = 5000;

void AppendUInt32(QByteArray& bytes, uint32_t value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// Does no bounds check: the caller makes sure that four bytes exist from offset on. The offset
// need not be aligned.
uint32_t UInt32At(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + offset);
}

// A folder of the user's own that nobody else may enter: created here when
// missing, refused when it is a link, someone else's, or open to others.
bool EnsurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // An existing entry is no failure yet; the lstat below judges it, and does so without
    // following a link.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    // Any permission bit for group or others refuses the folder: 0700 & 077 is 0, but 0750 & 077
    // leaves 050.
    return (info.st_mode & 077) == 0;
}

// The lock of this start (held from the check until the main window closes)
// and its receiver.
std::unique_ptr<QLockFile> g_Lock;
// The receiver lives in a thread of its own, so that a second start is
// answered at once even while the main thread is busy starting; what it takes
// waits in g_Pending for the main thread.
// (Plain pointers: a process that ends without releasing them must not stop
// a running thread from a static destructor.)
QThread* g_ReceiverThread = nullptr;
// Set and cleared together with g_ReceiverThread. The thread's finished signal deletes the object,
// so nobody else may.
TCVSingleInstanceReceiver* g_Receiver = nullptr;
std::mutex g_PendingLock;
QList<QStringList> g_Pending;

// The receiver's thread: its event loop, with whatever escapes it caught.
class TReceiverThread : public QThread
{
protected:
    void run() override { RunThreadTopLevel("single-instance receiver", [this] { exec(); }); }
};

// Runs on the receiver's thread, so it only stores the names and posts a delivery to the
// application's thread. Several posts may be waiting at once: the first delivery takes every
// stored list and the later ones find none. Without an application object the names stay until the
// next delivery.
void TakeForwardedNames(const QStringList& names)
{
    {
        std::lock_guard guard(g_PendingLock);
        g_Pending << names;
    }
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] { DeliverForwardedNames(); }, Qt::QueuedConnection);
}

QString LockPath(const QString& folder, const QString& name = SingleInstanceName())
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SocketPath(const QString& folder)
{
    return folder + QLatin1Char('/') + SingleInstanceName();
}

} // namespace

// A replaceable hook, used by both ends of the connection. It returns false and leaves userId
// untouched when the credentials can't be read; callers treat that, or an empty hook, as a
// refusal.
std::function<bool(intptr_t, uint32_t&)> ReadPeerUserId = [](intptr_t socketDescriptor, uint32_t& userId) {
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return false;
    userId = credentials.uid;
    return true;
};

// Must be set before DeliverForwardedNames runs, since that empties the waiting list whether or
// not a handler exists.
std::function<void(const QStringList&)> SingleInstanceArgumentsHandler;

QString SingleInstanceName()
{
    return QString::number(SingleInstanceId);
}

// A missing key or value means enabled. Once the value exists, only the text "1" enables; anything
// else lets each start run on its own.
bool IsSingleInstanceEnabled()
{
    TCVRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKeyReadOnly(PreferencesRootPath + QStringLiteral("\\DEBUG")))
        return true;
    if (!registry.ValueExists(QStringLiteral("SingleInstance")))
        return true;
    return registry.ReadString(QStringLiteral("SingleInstance")) == QStringLiteral("1");
}

// One leading slash and no second one makes a switch: "/s" is a switch, "/home/a" a path. A name
// directly under the root, such as "/a", therefore counts as a switch too.
bool IsSwitchArgument(const QString& argument)
{
    return argument.startsWith(QLatin1Char('/')) && argument.indexOf(QLatin1Char('/'), 1) < 0;
}

// Makes names absolute here because the receiving process may have another current folder: "a.txt"
// in "/home/u" becomes "/home/u/a.txt". The filters mirror the checks of ReadForwardMessage, where
// one bad name would refuse the whole message.
QStringList ForwardableArguments(const QStringList& arguments, const QString& currentFolder)
{
    QStringList names;
    const QDir folder(currentFolder);
    for (const QString& argument : arguments) {
        // Counts the names kept, so skipped switches don't use up the limit.
        if (names.size() >= MaxForwardedArguments)
            break;
        if (argument.isEmpty() || IsSwitchArgument(argument) || argument.contains(QChar(0)))
            continue;
        const QString name = QDir::cleanPath(folder.absoluteFilePath(argument));
        // The limit is in UTF-8 bytes, as on the wire, not in characters. The switch test is
        // repeated because cleaning can shorten a path: "/tmp/../a" becomes "/a".
        if (name.toUtf8().size() > MaxForwardedArgumentBytes || IsSwitchArgument(name))
            continue;
        names << name;
    }
    return names;
}

// Layout: tag, identification and payload size, then the name count and each name as length and
// UTF-8 bytes. The single name "/a/b" gives a payload of 4 + 4 + 4 = 12 bytes behind a 12-byte
// header, 24 in all.
QByteArray EncodeForwardMessage(const QStringList& names)
{
    QByteArray payload;
    AppendUInt32(payload, uint32_t(names.size()));
    for (const QString& name : names) {
        const QByteArray bytes = name.toUtf8();
        AppendUInt32(payload, uint32_t(bytes.size()));
        payload.append(bytes);
    }
    QByteArray message = ForwardTag;
    AppendUInt32(message, SingleInstanceId);
    AppendUInt32(message, uint32_t(payload.size()));
    return message + payload;
}

// Parses the whole buffer afresh on each call, so the caller can append bytes and try again after
// frIncomplete. names is filled only with frComplete, and error only with frInvalid.
TForwardReadResult ReadForwardMessage(const QByteArray& bytes, QStringList& names, QString& error)
{
    names.clear();
    error.clear();
    auto invalid = [&error](const char* why) {
        error = QString::fromLatin1(why);
        return frInvalid;
    };
    // The tag and the identification are checked as soon as their bytes are
    // there, so a stranger is refused before it has sent a whole header.
    const qsizetype tagBytes = std::min<qsizetype>(bytes.size(), ForwardTag.size());
    // Compares only as many bytes as have come: "CV" passes and waits for more, "CX" is refused at
    // once.
    if (bytes.left(tagBytes) != ForwardTag.left(tagBytes))
        return invalid("not a forwarded argument list");
    if (bytes.size() < ForwardHeaderBytes)
        return frIncomplete;
    if (UInt32At(bytes, 4) != SingleInstanceId)
        return invalid("another program's identification");
    const uint32_t payloadSize = UInt32At(bytes, 8);
    // The payload holds at least the four bytes of the name count. Checking the upper bound here
    // keeps a huge claimed size from being waited for.
    if (payloadSize < 4 || payloadSize > uint32_t(MaxForwardedPayloadBytes))
        return invalid("payload size out of range");
    const qsizetype total = ForwardHeaderBytes + qsizetype(payloadSize);
    if (bytes.size() < total)
        return frIncomplete;
    if (bytes.size() > total)
        return invalid("bytes after the message");

    qsizetype offset = ForwardHeaderBytes;
    const uint32_t count = UInt32At(bytes, offset);
    offset += 4;
    if (count > uint32_t(MaxForwardedArguments))
        return invalid("too many names");
    QStringList read;
    for (uint32_t i = 0; i < count; ++i) {
        // offset never passes total, so the difference can't be negative. Comparing against what
        // remains also avoids adding an unchecked length to offset.
        if (total - offset < 4)
            return invalid("name length past the end");
        const uint32_t length = UInt32At(bytes, offset);
        offset += 4;
        if (length == 0 || length > uint32_t(MaxForwardedArgumentBytes))
            return invalid("name length out of range");
        if (qsizetype(length) > total - offset)
            return invalid("name past the end");
        const QByteArray raw = bytes.mid(offset, length);
        offset += length;
        // Stateless makes a sequence cut off at the end of the name an error instead of keeping it
        // for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding happens on conversion to QString, so the type must be spelled out: with
        // auto, hasError would be asked before anything was decoded.
        const QString name = decoder.decode(raw);
        if (decoder.hasError())
            return invalid("name is not UTF-8");
        if (name.contains(QChar(0)))
            return invalid("name holds a zero character");
        if (!name.startsWith(QLatin1Char('/')) || IsSwitchArgument(name))
            return invalid("name is not an absolute path");
        read << name;
    }
    // A count smaller than the names really present ends the loop early and shows up here.
    if (offset != total)
        return invalid("bytes after the last name");
    names = read;
    return frComplete;
}

// Prefers the session's runtime folder if it is absolute, a real directory, the user's own and
// closed to others; otherwise uses a folder in the temporary path with the user id in its name.
// Starts find each other only if they arrive at the same folder. An empty result means that
// neither could be had.
QString SingleInstanceFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat info {};
        const QByteArray native = QFile::encodeName(runtime);
        if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
            && (info.st_mode & 077) == 0) {
            const QString folder = runtime + QStringLiteral("/corvenna-studio");
            if (EnsurePrivateFolder(folder))
                return folder;
        }
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/corvenna-studio-") + QString::number(::geteuid());
    return EnsurePrivateFolder(folder) ? folder : QString();
}

// ---- Receiver

TCVSingleInstanceReceiver::TCVSingleInstanceReceiver(QObject* parent) : QObject(parent) {}

TCVSingleInstanceReceiver::~TCVSingleInstanceReceiver()
{
    Close();
}

// Call it on the receiver's own thread, where the server and its sockets must live, and only while
// holding the lock: removeServer deletes whatever socket file is there, which is then a leftover
// of an ended process.
bool TCVSingleInstanceReceiver::Listen(const QString& socketPath)
{
    Close();
    m_Server = std::make_unique<QLocalServer>();
    m_Server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath);
    if (!m_Server->listen(socketPath)) {
        m_Server.reset();
        return false;
    }
    connect(m_Server.get(), &QLocalServer::newConnection, this, &TCVSingleInstanceReceiver::AcceptPeers);
    return true;
}

void TCVSingleInstanceReceiver::Close()
{
    for (auto& [peer, buffer] : m_Buffers) {
        // Disconnecting comes first: abort can emit disconnected, whose handler would erase from
        // m_Buffers during this loop.
        peer->disconnect(this);
        peer->abort();
        peer->deleteLater();
    }
    m_Buffers.clear();
    if (m_Server) {
        m_Server->disconnect(this);
        m_Server->close();
        m_Server.reset();
    }
}

void TCVSingleInstanceReceiver::AcceptPeers()
{
    // One signal may stand for several connections, so all are drained. m_Server is tested each
    // round because ReadPeer can run OnArguments, which might close the receiver.
    while (m_Server && m_Server->hasPendingConnections()) {
        QLocalSocket* peer = m_Server->nextPendingConnection();
        if (peer == nullptr)
            break;
        // Pending sockets are children of the server; without a parent they outlive it until their
        // own deleteLater.
        peer->setParent(nullptr);
        if (int32_t(m_Buffers.size()) >= MaxPeers) {
            peer->abort();
            peer->deleteLater();
            ++m_RefusedCount;
            m_LastRefusal = QStringLiteral("too many peers");
            continue;
        }
        uint32_t userId = 0;
        if (!ReadPeerUserId || !ReadPeerUserId(peer->socketDescriptor(), userId) || userId != ::geteuid()) {
            ++m_RefusedCount;
            m_LastRefusal = QStringLiteral("peer of another user");
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // An entry in m_Buffers marks a peer as still open; the handlers below test it before they
        // act.
        m_Buffers[peer] = QByteArray();
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { ReadPeer(peer); });
        connect(peer, &QLocalSocket::disconnected, this, [this, peer] {
            // What was sent before the peer went is still read.
            if (m_Buffers.count(peer) != 0)
                ReadPeer(peer);
            if (m_Buffers.count(peer) != 0)
                Refuse(peer, QStringLiteral("peer left before a whole message"));
        });
        // The timer is the peer's child and goes with it. It can still fire between Finish and the
        // actual deletion, hence the test for an entry.
        auto* timer = new QTimer(peer);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, peer] {
            if (m_Buffers.count(peer) != 0)
                Refuse(peer, QStringLiteral("peer too slow"));
        });
        timer->start(PeerTimeoutMs);
        // The identification answer: the second start checks it before it
        // sends anything.
        QByteArray hello;
        AppendUInt32(hello, SingleInstanceId);
        peer->write(hello);
        peer->flush();
        // Bytes that came before readyRead was connected might bring no further signal.
        if (peer->bytesAvailable() > 0)
            ReadPeer(peer);
    }
}

void TCVSingleInstanceReceiver::ReadPeer(QLocalSocket* peer)
{
    auto found = m_Buffers.find(peer);
    if (found == m_Buffers.end())
        return;
    QByteArray& buffer = found->second;
    // Leaves room for one byte more than the largest message. A buffer filled that far can't be
    // incomplete, so an endless sender is refused and memory stays bounded.
    const qint64 room = ForwardHeaderBytes + MaxForwardedPayloadBytes + 1 - buffer.size();
    buffer.append(peer->read(std::max<qint64>(room, 0)));
    QStringList names;
    QString error;
    switch (ReadForwardMessage(buffer, names, error)) {
    case frIncomplete:
        return;
    case frInvalid:
        Refuse(peer, error);
        return;
    case frComplete:
        break;
    }
    // Erased before writing, so that a disconnect during the answer finds no entry. The reference
    // buffer is invalid from here on.
    m_Buffers.erase(peer);
    // The answer goes out before OnArguments runs: it confirms receipt, not that the files were
    // opened.
    peer->write(QByteArray(1, '\1'));
    peer->flush();
    Finish(peer);
    if (OnArguments)
        OnArguments(names);
}

void TCVSingleInstanceReceiver::Refuse(QLocalSocket* peer, const QString& reason)
{
    m_Buffers.erase(peer);
    ++m_RefusedCount;
    m_LastRefusal = reason;
    if (peer->state() == QLocalSocket::ConnectedState) {
        peer->write(QByteArray(1, '\0'));
        peer->flush();
    }
    Finish(peer);
}

// The caller has already erased the peer's entry. Deletion is deferred because this often runs
// inside one of the peer's own signals.
void TCVSingleInstanceReceiver::Finish(QLocalSocket* peer)
{
    peer->disconnect(this);
    peer->disconnectFromServer();
    peer->deleteLater();
}

// ---- The check of a start

bool SendToRunningInstance(const QString& socketPath, const QStringList& names)
{
    // Works with blocking waits alone, so it needs no running event loop.
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    // The socket lies in the user's private folder; the process behind it
    // must run as the user as well, and answer the identification.
    uint32_t userId = 0;
    if (!ReadPeerUserId || !ReadPeerUserId(socket.socketDescriptor(), userId) || userId != ::geteuid())
        return false;
    // The four bytes may arrive in pieces, and each piece starts the timeout anew.
    while (socket.bytesAvailable() < 4)
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    const QByteArray hello = socket.read(4);
    if (UInt32At(hello, 0) != SingleInstanceId)
        return false;
    socket.write(EncodeForwardMessage(names));
    if (!socket.waitForBytesWritten(AnswerTimeoutMs))
        return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(AnswerTimeoutMs))
            return false;
    // Only the byte 1 counts as taken; the receiver refuses with 0.
    const bool taken = socket.read(1) == QByteArray(1, '\1');
    socket.disconnectFromServer();
    return taken;
}

// Returns true if this start shall go on and false if it shall end because another one holds the
// lock.
bool ForwardToRunningInstance(const QStringList& arguments)
{
    // This start already holds the lock: it is the running program.
    if (g_Lock)
        return true;
    if (!IsSingleInstanceEnabled())
        return true;
    const QString folder = SingleInstanceFolder();
    // Without a private folder there is no safe channel: every start runs
    // on its own.
    if (folder.isEmpty())
        return true;
    auto lock = std::make_unique<QLockFile>(LockPath(folder));
    // Zero turns off ageing: a program that runs for hours keeps its lock, while one left by a
    // dead process is still recognised by its process id.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        g_Lock = std::move(lock);
        g_ReceiverThread = new TReceiverThread();
        g_ReceiverThread->setObjectName(QStringLiteral("single-instance receiver"));
        g_Receiver = new TCVSingleInstanceReceiver();
        // Set before the thread starts, so the receiver never runs without its handler.
        g_Receiver->OnArguments = TakeForwardedNames;
        g_Receiver->moveToThread(g_ReceiverThread);
        QObject::connect(g_ReceiverThread, &QThread::finished, g_Receiver, &QObject::deleteLater);
        g_ReceiverThread->start();
        const QString socketPath = SocketPath(folder);
        // The call waits in the new thread's queue until its event loop runs, and blocks here
        // until Listen has returned. Its result isn't used: the program starts with or without a
        // socket.
        QMetaObject::invokeMethod(
            g_Receiver, [socketPath] { g_Receiver->Listen(socketPath); }, Qt::BlockingQueuedConnection);
        return true;
    }
    // Failures other than a held lock, such as missing write permission, don't keep the program
    // from starting.
    if (lock->error() != QLockFile::LockFailedError)
        return true;
    // Another start holds the lock: it gets the names (a running program
    // that does not answer loses them, and this start ends all the same).
    SendToRunningInstance(SocketPath(folder), ForwardableArguments(arguments, QDir::currentPath()));
    return false;
}

// Null until this process has won the lock, and again after the release. The object belongs to the
// receiver's thread, so calls that touch its sockets must be made there.
TCVSingleInstanceReceiver* SingleInstanceReceiver()
{
    return g_Receiver;
}

void DeliverForwardedNames()
{
    QList<QStringList> pending;
    {
        std::lock_guard guard(g_PendingLock);
        // Swapping under the lock lets the handlers run without it, so a slow handler doesn't hold
        // up the receiver's thread.
        pending.swap(g_Pending);
    }
    for (const QStringList& names : pending)
        if (SingleInstanceArgumentsHandler)
            SingleInstanceArgumentsHandler(names);
}

// Must not be called on the receiver's thread, which would wait for itself. Does nothing if this
// process never won the lock, and may be called again.
void ReleaseSingleInstanceMutex()
{
    if (g_ReceiverThread) {
        // A blocking call to a thread without a running event loop would never return.
        if (g_ReceiverThread->isRunning())
            QMetaObject::invokeMethod(g_Receiver, [] { g_Receiver->Close(); }, Qt::BlockingQueuedConnection);
        g_ReceiverThread->quit();
        g_ReceiverThread->wait();
        delete g_ReceiverThread;
        g_ReceiverThread = nullptr;
        g_Receiver = nullptr;
    }
    // The lock goes last: a new start that won it earlier could already be listening when the old
    // server closes and removes the socket file at the same path.
    if (g_Lock) {
        g_Lock->unlock();
        g_Lock.reset();
    }
}

// Waits until the lock of the given name can be taken, then gives it back at once. True thus tells
// only that it was free at that moment; another start may take it right after.
bool WaitForSingleInstanceRelease(const QString& name, int32_t timeoutMs)
{
    // A 32-bit number has at most ten digits. Allowing digits alone keeps slashes and dots out of
    // the lock's path.
    if (name.isEmpty() || name.size() > 10)
        return false;
    for (QChar c : name)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const QString folder = SingleInstanceFolder();
    if (folder.isEmpty())
        return false;
    QLockFile lock(LockPath(folder, name));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(timeoutMs))
        return false;
    lock.unlock();
    return true;
}
