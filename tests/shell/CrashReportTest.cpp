/*
 * Follows a crash report from its text lines to a saved or uploaded file. Lines are scrambled and
 * decoded again, packed into a container with an optional event dump, shown as a hex dump, and
 * sent to a small HTTP server on loopback or saved when sending fails. Further tests cover the
 * tracked exception stack, the form's modes, exceptions leaving a worker thread and the version
 * records in program files. Many tests point the global PreferencesManager at a local object, so
 * it has to be put back before that object goes out of scope.
 */
#include "foundation/PreferencesManager.h"
#include "shell/DebugLib.h"
#include "shell/ExceptionStackTracker.h"
#include "shell/FatalErrorFormUnit.h"
#include "shell/InetLib.h"
#include "shell/ShellHelpers.h"
#include "foundation/ThreadTopLevel.h"
#include <QThread>
#include <thread>

#include "foundation/CVSecretStore.h"

#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// Turns a scrambled line back into its text, as the report server does.
QString DecodeScrambled(const QString& hex)
{
    // The first byte selects the form: 1 for XOR, 2 for packed text whose leading "@" was taken
    // off, anything else for packed text from the first byte on. Results in angle brackets stand
    // for input that can't be decoded, so a comparison with the expected line fails visibly.
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.isEmpty())
        return QStringLiteral("<empty>");
    if (uint8_t(bytes[0]) == 1) {
        QByteArray text;
        const uint8_t key = ReportScrambleKey();
        for (qsizetype i = 1; i < bytes.size(); ++i) {
            const uint8_t c = uint8_t(bytes[i]);
            // A byte equal to the key would become 0 under XOR, so it is kept as it is in both
            // directions.
            text.append(char(c == key ? c : c ^ key));
        }
        return QString::fromLatin1(text);
    }
    QString text;
    qsizetype start = 0;
    if (uint8_t(bytes[0]) == 2) {
        text = QStringLiteral("@");
        start = 1;
    }
    // The position in this string is the 6-bit code: digits are 1 to 10, capitals 11 to 36, small
    // letters 37 to 62. Code 0 ends the text, so its "?" is just a filler, while 63 gives a real
    // "?" for a character without a code of its own.
    static const QString alphabet =
        QStringLiteral("?0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz?");
    // Only whole groups of three bytes are decoded. The condition also lets i + 2 == size through,
    // and the break below stops that case before it reads past the end.
    for (qsizetype i = start; i + 2 < bytes.size() + 0 || i + 2 == bytes.size() - 0; i += 3) {
        if (i + 2 >= bytes.size())
            break;
        const uint32_t group = uint8_t(bytes[i]) | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2])) << 16;
        for (int k = 0; k < 4; ++k) {
            const uint32_t code = (group >> (6 * k)) & 63;
            // The end code can stand anywhere in a group; the codes after it are padding.
            if (code == 0)
                return text;
            text += alphabet.at(code);
        }
    }
    // Reached when no group held the end code, so text that just stops is told apart from text
    // that was ended properly.
    return text + QStringLiteral("<no end>");
}

// Unpacks a zlib stream whose unpacked size the caller already knows from the block header. length
// goes in as the room available and comes back as the bytes written, so a stream that is too long
// fails in uncompress and one that is too short fails the length comparison.
QByteArray Inflate(const QByteArray& packed, uint32_t size)
{
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = size;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(packed.constData()),
                   packed.size()) != Z_OK || length != size)
        return QByteArray("<bad stream>");
    return out;
}

// Reads a little-endian number at any offset, aligned or not. The caller has to make sure that
// four bytes are there.
uint32_t U32(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<uint32_t>(b.constData() + at);
}

} // namespace

TEST(ReportScramble, PackedAndXorFormsDecodeToTheLine)
{
    // A firstByte of -1 leaves the first byte unchecked, since in packed text without a marker it
    // is already part of the first codes.
    struct Case { QString line; int firstByte; };
    const Case cases[] = {
        {QStringLiteral("Abc123"), -1},        // packed, no marker byte
        {QStringLiteral("@Abc_z9"), 2},        // packed after the marker
        {QStringLiteral("Tile Ref Count:\t\t12"), 1},
        {QStringLiteral("a:b"), 1},
        {QStringLiteral("@"), -1},             // a lone "@" is just a character
    };
    for (const Case& c : cases) {
        const QString hex = ScrambleReportLine(c.line);
        EXPECT_EQ(hex, hex.toUpper()) << c.line.toStdString();
        const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
        if (c.firstByte > 0)
            EXPECT_EQ(uint8_t(bytes[0]), c.firstByte) << c.line.toStdString();
        QString expected = c.line;
        // The packed form has no code for "_", so it comes back as "?". The XOR cases hold no
        // underscore and are not changed by this.
        expected.replace(QLatin1Char('_'), QLatin1Char('?'));
        if (c.line == QLatin1String("@")) {
            // "@" alone takes the XOR form (not a letter or digit).
            EXPECT_EQ(uint8_t(bytes[0]), 1);
            expected = c.line;
        }
        EXPECT_EQ(DecodeScrambled(hex), expected) << c.line.toStdString();
    }
    // Packing: four codes in three bytes, the first in the lowest bits.
    EXPECT_EQ(ScrambleReportBytes("0"), QByteArray::fromHex("010000"));
    // The codes 37, 38 and 39 add up to 37 + 38 * 64 + 39 * 4096 = 162213, or 0x0279A5, stored
    // lowest byte first. The unused fourth code is 0 and ends the text.
    EXPECT_EQ(ScrambleReportBytes("abc"), QByteArray::fromHex("a57902"));
    // A byte equal to the key stays as it is.
    EXPECT_EQ(ScrambleReportBytes(QByteArray("a ") + char(0xA7)), QByteArray::fromHex("01c687a7"));
}

TEST(ReportScramble, KeyComesFromTheOptionsStore)
{
    TCVPreferencesManager options;
    TCVPreferencesManager* saved = PreferencesManager;
    PreferencesManager = &options;
    // expected holds the mark 1 and then "a ", 0xA7 under the key in force. With key 0x5A, 0x61
    // becomes 0x3B, 0x20 becomes 0x7A and 0xA7 becomes 0xFD.
    struct Case { int32_t stored; bool write; QByteArray expected; };
    const Case cases[] = {
        {0, false, QByteArray::fromHex("01c687a7")},   // nothing stored: the default key 0xA7
        {0x5A, true, QByteArray::fromHex("013b7afd")}, // a stored key
        {0, true, QByteArray::fromHex("016021a6")},    // out of range: clamped to 1
    };
    for (const Case& c : cases) {
        // The default case writes nothing and has to run first, because the later cases leave a
        // value in the options.
        if (c.write)
            options.WriteInteger(QStringLiteral("Settings"), QStringLiteral("ReportScrambleKey"), c.stored);
        options.LoadAll();
        EXPECT_EQ(ScrambleReportBytes(QByteArray("a ") + char(0xA7)), c.expected) << c.stored;
        // The colon and tabs force the XOR form, so this round trip really depends on the key. The
        // decoder asks for the key itself and must get the one the encoder used.
        EXPECT_EQ(DecodeScrambled(ScrambleReportLine(QStringLiteral("Child Count:\t\t2"))),
                  QStringLiteral("Child Count:\t\t2"));
    }
    // Writes the default value back, so that whoever loads these settings next doesn't get the 0
    // of the last case, which would give key 1.
    options.WriteInteger(QStringLiteral("Settings"), QStringLiteral("ReportScrambleKey"), 0xA7);
    PreferencesManager = saved;
}

TEST(ReportFile, ContainerHoldsTheLinesAndTheEventDump)
{
    const QStringList lines = {QStringLiteral("Error Message:\t\tFehler ä"), QString(), QStringLiteral("Error Data:")};
    const std::vector<TCVEventDumpRecord> events = {{7, QByteArray("abc")}, {9, QByteArray()}};
    QByteArray dump;
    {
        QBuffer b(&dump);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteEventDump(events, b));
    }
    // After "CED" and a byte 1 comes the record count in four bytes, then for each record its
    // number in one byte, its length in four and its data. That makes 8 + 8 + 5 = 21 bytes; the
    // size is passed explicitly because the literal contains zero bytes.
    EXPECT_EQ(dump, QByteArray("CED\x01\x02\0\0\0\x07\x03\0\0\0abc\x09\0\0\0\0", 21));
    {
        QByteArray none;
        QBuffer b(&none);
        b.open(QIODevice::WriteOnly);
        // Without events nothing is written, not even a header, and false tells the caller that
        // there is no dump.
        EXPECT_FALSE(WriteEventDump({}, b));
        EXPECT_TRUE(none.isEmpty());
    }
    for (const bool withEvents : {false, true}) {
        QByteArray file;
        QBuffer b(&file);
        b.open(QIODevice::WriteOnly);
        ASSERT_TRUE(WriteErrorReportContainer(b, lines, withEvents ? dump : QByteArray()));
        ASSERT_GT(file.size(), 14);
        EXPECT_EQ(file.left(13), QByteArray("CER\x01\0\0\0\0\0\0\0\0\0", 13));
        // The last of the 14 header bytes counts the blocks. An empty dump adds no block of its
        // own.
        EXPECT_EQ(uint8_t(file[13]), withEvents ? 2 : 1);
        qsizetype at = 14;
        const QByteArray tags[] = {"ERD", "EDP"};
        // The text block is Latin-1, so "ä" is the single byte 0xE4, and each line ends in CR LF,
        // including the empty line and the last one.
        const QByteArray contents[] = {QByteArray("Error Message:\t\tFehler \xe4\r\n\r\nError Data:\r\n"), dump};
        for (int block = 0; block < (withEvents ? 2 : 1); ++block) {
            EXPECT_EQ(file.mid(at, 3), tags[block]);
            // A block is a three-byte tag, a length, the unpacked size and the packed data. The
            // length includes the four bytes of the size field: 30 packed bytes give a length of
            // 34, and the next block starts 7 + 34 = 41 bytes further on.
            const uint32_t length = U32(file, at + 3);
            const uint32_t size = U32(file, at + 7);
            EXPECT_EQ(Inflate(file.mid(at + 11, length - 4), size), contents[block]);
            at += 7 + length;
        }
        // Nothing may follow the last block.
        EXPECT_EQ(at, file.size());
    }
}

TEST(ReportDetails, ErrorDataIsShownAsAHexDump)
{
    // The lines after "Error Data:" are dumped by their character codes, and "Not Available" is
    // left out of the dump. The 16 characters of the next line fill row 0000, so "GH" (0x47, 0x48)
    // starts at offset 0010.
    const QStringList lines = {QStringLiteral("Version:\t\t2.04"), QStringLiteral("Error Data:"),
                               QStringLiteral("Not Available"), QStringLiteral("0123456789ABCDEF"),
                               QStringLiteral("GH")};
    const QStringList shown = ErrorReportDetailLines(lines);
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0], lines[0]);
    EXPECT_EQ(shown[1], lines[1]);
    EXPECT_EQ(shown[2], QStringLiteral("0000: 3031 3233 3435 3637 3839 4142 4344 4546"));
    // A short last row is padded with spaces to the width of a full one.
    EXPECT_EQ(shown[3], QStringLiteral("0010: 4748").leftJustified(shown[2].size(), QLatin1Char(' ')));
    EXPECT_TRUE(ErrorReportDetailLines({}).isEmpty());
    // The line break turns into one space, while the run of four spaces shrinks to two and not to
    // one.
    EXPECT_EQ(CleanErrorText(QStringLiteral("a\r\nb    c")), QStringLiteral("a b  c"));
}

TEST(SystemReport, LinesFollowTheOptionsAndTheSession)
{
    TCVPreferencesManager options;
    TCVPreferencesManager* saved = PreferencesManager;
    PreferencesManager = &options;
    TCVRealtimeDebugger debugger;
    QStringList lines;
    // The tracked stack belongs neither to the debugger nor to the options made here, so it may
    // still hold what ran before.
    ClearTrackedStack();

    options.GetPreferences()->RTErrorReporting = false;
    // With reporting switched off, the list must come back empty instead of keeping its old
    // content.
    lines << QStringLiteral("old");
    debugger.CollectReport(QStringLiteral("Titel"), lines);
    EXPECT_TRUE(lines.isEmpty());

    options.GetPreferences()->RTErrorReporting = true;
    debugger.CollectReport(QStringLiteral("Titel"), lines);
    // Put back before the assertions, since a failing ASSERT leaves the test at once and the
    // global would then point at a destroyed object. The decoding below therefore uses the
    // restored manager's key, which has to be the same as the one used for scrambling.
    PreferencesManager = saved;
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Date/Time:\t\t")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Version:\t\t2.04 [110702.7304]")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Error Message:\t\tTitel")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Tablet:\t\t\tNot Present")));
    const qsizetype data = lines.indexOf(QStringLiteral("Error Data:"));
    ASSERT_GT(data, 0);
    EXPECT_EQ(lines[data + 1], QStringLiteral("Not Available"));
    QStringList decoded;
    // The first line after the "Error Data:" heading is plain text; scrambling starts with the one
    // after it.
    for (qsizetype i = data + 2; i < lines.size(); ++i)
        decoded << DecodeScrambled(lines[i]);
    // value() returns an empty string if the list is too short, so a short report fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(decoded.value(1), QStringLiteral("Session Data:"));
    EXPECT_TRUE(decoded.contains(QStringLiteral("Layers:\t\t\tNot Available")));
    // The session data must not identify the user or the machine.
    for (const QString& line : decoded)
        EXPECT_FALSE(line.startsWith(QStringLiteral("User Name")) || line.startsWith(QStringLiteral("MAC")));

    QStringList commandLine;
    // The first argument is the program itself and is dropped. If nothing else was given, no line
    // is added at all.
    AddCommandLine(commandLine, {QStringLiteral("prog")});
    EXPECT_TRUE(commandLine.isEmpty());
    AddCommandLine(commandLine, {QStringLiteral("prog"), QStringLiteral("a.cvd"), QStringLiteral("/P")});
    EXPECT_EQ(commandLine, QStringList{QStringLiteral("Command Line: \t\ta.cvd /P")});

    // With tab stops every eight columns, each name and its tabs end at column 24. A name of 15
    // characters needs two tabs (to 16, then 24), one of 16 needs just one.
    const std::pair<const char*, const char*> tabs[] = {
        {"A.PLG", "\t\t\t"}, {"ABCDEF.PLG", "\t\t"}, {"ABCDEFGHIJKLMNO.PLG", "\t"}, {"ABCDEFGHIJKLMNOPQ.PLG", "\t"},
        {"AB.PLG", "\t\t\t"}, {"ABCDEFGHIJK.PLG", "\t\t"}, {"ABCDEFGHIJKL.PLG", "\t"}};
    for (const auto& [name, expected] : tabs)
        EXPECT_EQ(PluginVersionTabs(QString::fromLatin1(name)), QString::fromLatin1(expected)) << name;
}

TEST(SystemReport, ThrownExceptionStackIsTracked)
{
    ClearTrackedStack();
    StartExceptionTracking();
    try {
        throw std::runtime_error("tracked");
    } catch (const std::exception&) {
    }
    // Tracking is stopped before the stack is read, so later exceptions can't replace the one
    // under test.
    StopExceptionTracking();
    const QStringList stack = TrackedStackLines();
    ASSERT_FALSE(stack.isEmpty());
    EXPECT_TRUE(stack.join(QLatin1Char('\n')).contains(QStringLiteral("test_shell")));
    // Raw addresses are kept out of the stack lines.
    for (const QString& line : stack)
        EXPECT_FALSE(line.contains(QStringLiteral("0x")));
    QStringList lines;
    AddStackLines(lines, stack);
    // A line made only of name characters goes through the 6-bit code, which
    // has no code for "_" (it comes back as "?"); any other line is kept whole.
    QString expected = stack[0];
    // A first byte of 1 is taken as the mark of the XOR form, which keeps underscores.
    if (ScrambleReportBytes(stack[0].toLatin1()).at(0) != char(1))
        expected.replace(QLatin1Char('_'), QLatin1Char('?'));
    EXPECT_EQ(DecodeScrambled(lines[0]), expected);

    // After the stop, a further exception must leave the emptied stack empty.
    ClearTrackedStack();
    try {
        throw std::runtime_error("untracked");
    } catch (const std::exception&) {
    }
    EXPECT_TRUE(TrackedStackLines().isEmpty());
}

namespace {

// A one-shot HTTP server on loopback answering every request with the body.
struct TReportServer
{
    // The handlers below capture this object's address, so it must stay in place while the server
    // is in use.
    QTcpServer Server;
    QByteArray Request;
    QByteArray Reply;
    bool Silent = false;

    explicit TReportServer(QByteArray reply, bool silent = false) : Reply(std::move(reply)), Silent(silent)
    {
        // No port is given, so the system picks a free one; Host() reads it back for the client.
        Server.listen(QHostAddress::LocalHost);
        QObject::connect(&Server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = Server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request can arrive in several pieces, so they are collected here and the whole
                // is examined again each time.
                Request += socket->readAll();
                const qsizetype head = Request.indexOf("\r\n\r\n");
                // A silent server takes the request but never answers, which drives the client
                // into its timeout.
                if (head < 0 || Silent)
                    return;
                const qsizetype lengthAt = Request.toLower().indexOf("content-length:");
                // Skips the 15 characters of "content-length:" and reads up to the end of that
                // header line. The name is searched in a lower-case copy, whose positions match
                // those in the request.
                const qsizetype length = Request.mid(lengthAt + 15, Request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
                // The reply waits until the head, its four closing bytes and the full body have
                // arrived.
                if (Request.size() < head + 4 + length)
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                              QByteArray::number(Reply.size()) + "\r\n\r\n" + Reply);
                // Closes the connection only after the pending reply has been written.
                socket->disconnectFromHost();
            });
        });
    }
    QString Host() const { return QStringLiteral("127.0.0.1:%1").arg(Server.serverPort()); }
};

} // namespace

TEST(ReportUpload, OnlyAnExactOKConfirmsTheUpload)
{
    const TCVErrorReportServer savedServer = ErrorReportServer;
    // The test server speaks plain HTTP without TLS.
    ErrorReportServer.Scheme = QStringLiteral("http");
    TCVPreferencesManager options;
    TCVPreferencesManager* savedOptions = PreferencesManager;
    PreferencesManager = &options;
    struct Case { QByteArray reply; bool silent; bool sent; };
    // The reply is compared exactly: a line break after "OK" or small letters count as a failed
    // upload, just like no answer at all.
    const Case cases[] = {{"OK", false, true}, {"OK\r\n", false, false}, {"ok", false, false}, {"", true, false}};
    for (const Case& c : cases) {
        TReportServer server(c.reply, c.silent);
        // Has to be set before the form is made, because a new form's button and text already
        // depend on whether there is a server.
        options.GetPreferences()->ReportServer = server.Host();
        TFatalErrorForm form;
        form.HTTPManager()->SetTimeoutMs(c.silent ? 300 : 20000);
        form.SetReportLines({QStringLiteral("Error Message:\t\tx")});
        bool asked = false;
        QString savedTo;
        QTemporaryDir target;
        // These two callbacks stand in for the question and the file dialog, which would otherwise
        // wait for a user.
        form.AskToSave = [&] { asked = true; return true; };
        form.RunSaveDialog = [&] { return savedTo = target.filePath(QStringLiteral("saved.cverr")); };
        // Despite its name, this is the send action. It returns after the reply or the timeout
        // and, if the upload failed, after the fallback save, so the results can be checked right
        // away.
        form.CancelBtnClick();
        EXPECT_EQ(asked, !c.sent) << c.reply.constData();
        EXPECT_EQ(form.Label2->text().contains(QStringLiteral("versendet. Vielen Dank")), c.sent);
        if (!c.sent) {
            EXPECT_TRUE(form.Label2->text().contains(QStringLiteral("gespeichert. Vielen Dank")));
            QFile saved(savedTo);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll().startsWith("CER"));
        }
        // The temporary report file is gone after the send action.
        EXPECT_FALSE(QFile::exists(form.ReportFilePath()));
        // The folder of the temporary report must give no read access to the group or to others,
        // and no write access to others.
        EXPECT_EQ(QFileInfo(QFileInfo(form.ReportFilePath()).path()).permissions() &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
                  QFileDevice::Permissions());
        // The button is hidden after either outcome, so the report can't be sent a second time
        // from this form.
        EXPECT_FALSE(form.CancelBtn->isVisibleTo(&form));
        if (c.sent) {
            const QByteArray& request = server.Request;
            EXPECT_TRUE(request.startsWith("POST /v1/errorreport.php HTTP/1.1\r\n"));
            EXPECT_TRUE(request.contains("User-Agent: Corvenna Studio/2.04\r\n"));
            EXPECT_TRUE(request.contains("Pragma: no-cache\r\n"));
            EXPECT_TRUE(request.contains("Cache-Control: no-cache\r\n"));
            EXPECT_TRUE(request.contains("name=\"ErrorReport\""));
            EXPECT_TRUE(request.contains("Content-Type: application/cverr"));
            EXPECT_TRUE(request.contains("Content-Type: multipart/form-data; boundary="));
            // The container is sent as raw bytes; the size 5 is needed because the searched text
            // ends in a zero byte.
            EXPECT_TRUE(request.contains(QByteArray("CER\x01\0", 5)));
        }
    }
    ErrorReportServer = savedServer;
    PreferencesManager = savedOptions;
}

TEST(ReportUpload, WithoutAServerTheReportIsSavedNotSent)
{
    // No destination is built in: the option is empty unless the user sets one.
    EXPECT_TRUE(TCVPreferences().ReportServer.isEmpty());
    TCVPreferencesManager options;
    TCVPreferencesManager* savedOptions = PreferencesManager;
    PreferencesManager = &options;
    options.LoadAll();
    // The rest of the test relies on this: with a server configured, the form would offer to send.
    ASSERT_TRUE(ErrorReportServer.Host().isEmpty());
    TFatalErrorForm form;
    EXPECT_EQ(form.CancelBtn->text(), QStringLiteral("Speichern"));
    EXPECT_TRUE(form.Label2->text().contains(QStringLiteral("in einer Datei gespeichert")));
    EXPECT_FALSE(form.Label2->text().contains(QStringLiteral("Hersteller")));
    form.SetReportLines({QStringLiteral("Error Message:\t\tx")});
    bool asked = false;
    QTemporaryDir target;
    const QString savedTo = target.filePath(QStringLiteral("saved.cverr"));
    form.AskToSave = [&] { asked = true; return true; };
    form.RunSaveDialog = [&] { return savedTo; };
    form.CancelBtnClick();
    EXPECT_FALSE(asked); // the button said what it does
    EXPECT_TRUE(form.Label2->text().contains(QStringLiteral("gespeichert. Vielen Dank")));
    QFile saved(savedTo);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().startsWith("CER"));
    EXPECT_FALSE(QFile::exists(form.ReportFilePath()));

    // Cancelling the save dialog saves nothing and says so.
    TFatalErrorForm cancelled;
    cancelled.SetReportLines({QStringLiteral("Error Message:\t\tx")});
    // An empty path is how the save dialog reports that it was cancelled.
    cancelled.RunSaveDialog = [] { return QString(); };
    cancelled.CancelBtnClick();
    EXPECT_EQ(cancelled.Label2->text(), QStringLiteral("Der Fehlerbericht wurde nicht gespeichert."));
    PreferencesManager = savedOptions;
}

TEST(ReportUpload, ProxyFromTheOptions)
{
    TCVHTTPManager http;
    TCVPreferences options;
    options.ProxyServer = QStringLiteral("proxy.local");
    options.ProxyPort = 8080;
    options.ProxyUser = QStringLiteral("anna");
    options.ProxyPassword = QStringLiteral("geheim");
    http.ApplyProxySettings(options);
    // UseProxy decides alone: while it is off, the filled-in server and login are ignored.
    EXPECT_EQ(http.Proxy().type(), QNetworkProxy::NoProxy);
    options.UseProxy = true;
    http.ApplyProxySettings(options);
    EXPECT_EQ(http.Proxy().type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(http.Proxy().hostName(), QStringLiteral("proxy.local"));
    EXPECT_EQ(http.Proxy().port(), 8080);
    EXPECT_EQ(http.Proxy().user(), QStringLiteral("anna"));
    EXPECT_EQ(http.Proxy().password(), QStringLiteral("geheim"));
    // Without a user name the password is withheld too, although the options still hold it.
    options.ProxyUser.clear();
    http.ApplyProxySettings(options);
    EXPECT_TRUE(http.Proxy().user().isEmpty());
    EXPECT_TRUE(http.Proxy().password().isEmpty());
}

TEST(FatalErrorForm, ModesAndHeights)
{
    TFatalErrorForm form;
    form.SetText(0, QStringLiteral("Titel\nzwei"));
    form.SetText(1, QStringLiteral("Detail"));
    form.SetReportLines({QStringLiteral("a")});
    // The check box opens the details and makes the form taller; clearing it brings the height
    // back to 225.
    form.DetailsCheckBox->setChecked(true);
    EXPECT_EQ(form.height(), 419);
    EXPECT_TRUE(form.DetailsView->isVisibleTo(&form));
    form.DetailsCheckBox->setChecked(false);
    EXPECT_EQ(form.height(), 225);
    // Mode 3 shows the text set under index 1, while mode 2 ignores it and shows a fixed message.
    form.SetMode(3);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Detail"));
    form.SetMode(2);
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Beim Ausführen des Befehls ist ein unbekannter Fehler aufgetreten."));
    form.SetMode(0);
    // Text 0 appears here with its line break removed and nothing put in its place. Mode 0 is a
    // plain message: no sending, no details, just OK.
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Titelzwei"));
    EXPECT_FALSE(form.CancelBtn->isVisibleTo(&form));
    EXPECT_FALSE(form.DetailsCheckBox->isVisibleTo(&form));
    EXPECT_EQ(form.OKandSendBtn->text(), QStringLiteral("OK"));
}

// An exception that escapes a worker thread shows the crash report on the
// main thread, with the message and the thread's name.
TEST(ThreadExceptionReport, ShownOnTheMainThreadWithTheThreadsName)
{
    struct TRecordingForm : TShellErrorReportForm
    {
        QStringList* Log;
        explicit TRecordingForm(QStringList* log) : Log(log) {}
        void SetText(int32_t index, const QString& text) override { *Log << QStringLiteral("text %1 ").arg(index) + text; }
        void SetMode(int32_t mode) override { *Log << QStringLiteral("mode %1").arg(mode); }
        void CollectReport() override {}
        // Records the thread it runs on and returns at once, so no dialog blocks the test.
        int32_t ShowModal() override
        {
            *Log << QStringLiteral("shown") + (QThread::currentThread() == qApp->thread() ? " on main" : " elsewhere");
            return 1;
        }
    };
    QStringList log;
    auto savedCreate = CreateErrorReportForm;
    // Installed first and then given the recording form, so that the test's factory is the one in
    // force when the exception arrives.
    InstallFatalErrorForm();
    CreateErrorReportForm = [&](QWidget*) -> std::unique_ptr<TShellErrorReportForm> {
        return std::make_unique<TRecordingForm>(&log);
    };
    // RunThreadTopLevel has to catch the exception, as one that leaves a std::thread's function
    // ends the whole program.
    std::thread worker([] { RunThreadTopLevel("paint core drawing thread", [] { throw std::runtime_error("Kaputt"); }); });
    worker.join();
    // The worker has finished, yet nothing is shown: the report only waits in the main thread's
    // event queue until processEvents runs it.
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[0], QStringLiteral("text 0 Kaputt (paint core drawing thread)"));
    EXPECT_EQ(log[2], QStringLiteral("mode 1"));
    EXPECT_EQ(log[3], QStringLiteral("shown on main"));
    SetThreadExceptionHandler(nullptr);
    CreateErrorReportForm = savedCreate;
}

// The version records of the program's own files, read back by the report.
TEST(FileVersions, OurFilesCarryTheirVersionAndOthersAreNotAvailable)
{
    const QString folder = QStringLiteral(CORVENNA_PROGRAM_DIR);
    for (const char* file : {"Corvenna", "Corvenna.so", "Vellumkit.so", "Updater/Tolvex", "Updater/TolvexCore.so"})
        EXPECT_EQ(GetFileVersionText(folder + QLatin1Char('/') + QLatin1String(file)), QStringLiteral("2.0.4.7304"))
            << file;
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain.PLG")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // A readable file without a version record gives the same text as a file that doesn't exist.
    plain.write(QByteArray(5000, 'x'));
    plain.close();
    EXPECT_EQ(GetFileVersionText(plain.fileName()), QStringLiteral("Not Available"));
    EXPECT_EQ(GetFileVersionText(dir.filePath(QStringLiteral("missing"))), QStringLiteral("Not Available"));
}

TEST(FileVersions, ARecordAcrossAChunkBorderIsFoundWhole)
{
    QFile own(QStringLiteral(CORVENNA_PROGRAM_DIR) + QStringLiteral("/Updater/TolvexCore.so"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray bytes = own.readAll();
    uint16_t expected[4] = {};
    QBuffer whole;
    whole.setData(bytes);
    whole.open(QIODevice::ReadOnly);
    ASSERT_TRUE(FindFileVersionRecord(whole, expected));
    // The record at every offset against small chunks, and cut short.
    const qsizetype at = bytes.indexOf(QByteArray("CVFILEVERS"));
    ASSERT_GE(at, 0);
    const QByteArray record = bytes.mid(at, 24);
    // The smallest chunk is exactly as long as the 24-byte record. With chunk 24 and offset 10,
    // the first 14 bytes of the record lie in one chunk and the last 10 in the next.
    for (qint64 chunk : {24, 25, 31, 47, 64}) {
        for (int offset = 0; offset < 70; ++offset) {
            QBuffer buffer;
            // The filler is the first letter of the mark, so the search meets false starts right
            // up to the real record.
            buffer.setData(QByteArray(offset, 'C') + record + QByteArray(5, 'z'));
            buffer.open(QIODevice::ReadOnly);
            uint16_t version[4] = {};
            ASSERT_TRUE(FindFileVersionRecord(buffer, version, chunk)) << chunk << " " << offset;
            EXPECT_EQ(version[3], 7304);
            EXPECT_EQ(version[0], 2);
        }
    }
    QBuffer cut;
    // The mark is complete, but only 20 of the record's 24 bytes follow the filler, so the record
    // must be rejected.
    cut.setData(QByteArray(10, 'C') + record.left(20));
    cut.open(QIODevice::ReadOnly);
    uint16_t version[4] = {};
    EXPECT_FALSE(FindFileVersionRecord(cut, version, 24));
}
