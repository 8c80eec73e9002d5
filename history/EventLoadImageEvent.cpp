/*
 * Stores the opening of an image as a fixed block of fields and replays it from a file or as a
 * blank document. WriteData leaves the embedded size at 0; EmbedFile later works on a copy of the
 * record, appends the file's bytes and fills that size in. On replay ReadData fills the fields and
 * Embedded, Execute writes those bytes to a temporary copy, ResolveFile chooses between that copy
 * and the recorded path, and CreateStandIn takes over when neither serves. NoteOpenedFile and
 * EmbedFile share one set of names that lives as long as the process.
 */
#include "history/EventLoadImageEvent.h"

#include "foundation/AppEnvironment.h"
#include "history/DocumentEventServices.h"
#include "history/EventDataAccess.h"
#include "history/EventNewImageEvent.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Offset of the embedded-size field: the last 4 of the 535 bytes.
constexpr uint32_t kEmbeddedSizeOffset = TCVLoadImageEvent::Size - 4;
constexpr qint64 kPieceSize = 8192;

// Writes in pieces of at most kPieceSize: 20000 bytes go out as 8192, 8192 and 3616 when each call
// takes its whole piece. A count of 0 succeeds without a write.
bool WriteAll(int fd, const char* data, qsizetype count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, size_t(std::min<qsizetype>(count, kPieceSize)));
        // A signal can interrupt the call before a byte went out; the same piece is then tried
        // again.
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure too, or the loop could repeat without progress.
        if (written <= 0)
            return false;
        data += written;
        count -= written;
    }
    return true;
}

// The embedded file of one replay, written into a private folder of its own;
// the destructor removes exactly that file and that folder.
class TExtractedFile
{
public:
    TExtractedFile(const QString& name, const QByteArray& bytes)
    {
        if (name.isEmpty() || bytes.isEmpty())
            return;
        // mkdtemp replaces the six X in place, so the pattern must be a writable buffer;
        // afterwards it holds the real folder name.
        QByteArray pattern = QFile::encodeName(GetTempFolder() + QStringLiteral("/Corvenna Events-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        // Kept before the file is tried, so that the destructor removes the folder even when open
        // fails.
        FFolder = pattern;
        const QByteArray path = FFolder + '/' + QFile::encodeName(name);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        // Set once open has created the file, so the destructor does not unlink a file this object
        // did not make.
        FFile = path;
        const bool whole = WriteAll(fd, bytes.constData(), bytes.size());
        // Closed outside the condition below, so the descriptor is released after a failed write
        // as well. An error from close also leaves FPath empty.
        const bool closed = ::close(fd) == 0;
        if (whole && closed)
            FPath = QFile::decodeName(path);
    }
    ~TExtractedFile()
    {
        // The file goes first because rmdir removes only an empty folder.
        if (!FFile.isEmpty())
            ::unlink(FFile.constData());
        if (!FFolder.isEmpty())
            ::rmdir(FFolder.constData());
    }
    // A copy would share the paths, and the first destructor would delete the file under the other
    // object.
    TExtractedFile(const TExtractedFile&) = delete;
    TExtractedFile& operator=(const TExtractedFile&) = delete;

    // The written copy; empty when it could not be written whole.
    const QString& Path() const { return FPath; }

private:
    QByteArray FFolder;
    QByteArray FFile;
    QString FPath;
};

// The files the user opened in this session, by the names their load
// records hold.
QSet<QString>& OpenedFiles()
{
    static QSet<QString> files;
    return files;
}

} // namespace

void TCVLoadImageEvent::NoteOpenedFile(const QString& fileName)
{
    // Names are compared as exact text: /a/b.png and /a/./b.png are two entries, although they
    // name one file.
    if (!fileName.isEmpty())
        OpenedFiles().insert(fileName);
}

QString TCVLoadImageEvent::SafeFileName(const QString& path)
{
    // lastIndexOf gives -1 when there is no separator, so a bare name is taken whole from position
    // 0. For C:\pics\a.png the cut is 7 and the name is a.png.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString name = path.mid(cut + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QString();
    // A name the file system cannot hold exactly (a lone surrogate) would
    // be written under another name.
    if (QFile::decodeName(QFile::encodeName(name)) != name)
        return QString();
    return name;
}

void TCVLoadImageEvent::WriteData(uint8_t* block) const
{
    TCVEventDataWriter writer(block, Size);
    writer.WriteWideText(Path, 255);
    writer.WriteValue(Width);
    writer.WriteValue(Height);
    writer.WriteValue(Resolution);
    writer.WriteValue(BackgroundTypeToCode(BackgroundType));
    writer.WriteValue(ExtraLayers);
    writer.WriteValue(ActiveLayer);
    // Holds the place of the embedded size, so the field exists at kEmbeddedSizeOffset for
    // EmbedFile to overwrite.
    writer.WriteValue(int32_t(0));
}

void TCVLoadImageEvent::ReadData(const uint8_t* block, uint32_t size)
{
    TCVEventDataReader reader(block, size);
    const QString path = reader.ReadWideText(255);
    const int32_t width = reader.ReadValue<int32_t>();
    const int32_t height = reader.ReadValue<int32_t>();
    const int32_t resolution = reader.ReadValue<int32_t>();
    const uint8_t code = reader.ReadValue<uint8_t>();
    const int32_t extra = reader.ReadValue<int32_t>();
    const int32_t active = reader.ReadValue<int32_t>();
    const int32_t embedded = reader.ReadValue<int32_t>();
    QByteArray bytes;
    if (embedded > 0) {
        // The claimed length is compared with what is left in the block before memory is taken, so
        // a false huge length does not cause a huge allocation.
        bytes.resize(embedded <= int32_t(reader.Left()) ? embedded : 0);
        reader.Read(bytes.data(), uint32_t(embedded));
    }
    // The members change after the last read, so leaving early from a read keeps the old values
    // together.
    Path = path;
    Width = width;
    Height = height;
    Resolution = resolution;
    BackgroundType = BackgroundCodeToType(code);
    ExtraLayers = extra;
    ActiveLayer = active;
    Embedded = std::move(bytes);
}

int64_t TCVLoadImageEvent::EmbeddableSize(const QString& fileName)
{
    // A regular file only: a device or a pipe has no size to take.
    struct stat info {};
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    // An empty file and one over the limit both give 0, which EmbedFile takes as nothing to embed:
    // 10485760 bytes pass, 10485761 do not.
    return info.st_size <= kLoadImageMaxEmbeddedSize ? int64_t(info.st_size) : 0;
}

bool TCVLoadImageEvent::EmbedFile(const TCVEventRecordView& record, TCVEventRecord& result)
{
    // The size check also keeps the 4-byte read at offset 531 inside the record.
    if (record.Kind != ekLoadImage || record.Size() < Size)
        return false;
    result = record.ToRecord();
    TCVEventDataReader reader(reinterpret_cast<const uint8_t*>(result.Data.constData()), result.Size());
    const QString path = reader.ReadWideText(255);
    // Bytes a played file brought along stay as they are.
    TCVEventDataReader field(reinterpret_cast<const uint8_t*>(result.Data.constData()) + kEmbeddedSizeOffset, 4);
    if (field.ReadValue<int32_t>() > 0 && result.Size() > Size)
        return true;
    if (!OpenedFiles().contains(path))
        return true;
    // From here on each failure still returns true, with result left as the plain copy of the
    // record.
    const int64_t size = EmbeddableSize(path);
    if (size <= 0)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    QByteArray bytes;
    bytes.reserve(qsizetype(size));
    while (bytes.size() < size) {
        // Asks for no more than the size measured above, so a file that grows meanwhile cannot
        // push the record over the limit.
        const QByteArray piece = file.read(std::min<qint64>(kPieceSize, size - bytes.size()));
        if (piece.isEmpty())
            break;
        bytes.append(piece);
    }
    // A file that changed while it was read is not embedded.
    if (bytes.size() != size || !file.atEnd())
        return true;
    // Cutting to Size drops anything behind the fields, so the file's bytes start at offset 535.
    // The size fits int32_t because EmbeddableSize caps it.
    QByteArray data = result.Data.left(Size);
    TCVEventDataWriter writer(reinterpret_cast<uint8_t*>(data.data()) + kEmbeddedSizeOffset, 4);
    writer.WriteValue(int32_t(size));
    data.append(bytes);
    result.Data = std::move(data);
    return true;
}

QString TCVLoadImageEvent::ResolveFile(const QString& extracted) const
{
    if (!extracted.isEmpty() && QFileInfo(extracted).isFile())
        return extracted;
    // The recorded path: absolute, an existing file, and only after asking.
    const TCVDocumentEventServices& s = DocumentEventServices;
    // The tests run from left to right, so the user is asked only about a file that exists.
    // Without the confirm hook the recorded path is not used.
    if (!Path.isEmpty() && QFileInfo(Path).isAbsolute() && QFileInfo(Path).isFile() && s.ConfirmRecordedFile &&
        s.ConfirmRecordedFile(Path))
        return Path;
    return QString();
}

void TCVLoadImageEvent::CreateStandIn()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    if (ExtraLayers < 0 || ExtraLayers > kLoadImageMaxExtraLayers) {
        LogSkippedEventRecord(QStringLiteral("load image: %1 extra layers").arg(ExtraLayers));
        return;
    }
    if (s.CheckDocumentSize && !s.CheckDocumentSize(Width, Height))
        return;
    // The sides are checked here too: the size check above may be missing,
    // and the memory figure below must not overflow.
    if (Width < 1 || Width > kLoadImageMaxSide || Height < 1 || Height > kLoadImageMaxSide) {
        LogSkippedEventRecord(QStringLiteral("load image: size %1 x %2").arg(Width).arg(Height));
        return;
    }
    // Four bytes per pixel and layer: 300 x 300 with no extra layer gives 360000. At the limits,
    // 24999 x 24999 with 1000 layers, it is about 2.5 * 10^12, which needs the 64-bit factors.
    const int64_t bytes = int64_t(Width) * int64_t(Height) * 4 * (int64_t(ExtraLayers) + 1);
    if (s.CheckMemoryForCommand && !s.CheckMemoryForCommand(2, bytes))
        return;
    if (s.CreateStandInDocument)
        s.CreateStandInDocument(*this, QFileInfo(SafeFileName(Path)).fileName());
}

void TCVLoadImageEvent::Execute()
{
    const TCVDocumentEventServices& s = DocumentEventServices;
    // Declared outside the body, so the copy exists until RunCommand has returned and is deleted
    // after that.
    const TExtractedFile extracted(SafeFileName(Path), Embedded);
    // Captures locals by reference, so RunCommand must run the body before it returns and must not
    // keep it.
    const auto body = [&] {
        const QString file = ResolveFile(extracted.Path());
        if (!file.isEmpty()) {
            const bool opened = s.OpenImageFile && s.OpenImageFile(file);
            if (!opened && s.RefreshActiveView)
                s.RefreshActiveView();
        } else {
            CreateStandIn();
        }
    };
    if (s.RunCommand)
        s.RunCommand(body);
    else
        body();
}
