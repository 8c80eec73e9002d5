/*
 * Builds a crash report as a list of text lines and scrambles most of its error data.
 * CollectReport sets the order: collectors return the value for one labelled line, while the Add
 * functions append whole lines to the same list. Everything up to the "Error Data:" heading stays
 * readable; recorded stack lines, session data and additional data go through ScrambleReportLine,
 * which encodes them to Windows-1252, packs or XORs the bytes and writes hexadecimal. Exception
 * tracking lasts as long as a TCVRealtimeDebugger built while error reporting was on. Sources that
 * cannot be read mostly yield a fixed text, so a missing value does not end the report.
 */
#include "shell/DebugLib.h"

#include "engine/CVLayers.h"
#include "engine/FGE_Bitmap.h"
#include "engine/FGE_Document.h"
#include "engine/FGE_MemoryManager.h"
#include "engine/FGE_Pagging.h"
#include "engine/viewer/FGE_ImageViewer.h"
#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "operations/PaintFormHelper.h"
#include "platform/Win1252Codec.h"
#include "presets/CapturedLib.h"
#include "presets/GradientLib.h"
#include "presets/PaperLib.h"
#include "shell/ExceptionStackTracker.h"
#include "platform/FileVersionRecord.h"
#include "shell/MainFormUnit.h"
#include "shell/PaintFormUnit.h"
#include "shell/SessionManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSet>

#include <cmath>
#include <cstring>
#include <exception>
#include <sys/sysinfo.h>
#include <sys/utsname.h>

// Both hooks start out empty, so the collectors test them before the call and fall back to a fixed
// text.
TCVReportSources ReportSources;
TCVRealtimeDebugger* RealtimeDebugger = nullptr;

namespace {

// Reporting counts as on while no preferences manager exists, so an error at that stage still gets
// a report.
bool ErrorReportingOn()
{
    return PreferencesManager == nullptr || PreferencesManager->GetPreferences()->RTErrorReporting;
}

// Rounds to whole units of 1024 x 1024 bytes. In the default rounding mode a tie goes to the even
// number: 1.5 gives "2 MB", and 2.5 gives "2 MB" too.
QString Megabytes(long double bytes)
{
    return QString::number(static_cast<int64_t>(std::nearbyint(bytes / 1024.0L / 1024.0L))) + QStringLiteral(" MB");
}

// The value of "key: value" lines of a /proc file, first match.
QString ProcValue(const QString& file, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // Files under /proc report a size of 0, so the text is read to its end first and split
    // afterwards, not read by size.
    const QByteArray text = f.readAll();
    for (const QByteArray& line : text.split('\n')) {
        const int colon = line.indexOf(':');
        // Lines without a colon or with nothing before it are skipped. The whole trimmed key must
        // match, and only the first colon splits the line, so later colons stay in the value.
        if (colon > 0 && QString::fromLatin1(line.left(colon)).trimmed() == key)
            return QString::fromLatin1(line.mid(colon + 1)).trimmed();
    }
    // An unreadable file and an absent key look the same to the caller: both give an empty string.
    return QString();
}

QString OperatingSystemText()
{
    // This name stands when the release file cannot be opened or has no PRETTY_NAME line.
    QString name = QStringLiteral("Linux");
    QFile release(QStringLiteral("/etc/os-release"));
    if (release.open(QIODevice::ReadOnly | QIODevice::Text)) {
        for (const QByteArray& line : release.readAll().split('\n'))
            if (line.startsWith("PRETTY_NAME=")) {
                // 12 is the length of "PRETTY_NAME=", so the rest of the line is the value; its
                // quotes are removed next.
                name = QString::fromUtf8(line.mid(12)).trimmed();
                name.remove(QLatin1Char('"'));
            }
    }
    utsname system{};
    const QString kernel = ::uname(&system) == 0 ? QString::fromLatin1(system.release) : QString();
    return name + QLatin1Char(' ') + kernel;
}

// A null library, no active item and an exception from the lookup all end in the same handler, so
// one preset that cannot be read costs its own value and not the rest of the session data.
QString PresetLine(const QString& label, TCVGenericPresetLibrary* library)
{
    try {
        if (library == nullptr)
            throw std::runtime_error("no library");
        const TCVPresetItem* item = library->GetActiveItemRecord();
        if (item == nullptr)
            throw std::runtime_error("no active item");
        return label + item->Name;
    } catch (...) {
        return label + QStringLiteral("Not Detectable");
    }
}

// The labels of the program's own files and where they lie in the program folder.
struct TVersionedFile
{
    // Includes the colon and the tabs, so AddFileVersions appends the version directly.
    const char* Label;
    // Relative to the program folder; null makes AddFileVersions use
    // AppEnvironment.ProgramFileName.
    const char* Path;
};
constexpr TVersionedFile kProgramFiles[] = {
    {"Corvenna.exe:\t\t", nullptr}, // the executable, by its own name
    {"Corvenna.dll:\t\t", "Corvenna.so"},
    {"Vellumkit.dll:\t\t", "Vellumkit.so"},
    {"Tolvex.exe:\t\t", "Updater/Tolvex"},
    {"TolvexCore.dll:\t\t", "Updater/TolvexCore.so"},
};

} // namespace

// The option is read once here for tracking: switching it later neither starts nor stops tracking
// for this object. CollectReport reads it afresh.
TCVRealtimeDebugger::TCVRealtimeDebugger()
{
    if (ErrorReportingOn()) {
        StartExceptionTracking();
        m_Tracking = true;
    }
}

TCVRealtimeDebugger::~TCVRealtimeDebugger()
{
    // Tests what the constructor did, not the present option, so that each start is paired with
    // one stop.
    if (m_Tracking)
        StopExceptionTracking();
}

// Call this while the exception is still being handled: the detailed message comes from
// std::current_exception, which is null outside a handler.
void TCVRealtimeDebugger::CollectReport(const QString& title, QStringList& lines)
{
    // Must come first: the file reads and system calls below can overwrite errno before its line
    // is written.
    const int savedErrno = errno;
    // Cleared before the option is tested, so that with reporting off the caller gets an empty
    // list and not the lines of an earlier report.
    lines.clear();
    if (!ErrorReportingOn())
        return;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    lines << QStringLiteral("Date/Time:\t\t") + locale.toString(now.date(), QLocale::ShortFormat) +
                 QStringLiteral(", ") + locale.toString(now.time(), QLocale::LongFormat);
    lines << QStringLiteral("Operating System:\t") + OperatingSystemText();
    lines << QStringLiteral("System Language:\t") + GetSystemLanguageName();
    lines << QStringLiteral("Processor:\t\t") + GetProcessorText();
    lines << QStringLiteral("Pysical Memory:\t\t") + GetPhysicalMemoryText();
    lines << QStringLiteral("Free Disk Space:\t") + GetFreeDiskSpaceText();
    lines << QStringLiteral("Display Mode:\t\t") + GetDisplayModeText();
    lines << QStringLiteral("Version:\t\t2.04 [110702.7304]");
    lines << QStringLiteral("Mode:\t\t\t") + GetProfileModeText();
    lines << QStringLiteral("Used Memory:\t\t") + GetUsedMemoryText();
    // The reported number is the smaller of the processors present and the user's limit: 8
    // processors with a limit of 4 give 4. Without preferences, 255 leaves the 8 standing.
    const int32_t cores = PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->MaxNumberOfCores : 255;
    lines << QStringLiteral("Used Cores:\t\t") + QString::number(std::min<int32_t>(AppEnvironment.ProcessorCount, cores));
    lines << QStringLiteral("Language:\t\t") +
                 QString::number(LanguageManager != nullptr ? LanguageManager->LanguageId() : GermanLanguageId);
    AddCommandLine(lines, QCoreApplication::arguments());
    AddTabletLines(lines);
    lines << QStringLiteral("Error Message:\t\t") + title;
    lines << QStringLiteral("Detailed Error Message:\t") + GetExceptionMessageText();
    lines << QStringLiteral("Win32 Error:\t\t") + GetLastSystemErrorText(savedErrno);
    lines << QString();
    lines << QStringLiteral("File Versions:");
    AddFileVersions(lines, AppEnvironment.ProgramFolder);
    lines << QString();
    lines << QStringLiteral("Error Data:");
    // The heading above stays plain and marks where the scrambled lines begin.
    AddStackLines(lines, TrackedStackLines());
    AddSessionData(lines);
    AddAdditionalData(lines);
}

// Code ranges: 0 terminator, 1 to 10 digits, 11 to 36 capitals, 37 to 62 small letters, 63
// everything else. So '7' gives 8, 'C' gives 13 and 'b' gives 38, while '_' and accented letters
// share 63 and cannot be told apart after packing.
uint8_t ReportCharacterCode(uint8_t c)
{
    if (c == 0)
        return 0;
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(1 + (c - '0'));
    if (c >= 'A' && c <= 'Z')
        return static_cast<uint8_t>(11 + (c - 'A'));
    if (c >= 'a' && c <= 'z')
        return static_cast<uint8_t>(37 + (c - 'a'));
    return 63;
}

// Without a preferences manager the key comes from default-constructed preferences, so no second
// copy of the default has to be kept in step here.
uint8_t ReportScrambleKey()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences()->ReportScrambleKey
                                         : TCVPreferences().ReportScrambleKey;
}

// Chooses between two forms. A line of only letters, digits and '_', with an optional '@' in
// front, is packed as four 6-bit codes in three bytes; any other line is XORed byte by byte. "AB"
// has the codes 11, 12 and 0, which make the group 0x30B and the bytes 0B 03 00; "@AB" gets a
// leading 02.
QByteArray ScrambleReportBytes(const QByteArray& text)
{
    // A lone "@" does not count as a prefix; it stays in the body, fails the test below and takes
    // the XOR form.
    const bool at = text.size() >= 2 && text.at(0) == '@';
    const QByteArray body = at ? text.mid(1) : text;
    // An empty line stays plain: its only code is the terminator, which packs to three zero bytes.
    bool plain = true;
    for (const char ch : body) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // From 0xC0 up Windows-1252 holds accented letters, apart from the multiplication sign
        // 0xD7 and the division sign 0xF7.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
        if (!(letter || (c >= '0' && c <= '9') || c == '_')) {
            plain = false;
            break;
        }
    }
    QByteArray out;
    if (!plain) {
        const uint8_t key = ReportScrambleKey();
        out.append(char(1));
        // Runs over text and not body, because this form has no separate mark for a leading '@'.
        for (const char ch : text) {
            const uint8_t c = static_cast<uint8_t>(ch);
            // A byte equal to the key would turn into 0, so it is kept. With a key of 0x21, 'A'
            // (0x41) becomes 0x60 and '!' (0x21) stays.
            out.append(char(c == key ? c : c ^ key));
        }
        return out;
    }
    if (at)
        out.append(char(2));
    QByteArray codes;
    for (const char ch : body)
        codes.append(char(ReportCharacterCode(static_cast<uint8_t>(ch))));
    // The terminator marks the end of the text. A last group with fewer than four codes leaves its
    // upper bits 0, so the output is a multiple of three bytes: three characters take 3 bytes,
    // four characters take 6.
    codes.append(char(0));
    for (qsizetype i = 0; i < codes.size(); i += 4) {
        uint32_t group = 0;
        for (int k = 0; k < 4 && i + k < codes.size(); ++k)
            group |= uint32_t(uint8_t(codes.at(i + k))) << (6 * k);
        // The lowest byte goes first, so the first character's code sits in the low six bits of
        // the first byte.
        out.append(char(group & 0xFF));
        out.append(char((group >> 8) & 0xFF));
        out.append(char((group >> 16) & 0xFF));
    }
    return out;
}

// Two hexadecimal digits a byte keep zero and control bytes intact in a text line.
QString ScrambleReportLineAnsi(const QByteArray& line)
{
    return QString::fromLatin1(ScrambleReportBytes(line).toHex().toUpper());
}

QString ScrambleReportLine(const QString& line)
{
    return ScrambleReportLineAnsi(Win1252Codec::Encode(line));
}

QString GetSystemLanguageName()
{
    return QLocale::languageToString(QLocale::system().language());
}

QString GetProcessorText()
{
    // Physical cores: the distinct (package, core) pairs of /proc/cpuinfo.
    QFile f(QStringLiteral("/proc/cpuinfo"));
    QString brand;
    QSet<QString> cores;
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // Carried from line to line: within a processor's block "physical id" comes before "core
        // id", so each core is paired with its own package.
        QString package;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const int colon = raw.indexOf(':');
            if (colon < 0)
                continue;
            const QString key = QString::fromLatin1(raw.left(colon)).trimmed();
            const QString value = QString::fromLatin1(raw.mid(colon + 1)).trimmed();
            // Each logical processor repeats the model name; the first one is kept.
            if (key == QLatin1String("model name") && brand.isEmpty())
                brand = value;
            else if (key == QLatin1String("physical id"))
                package = value;
            else if (key == QLatin1String("core id"))
                cores.insert(package + QLatin1Char('/') + value);
        }
    }
    // Hyper-threads repeat a pair and collapse in the set: two packages of four cores give 8,
    // however many threads they run. Without any core ids the logical processor count is used.
    const qsizetype count = cores.isEmpty() ? qsizetype(AppEnvironment.ProcessorCount) : cores.size();
    return QString::number(count) + QStringLiteral("x ") + brand.trimmed();
}

QString GetPhysicalMemoryText()
{
    struct sysinfo info{};
    if (::sysinfo(&info) != 0)
        return QStringLiteral("Not Available");
    // totalram counts units of mem_unit bytes; multiplying in long double avoids integer overflow.
    return Megabytes(static_cast<long double>(info.totalram) * info.mem_unit);
}

QString GetFreeDiskSpaceText()
{
    const int64_t bytes = GetFreeDiskSpace(AppEnvironment.ProgramFolder);
    return bytes < 0 ? QStringLiteral("Not Detectable") : Megabytes(static_cast<long double>(bytes));
}

QString GetDisplayModeText()
{
    int dpi = 0;
    qsizetype monitors = 0;
    // Screens can be asked only of a GUI application; under any other application object, or none,
    // the resolution and the monitor count stay 0.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        monitors = QGuiApplication::screens().size();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            dpi = qRound(screen->logicalDotsPerInch());
    }
    return QString::number(AppEnvironment.DesktopWidth) + QLatin1Char('x') + QString::number(AppEnvironment.DesktopHeight) +
           QLatin1Char('x') + QString::number(AppEnvironment.ColorDepth) + QStringLiteral(" @ ") + QString::number(dpi) +
           QStringLiteral(" (Count: ") + QString::number(monitors) + QLatin1Char(')');
}

namespace {

// The record's tag, kept masked so that this code holds no second copy of
// it; the key is read at run time, so the compiler cannot unmask it.
constexpr unsigned char kMaskedVersionTag[FileVersionTagSize] = {0x19, 0x0c, 0x1c, 0x13, 0x16, 0x1f, 0x0c, 0x1f,
                                                                 0x08, 0x09, 0x13, 0x15, 0x14, 0x79, 0x6a, 0x6b};
volatile unsigned char g_VersionTagKey = 0x5A;

QByteArray FileVersionTag()
{
    QByteArray tag(FileVersionTagSize, Qt::Uninitialized);
    for (int32_t i = 0; i < FileVersionTagSize; ++i)
        tag[i] = char(kMaskedVersionTag[i] ^ g_VersionTagKey);
    return tag;
}

} // namespace

// Reads on from the stream's current position and writes version only when it returns true.
bool FindFileVersionRecord(QIODevice& file, uint16_t version[4], qint64 chunkSize)
{
    const QByteArray tag = FileVersionTag();
    // Raises a chunk size that is too small, zero or negative to one full record.
    chunkSize = std::max<qint64>(chunkSize, FileVersionRecordSize);
    if (!file.isReadable() || file.size() > MaxVersionedFileSize)
        return false;
    // Chunks overlap by one record less a byte, so a record across a chunk
    // border is found whole in the next chunk.
    QByteArray window;
    while (true) {
        const QByteArray chunk = file.read(chunkSize);
        // An empty read means the end or a read error; a record cut off there counts as not found.
        if (chunk.isEmpty())
            return false;
        window += chunk;
        const qsizetype at = window.indexOf(tag);
        // The tag alone is not enough: its numbers may still lie in the next chunk.
        if (at >= 0 && window.size() - at >= FileVersionRecordSize) {
            // The four numbers follow the tag as little-endian 16-bit words; version[2] starts 4
            // bytes after it.
            for (int32_t i = 0; i < 4; ++i)
                version[i] = qFromLittleEndian<uint16_t>(window.constData() + at + FileVersionTagSize + 2 * i);
            return true;
        }
        // With the tag found, everything from it on is kept so that the next chunk completes the
        // record. Otherwise the tail is one byte shorter than a record, which bounds the window's
        // size.
        const qsizetype keep = at >= 0 ? window.size() - at : FileVersionRecordSize - 1;
        window = window.right(std::min<qsizetype>(keep, window.size()));
    }
}

// A file that is missing, unreadable, too large or without a record gives the same "Not
// Available".
QString GetFileVersionText(const QString& file)
{
    QFile stream(file);
    uint16_t version[4] = {};
    if (!stream.open(QIODevice::ReadOnly) || !FindFileVersionRecord(stream, version))
        return QStringLiteral("Not Available");
    return QStringLiteral("%1.%2.%3.%4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

QString GetProfileModeText()
{
    switch (AppEnvironment.ProfileMode) {
    case pmPortable:
        return QStringLiteral("Portable (Static Profile)");
    case pmTemporary:
        return QStringLiteral("Portable (Temporary Profile)");
    default:
        return QStringLiteral("Default");
    }
}

QString GetLastSystemErrorText(int32_t code)
{
    if (code <= 0)
        return QStringLiteral("Not Available");
    // Tabs separate the report's columns and each entry is one line, so the system text must not
    // bring tabs or line breaks of its own.
    QString text = QString::fromLocal8Bit(std::strerror(code)).left(256).trimmed();
    text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text + QStringLiteral(" (ErrorCode: ") + QString::number(code) + QLatin1Char(')');
}

QString GetExceptionMessageText()
{
    const std::exception_ptr current = std::current_exception();
    if (current) {
        try {
            // Rethrowing is the way to reach the type behind an exception_ptr. Only classes
            // derived from std::exception carry a text; others fall through to "Not Available".
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            const QString text = QString::fromUtf8(e.what()).trimmed();
            return text;
        } catch (...) {
        }
    }
    return QStringLiteral("Not Available");
}

QString GetUsedMemoryText()
{
    // "VmRSS:  1234 kB"
    const QString value = ProcValue(QStringLiteral("/proc/self/status"), QStringLiteral("VmRSS"));
    bool ok = false;
    // Takes the number before the unit: "1234 kB" gives 1234, which comes out as "1 MB". An empty
    // value fails the conversion and sets ok to false.
    const int64_t kb = value.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    return ok ? Megabytes(static_cast<long double>(kb) * 1024.0L) : QStringLiteral("Not Available");
}

void AddCommandLine(QStringList& lines, const QStringList& arguments)
{
    if (arguments.size() <= 1)
        return;
    // Index 0 is the program itself. The arguments are joined by plain spaces, so one that
    // contains spaces is not marked as such.
    lines << QStringLiteral("Command Line: \t\t") + arguments.mid(1).join(QLatin1Char(' '));
}

void AddTabletLines(QStringList& lines)
{
    QString name;
    QString id;
    if (MainForm != nullptr && ReportSources.Tablet && ReportSources.Tablet(name, id)) {
        lines << QStringLiteral("Tablet:\t\t\tPresent") << QStringLiteral("Tablet Name:\t\t") + name
              << QStringLiteral("Tablet ID:\t\t") + id;
        return;
    }
    lines << QStringLiteral("Tablet:\t\t\tNot Present");
}

// Aligns versions at tab stops of eight columns: a 6-character name and its colon end at column 7,
// and three tabs reach 24; a 10-character name ends at 11, and two tabs reach 24 as well.
QString PluginVersionTabs(const QString& fileName)
{
    if (fileName.size() < 7)
        return QStringLiteral("\t\t\t");
    if (fileName.size() < 16)
        return QStringLiteral("\t\t");
    return QStringLiteral("\t");
}

void AddFileVersions(QStringList& lines, const QString& programFolder)
{
    for (const TVersionedFile& file : kProgramFiles) {
        const QString path =
            JoinPath(programFolder, file.Path != nullptr ? QString::fromLatin1(file.Path) : AppEnvironment.ProgramFileName);
        // A program file that is not there still gets its line.
        lines << QString::fromLatin1(file.Label) + GetFileVersionText(path);
    }
    QStringList plugins;
    FindFilesRecursive(JoinPath(programFolder, QStringLiteral("Plug-Ins")), QStringLiteral(".PLG"), plugins);
    for (const QString& plugin : plugins) {
        const QString name = QFileInfo(plugin).fileName();
        lines << name + QLatin1Char(':') + PluginVersionTabs(name) + GetFileVersionText(plugin);
    }
}

// Each stack line is scrambled by itself, so the line structure survives; the text for an empty
// stack stays plain.
void AddStackLines(QStringList& lines, const QStringList& stack)
{
    if (stack.isEmpty()) {
        lines << QStringLiteral("Not Available");
        return;
    }
    for (const QString& line : stack)
        lines << ScrambleReportLine(line);
}

// Lines are gathered unscrambled in a local list and scrambled together at the end, so a line
// added here belongs in plain, not in lines.
void AddSessionData(QStringList& lines)
{
    QStringList plain;
    plain << QStringLiteral(" ") << QStringLiteral("Session Data:");
    plain << QStringLiteral("Tile Ref Count:\t\t") +
                 (ReportSources.TileReferenceCount ? QString::number(ReportSources.TileReferenceCount())
                                                   : QStringLiteral("Not Available"));
    plain << QStringLiteral("Tile Cache Size:\t") + QString::number(PagingGetBytesInMemory());
    plain << QStringLiteral("Child Count:\t\t") + QString::number(GetDocumentCount());
    plain << QStringLiteral("Child Counter:\t\t") + QString::number(GetNextDocumentId());
    TPaintForm* window = GetActiveDocumentForm();
    TFGEDocument* document = window != nullptr ? window->Document() : nullptr;
    if (document != nullptr) {
        plain << QStringLiteral("Image Width:\t\t") + QString::number(document->Width());
        plain << QStringLiteral("Image Height:\t\t") + QString::number(document->Height());
        plain << QStringLiteral("Image DPI:\t\t") + QString::number(document->Resolution());
        TFGERotableImageViewer* viewer = GetDocumentViewer(window);
        plain << QStringLiteral("Image Rotation:\t\t") + QString::number(viewer != nullptr ? viewer->Rotation() : 0);
        // Scale is a factor, printed as a rounded percentage: 0.5 gives 50. Without a viewer the
        // line says 100.
        plain << QStringLiteral("Image Scale:\t\t") +
                     QString::number(viewer != nullptr ? std::lrint(viewer->Scale() * 100.0) : 100);
        TFGELayerCollection* layers = document->Layers();
        const int32_t count = layers != nullptr ? layers->Count() : 0;
        const int32_t active = document->ActiveLayerIndex();
        plain << QStringLiteral("Layer Count:\t\t") + QString::number(count);
        plain << QStringLiteral("Active Layer:\t\t") + QString::number(active);
        plain << QStringLiteral("Background Layer:\t") + QString::number(HasBackgroundLayer(window->Context()) ? 1 : 0);
        // Null when the active index is out of range, as with no layers, or when the item is no
        // TCVLayer; the style line then says 0.
        auto* layer = active >= 0 && active < count ? dynamic_cast<TCVLayer*>(layers->GetItem(active)) : nullptr;
        // The mask drops the top bit of the kind byte, so 0x82 prints as 2; the group test below
        // uses the unmasked kind.
        plain << QStringLiteral("Active Layer Style:\t") + QString::number(layer != nullptr ? (layer->Kind() & 0x7F) : 0);
        if (layer != nullptr && layer->Kind() != kLayerKindGroup && layer->Bitmap() != nullptr) {
            plain << QStringLiteral("Layer Width:\t\t") + QString::number(layer->Bitmap()->Width());
            plain << QStringLiteral("Layer Height:\t\t") + QString::number(layer->Bitmap()->Height());
        }
    } else {
        plain << QStringLiteral("Layers:\t\t\tNot Available");
    }
    TFGEMemoryManager* memory = MainForm != nullptr ? GetMemoryManager() : nullptr;
    plain << QStringLiteral("Available Free Memory:\t") +
                 (memory != nullptr ? QString::number(memory->GetAvailableBytes()) : QStringLiteral("Not Available"));
    if (SessionManager != nullptr) {
        static const char* const states[] = {"Startup", "Running", "Shutdown"};
        // Indexes the names above, so their order must follow the state values; a value above 2
        // gets no line.
        const uint8_t state = SessionManager->ApplicationState();
        if (state <= 2)
            plain << QStringLiteral("Application State:\t") + QString::fromLatin1(states[state]);
    }
    plain << PresetLine(QStringLiteral("Active Paper Preset:\t"), PaperLibrary);
    plain << PresetLine(QStringLiteral("Active Gradient Preset:\t"), GradientLibrary);
    plain << PresetLine(QStringLiteral("Active Captured Preset:\t"), CapturedLibrary);
    for (const QString& line : plain)
        lines << ScrambleReportLine(line);
}

void AddAdditionalData(QStringList& lines)
{
    // The user's name, the computer's name and the network adapter's address
    // are left out of the report: nothing that identifies the user or the
    // machine leaves it.
    lines << ScrambleReportLine(QStringLiteral(" ")) << ScrambleReportLine(QStringLiteral("Additional Data:"));
}
