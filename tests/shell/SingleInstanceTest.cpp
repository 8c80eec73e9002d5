#include "foundation/PreferencesManager.h"
#include "platform/CVRegistry.h"
#include "shell/SingleInstanceLib.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray UInt32Bytes(uint32_t value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    return QByteArray(raw, 4);
}

// A message built by hand: header with the given id and payload size.
QByteArray Message(const QByteArray& payload, uint32_t id = SingleInstanceId, qint64 declaredSize = -1)
{
    return QByteArrayLiteral("CVSI") + UInt32Bytes(id)
           + UInt32Bytes(uint32_t(declaredSize < 0 ? payload.size() : declaredSize)) + payload;
}

QByteArray Name(const QByteArray& utf8)
{
    return UInt32Bytes(uint32_t(utf8.size())) + utf8;
}

void SetSingleInstanceSwitch(const std::optional<QString>& value)
{
    TCVRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey(PreferencesRootPath + QStringLiteral("\\DEBUG"), true));
    if (value)
        registry.WriteString(QStringLiteral("SingleInstance"), *value);
    else
        registry.DeleteValue(QStringLiteral("SingleInstance"));
    registry.CloseKey();
}

// Runs the event loop until the condition holds or a generous bound passes.
bool SpinUntil(const std::function<bool()>& done, int bound = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < bound)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(ForwardMessage, RoundTripKeepsNamesAndOrder)
{
    const QStringList names = {QStringLiteral("/home/a/Bild 1.cvd"), QString::fromUtf8("/tmp/Größe ü.png"),
                               QStringLiteral("/x/y")};
    const QByteArray bytes = EncodeForwardMessage(names);
    QStringList read;
    QString error;
    ASSERT_EQ(ReadForwardMessage(bytes, read, error), frComplete) << error.toStdString();
    EXPECT_EQ(read, names);
    // Every shorter prefix waits for more bytes and yields no names.
    for (qsizetype n = 0; n < bytes.size(); ++n) {
        EXPECT_EQ(ReadForwardMessage(bytes.left(n), read, error), frIncomplete) << n;
        EXPECT_TRUE(read.isEmpty());
    }
    // No names at all is a valid message: the running program comes to the front.
    ASSERT_EQ(ReadForwardMessage(EncodeForwardMessage({}), read, error), frComplete);
    EXPECT_TRUE(read.isEmpty());
}

TEST(ForwardMessage, MalformedAndOversizedMessagesAreRefused)
{
    const QByteArray good = Name("/tmp/a.png");
    const struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"wrong tag, refused after two bytes", QByteArrayLiteral("CX")},
        {"another program's id", Message(UInt32Bytes(1) + good, SingleInstanceId + 1)},
        {"payload larger than the limit, refused from the header alone",
         Message(QByteArray(), SingleInstanceId, MaxForwardedPayloadBytes + 1)},
        {"payload of 4 GiB", Message(QByteArray(), SingleInstanceId, 0xFFFFFFFFu)},
        {"payload too small for a count", Message(QByteArrayLiteral("\0\0"), SingleInstanceId)},
        {"count above the limit", Message(UInt32Bytes(MaxForwardedArguments + 1))},
        {"count larger than the names sent", Message(UInt32Bytes(2) + good)},
        {"name length past the payload", Message(UInt32Bytes(1) + UInt32Bytes(100) + "/tmp/a")},
        {"name length above the limit", Message(UInt32Bytes(1) + UInt32Bytes(MaxForwardedArgumentBytes + 1))},
        {"empty name", Message(UInt32Bytes(1) + UInt32Bytes(0))},
        {"name not UTF-8", Message(UInt32Bytes(1) + Name("/tmp/\xff\xfe.png"))},
        {"name with a zero", Message(UInt32Bytes(1) + Name(QByteArray("/tmp/a\0b", 8)))},
        {"relative name", Message(UInt32Bytes(1) + Name("a.png"))},
        {"a switch", Message(UInt32Bytes(1) + Name("/resetprofile"))},
        {"bytes after the last name inside the payload", Message(UInt32Bytes(1) + good + "xx")},
        {"bytes after the message", EncodeForwardMessage({QStringLiteral("/tmp/a.png")}) + "x"},
    };
    for (const Case& c : cases) {
        QStringList names;
        QString error;
        EXPECT_EQ(ReadForwardMessage(c.bytes, names, error), frInvalid) << c.what;
        EXPECT_TRUE(names.isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
}

TEST(ForwardMessage, SecondStartForwardsAbsolutePathsAndNoSwitches)
{
    const struct Case {
        QStringList arguments;
        QStringList forwarded;
    } cases[] = {
        {{}, {}},
        {{"bild.cvd"}, {"/work/dir/bild.cvd"}},
        {{"/P", "/PT", "/resetprofile", ""}, {}},
        {{"../a b.png", "/abs/c.png", "./d.cve"}, {"/work/a b.png", "/abs/c.png", "/work/dir/d.cve"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForwardableArguments(c.arguments, QStringLiteral("/work/dir")), c.forwarded)
            << c.arguments.join(QLatin1Char(' ')).toStdString();

    QStringList many;
    for (int i = 0; i < MaxForwardedArguments + 5; ++i)
        many << QStringLiteral("f%1").arg(i);
    many << QString(MaxForwardedArgumentBytes, QLatin1Char('x'));
    const QStringList forwarded = ForwardableArguments(many, QStringLiteral("/w"));
    EXPECT_EQ(forwarded.size(), MaxForwardedArguments);
    // What a second start sends is always a message the receiver takes.
    QStringList read;
    QString error;
    EXPECT_EQ(ReadForwardMessage(EncodeForwardMessage(forwarded), read, error), frComplete) << error.toStdString();
    EXPECT_EQ(read, forwarded);
}

TEST(SingleInstance, SwitchIsOnUnlessTheValueExistsAndIsNotOne)
{
    const struct Case {
        std::optional<QString> value;
        bool enabled;
    } cases[] = {{std::nullopt, true}, {QStringLiteral("1"), true}, {QStringLiteral("0"), false},
                 {QStringLiteral(""), false}, {QStringLiteral("yes"), false}};
    for (const Case& c : cases) {
        SetSingleInstanceSwitch(c.value);
        EXPECT_EQ(IsSingleInstanceEnabled(), c.enabled) << (c.value ? c.value->toStdString() : "absent");
    }
    SetSingleInstanceSwitch(std::nullopt);
}

TEST(SingleInstance, FolderIsPrivateAndAnOpenOneIsRefused)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QString folder = SingleInstanceFolder();
    EXPECT_EQ(folder, runtime.path() + QStringLiteral("/corvenna-studio"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A folder someone else may enter is not used: the private folder in the
    // temporary folder takes its place, and is refused in turn when open.
    QTemporaryDir temp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    const QString fallback = temp.path() + QStringLiteral("/corvenna-studio-") + QString::number(::geteuid());
    EXPECT_EQ(SingleInstanceFolder(), fallback);
    ::chmod(QFile::encodeName(fallback).constData(), 0777);
    EXPECT_EQ(SingleInstanceFolder(), QString());
    qputenv("TMPDIR", savedTemp);
    if (savedTemp.isEmpty())
        qunsetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", saved);
}

class ReceiverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.isValid());
        m_Path = m_Folder.filePath(QStringLiteral("socket"));
        m_Receiver.OnArguments = [this](const QStringList& names) { m_Received << names; };
        ASSERT_TRUE(m_Receiver.Listen(m_Path));
    }
    void TearDown() override { ReadPeerUserId = m_SavedReader; }

    // Sends the bytes as a peer; answers what the receiver sent back after
    // its identification (empty when it closed without an answer).
    QByteArray Send(const QByteArray& bytes)
    {
        QLocalSocket socket;
        socket.connectToServer(m_Path);
        EXPECT_TRUE(socket.waitForConnected(5000));
        socket.write(bytes);
        socket.flush();
        QByteArray answer;
        SpinUntil([&] {
            answer += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState || answer.size() >= 5;
        });
        answer += socket.readAll();
        return answer;
    }

    QTemporaryDir m_Folder;
    QString m_Path;
    TCVSingleInstanceReceiver m_Receiver;
    QList<QStringList> m_Received;
    std::function<bool(intptr_t, uint32_t&)> m_SavedReader = ReadPeerUserId;
};

TEST_F(ReceiverTest, TakesAValidMessageAndAnswersIt)
{
    const QByteArray answer = Send(EncodeForwardMessage({QStringLiteral("/tmp/a.cvd"), QStringLiteral("/tmp/b.cve")}));
    ASSERT_EQ(answer.size(), 5);
    EXPECT_EQ(qFromLittleEndian<uint32_t>(answer.constData()), SingleInstanceId);
    EXPECT_EQ(answer.at(4), '\1');
    ASSERT_EQ(m_Received.size(), 1);
    EXPECT_EQ(m_Received[0], QStringList({"/tmp/a.cvd", "/tmp/b.cve"}));
    EXPECT_EQ(m_Receiver.RefusedCount(), 0);
}

TEST_F(ReceiverTest, RefusesMalformedAndOversizedPeersWithoutDeliveringAnything)
{
    const QByteArray hostile[] = {
        QByteArrayLiteral("GET / HTTP/1.0\r\n\r\n"),
        Message(QByteArray(), SingleInstanceId, MaxForwardedPayloadBytes + 1),
        Message(UInt32Bytes(1) + UInt32Bytes(0x7FFFFFFF) + "/tmp/a"),
        EncodeForwardMessage({QStringLiteral("/tmp/a.cvd")}) + "more",
    };
    int32_t refused = 0;
    for (const QByteArray& bytes : hostile) {
        const QByteArray answer = Send(bytes);
        EXPECT_TRUE(answer.size() < 5 || answer.at(4) == '\0') << bytes.left(20).toStdString();
        EXPECT_TRUE(SpinUntil([&] { return m_Receiver.RefusedCount() == refused + 1; }))
            << bytes.left(20).toStdString();
        ++refused;
    }
    EXPECT_TRUE(m_Received.isEmpty());
}

TEST_F(ReceiverTest, RefusesAPeerOfAnotherUserBeforeReadingIt)
{
    ReadPeerUserId = [](intptr_t, uint32_t& userId) {
        userId = ::geteuid() + 1;
        return true;
    };
    const QByteArray answer = Send(EncodeForwardMessage({QStringLiteral("/tmp/a.cvd")}));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_TRUE(SpinUntil([&] { return m_Receiver.RefusedCount() == 1; }));
    EXPECT_EQ(m_Receiver.LastRefusal(), QStringLiteral("peer of another user"));
    EXPECT_TRUE(m_Received.isEmpty());

    // A peer whose credentials cannot be read is refused as well.
    ReadPeerUserId = [](intptr_t, uint32_t&) { return false; };
    Send(EncodeForwardMessage({}));
    EXPECT_TRUE(SpinUntil([&] { return m_Receiver.RefusedCount() == 2; }));
    EXPECT_TRUE(m_Received.isEmpty());
}

// Runs a second start with the arguments in the folder while this process
// serves as the running program; answers its exit code.
int RunSecondStart(const QStringList& arguments, const QString& folder)
{
    TChildProcess second;
    if (!second.Start(QStringLiteral(CORVENNA_SECOND_INSTANCE), arguments, folder))
        return -1;
    SpinUntil([&] { return second.Finished(); }, 60000);
    return second.ExitCode();
}

TEST(SingleInstanceProcesses, SecondStartHandsItsFilesToTheFirstAndEnds)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    SetSingleInstanceSwitch(std::nullopt);
    QList<QStringList> received;
    SingleInstanceArgumentsHandler = [&](const QStringList& names) { received << names; };
    // This process is the first start: it takes the lock and listens.
    ASSERT_TRUE(ForwardToRunningInstance({}));
    ASSERT_NE(SingleInstanceReceiver(), nullptr);
    // Asking again in the running program changes nothing.
    EXPECT_TRUE(ForwardToRunningInstance({QStringLiteral("x")}));

    EXPECT_EQ(RunSecondStart({"bild.cvd", "/PT", "/abs/two.png"}, work.path()), 0);
    // The receiver thread hands the names to the main thread after it has
    // answered, so they may arrive just after the second start has ended.
    SpinUntil([&] { return received.size() == 1; }, 10000);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QStringList({work.path() + "/bild.cvd", "/abs/two.png"}));

    // The receiver answers while the main thread is busy (it does not
    // process events here); the names reach the handler once it does.
    TChildProcess busy;
    ASSERT_TRUE(busy.Start(QStringLiteral(CORVENNA_SECOND_INSTANCE), {"late.cvd"}, work.path()));
    ASSERT_TRUE(busy.WaitForFinished(60000));
    EXPECT_EQ(busy.ExitCode(), 0);
    EXPECT_EQ(received.size(), 1);
    // The receiver thread queues the names just after it answered; they are
    // delivered only when asked for (no event is processed here).
    for (int32_t wait = 0; wait < 1000 && received.size() < 2; ++wait) {
        DeliverForwardedNames();
        if (received.size() < 2)
            QThread::msleep(10);
    }
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1], QStringList({work.path() + "/late.cvd"}));
    received.removeLast();

    // A second start without arguments only brings the program forward.
    EXPECT_EQ(RunSecondStart({}, work.path()), 0);
    SpinUntil([&] { return received.size() == 2; }, 10000);
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[1].isEmpty());

    // With single instance off, a second start goes on by itself.
    SetSingleInstanceSwitch(QStringLiteral("0"));
    EXPECT_EQ(RunSecondStart({"c.cvd"}, work.path()), 3);
    EXPECT_EQ(received.size(), 2);
    SetSingleInstanceSwitch(std::nullopt);

    // Released, the next start is a first start again.
    ReleaseSingleInstanceMutex();
    EXPECT_EQ(SingleInstanceReceiver(), nullptr);
    EXPECT_EQ(RunSecondStart({"d.cvd"}, work.path()), 3);
    SingleInstanceArgumentsHandler = nullptr;
}
