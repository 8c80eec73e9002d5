/*
 * Reads the sampled brushes of an ABR file and turns each into a captured tip plus a variant file
 * in the user's brush folder. ImportAbrFile loads and checks the file, ReadAbrBrushes picks the
 * parser for its version, and the parser hands each decoded brush to a callback, ImportBrush, as
 * soon as it is read. Brushes ahead of a damaged record are therefore already imported when the
 * error is thrown. Parsing goes through one bounds-checked reader whose position the functions
 * share, so each has to leave it exactly where the next read begins.
 */
#include "presets/ABRImportLib.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "presets/BrushImportExport.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/CapturedLib.h"
#include "presets/PresetServices.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// Carries no error code, so ImportAbrFile returns false without showing its version message.
[[noreturn]] void Damaged(const char* what)
{
    throw EFileError(QStringLiteral("ABR file damaged: %1").arg(QLatin1String(what)));
}

// A big-endian reader over the file's bytes; every read checks what is left.
class TAbrReader
{
public:
    // Keeps a pointer into the array without copying, so the array has to stay alive and unchanged
    // while the reader is used.
    explicit TAbrReader(const QByteArray& data)
        : m_Data(reinterpret_cast<const uint8_t*>(data.constData())), m_Size(data.size())
    {
    }

    int64_t Position() const { return m_Position; }
    int64_t Size() const { return m_Size; }
    int64_t Left() const { return m_Size - m_Position; }

    void Require(int64_t count) const
    {
        // Comparing with what is left, instead of adding to the position, avoids overflow for huge
        // counts.
        if (count < 0 || count > Left())
            Damaged("unexpected end of file");
    }
    // The returned pointer leads straight into the file's bytes, and count bytes from it are
    // readable.
    const uint8_t* Take(int64_t count)
    {
        Require(count);
        const uint8_t* p = m_Data + m_Position;
        m_Position += count;
        return p;
    }
    void Skip(int64_t count) { Take(count); }
    void Seek(int64_t position)
    {
        // The end itself is allowed; the next read there fails in Require.
        if (position < 0 || position > m_Size)
            Damaged("record beyond the end of the file");
        m_Position = position;
    }
    uint8_t Byte() { return *Take(1); }
    int16_t Word()
    {
        const uint8_t* p = Take(2);
        // The value is signed: bytes FF FE give -2.
        return static_cast<int16_t>(uint16_t(p[0] << 8 | p[1]));
    }
    int32_t Integer()
    {
        const uint8_t* p = Take(4);
        // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
        // shift into the sign of an int.
        return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
    }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
    int64_t m_Position = 0;
};

// Bounds, depth, compression and pixel data of a sampled brush; the pixels
// are decoded only for a brush that is not too large.
bool ReadSampledData(TAbrReader& reader, TAbrBrush& brush)
{
    // Held in 64 bits, so the differences below cannot overflow whatever 32-bit bounds the file
    // contains.
    const int64_t top = reader.Integer();
    const int64_t left = reader.Integer();
    const int64_t bottom = reader.Integer();
    const int64_t right = reader.Integer();
    const int64_t width = right - left;
    const int64_t height = bottom - top;
    if (width <= 0 || height <= 0)
        Damaged("empty brush bounds");
    // Checked before the sides are multiplied and before anything is allocated.
    if (width > MaxAbrBoundsSide || height > MaxAbrBoundsSide)
        Damaged("brush bounds too large");
    reader.Word();  // depth: the data are taken as one byte a pixel
    const uint8_t compression = reader.Byte();
    // A tip over this limit is still read past, because ReadVersion12 expects the next record
    // right behind the pixel data.
    const bool keep = width <= MaxAbrTipSide && height <= MaxAbrTipSide;
    const int64_t pixels = width * height;
    if (compression == 0) {
        const uint8_t* data = reader.Take(pixels);
        if (keep)
            brush.Pixels.assign(data, data + pixels);
    } else {
        // Fails at once when the table of row lengths, two bytes a row, does not fit in the file.
        reader.Require(2 * height);
        int64_t packed = 0;
        for (int64_t row = 0; row < height; ++row) {
            const int16_t count = reader.Word();
            if (count < 0)
                Damaged("negative PackBits row length");
            // The rows are unpacked as one run, so just the sum matters: lengths 4, 2 and 5 take
            // 11 bytes.
            packed += count;
        }
        const uint8_t* data = reader.Take(packed);
        if (keep) {
            // Pixels that the packed data do not reach stay 0.
            brush.Pixels.assign(static_cast<size_t>(pixels), 0);
            UnpackBits(data, packed, brush.Pixels.data(), pixels);
        }
    }
    brush.Width = static_cast<int32_t>(width);
    brush.Height = static_cast<int32_t>(height);
    // False tells the caller to drop the brush; its pixels were not stored.
    return keep;
}

void ReadVersion12(TAbrReader& reader, int32_t version, const std::function<void(TAbrBrush&)>& onBrush)
{
    const int16_t count = reader.Word();
    // A negative count runs no loop and yields no brushes.
    for (int32_t i = 0; i < count; ++i) {
        const int16_t type = reader.Word();
        const int32_t size = reader.Integer();
        if (size <= 0)
            Damaged("brush record of no length");
        if (type == 1) {
            // Version 1 skips a fixed 14 bytes here and does not use the stated size.
            reader.Skip(version == 1 ? 14 : size);
            continue;
        }
        if (type != 2) {
            // Neither computed nor sampled: its length is known, so skip it.
            reader.Skip(size);
            continue;
        }
        // For a sampled brush the stated size is not used to find the next record; the reads below
        // have to consume the record completely.
        TAbrBrush brush;
        reader.Integer();  // misc
        brush.Spacing = reader.Word();
        if (version == 2) {
            const int32_t length = reader.Integer();
            if (length < 0)
                Damaged("negative name length");
            // Takes the whole name at once, so stopping at a zero character below does not disturb
            // the position. The widening keeps length * 2 from overflowing.
            const uint8_t* chars = reader.Take(int64_t(length) * 2);
            QString name;
            for (int32_t c = 0; c < length; ++c) {
                const char16_t unit = char16_t(chars[2 * c] << 8 | chars[2 * c + 1]);
                if (unit == 0)
                    break;
                name.append(QChar(unit));
            }
            brush.Name = name;
        }
        reader.Byte();   // anti-alias
        reader.Skip(8);  // short bounds
        if (ReadSampledData(reader, brush))
            onBrush(brush);
    }
}

void ReadVersion6(TAbrReader& reader, const std::function<void(TAbrBrush&)>& onBrush)
{
    const int16_t subVersion = reader.Word();
    if (subVersion != 1 && subVersion != 2)
        throw EFileError(QStringLiteral("ABR sub-version %1 is not supported").arg(subVersion), 10006);
    reader.Skip(8);  // section signature and key
    // The length is read at byte 12, so records start at byte 16. A length of 100 gives 111, and
    // no record is begun from there on; a length of 5 or less gives none at all.
    const int64_t sectionEnd = int64_t(reader.Integer()) + 11;
    while (reader.Position() < sectionEnd) {
        const int64_t length = reader.Integer();
        if (length <= 0)
            Damaged("brush record of no length");
        // Records are padded to four bytes: a length of 10 puts the next one 12 bytes after the
        // length field.
        const int64_t next = reader.Position() + ((length + 3) / 4) * 4;
        // The identifier: its length in 7-bit groups, low group first.
        int64_t idLength = 0;
        for (int32_t shift = 0;; shift += 7) {
            // Allows five bytes at most. For example, 85 01 gives 5 + (1 << 7) = 133.
            if (shift >= 35)
                Damaged("identifier length too long");
            const uint8_t b = reader.Byte();
            idLength |= int64_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        reader.Skip(idLength);
        reader.Skip(subVersion == 1 ? 10 : 264);
        TAbrBrush brush;
        if (ReadSampledData(reader, brush))
            onBrush(brush);
        // Goes to the computed start whatever the decoder consumed. The last record's padding may
        // be absent, hence the limit to the file's end.
        reader.Seek(std::min(next, reader.Size()));
    }
}

// A free name: the name itself, else "%s (Kopie-%d)" with n = 1, 2, ...
QString FreeName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    QString candidate = name;
    // Each candidate is built from the original name, so suffixes do not pile up: "Round" is
    // followed by "Round (Kopie-1)", then "Round (Kopie-2)".
    for (int32_t n = 1; taken(candidate); ++n)
        candidate = FormatMessageText(TranslateText(QStringLiteral("%s (Kopie-%d)")), {name, QString::number(n)});
    return candidate;
}

// Adds one brush: tip, category folder, variant file, list line.
void ImportBrush(TAbrBrush& brush, const QString& category, const QString& fileBase, QStringList& list)
{
    // The tip.
    QString tipName = SanitizeBrushName(brush.Name).left(PresetNameMaxChars);
    // Version 1 and 6 records set no name, so their brushes get this one, and FreeName numbers
    // them apart.
    if (tipName.isEmpty())
        tipName = TranslateText(QStringLiteral("ABR-Pinsel"));
    if (CapturedLibrary != nullptr) {
        tipName = FreeName(tipName, [](const QString& n) { return CapturedLibrary->IndexOfName(n) != -1; });
        // The count shows whether an item was really added. Its name is then read back, because
        // the tip's id is looked up by that name further down.
        const int32_t before = CapturedLibrary->GetCount();
        if (CapturedLibrary->AddItem(TCVCapturedLibrary::CreateItem(tipName, brush.Width, brush.Height),
                                     brush.Pixels.data())
            && CapturedLibrary->GetCount() > before)
            tipName = CapturedLibrary->GetItem(CapturedLibrary->GetCount() - 1)->Name;
    }

    // The variant's name, free in its category (and on disk).
    const QString root = TCVBrushLibrary::UserBrushFolder();
    // A category the library does not know gives -1, and then just the disk is checked for the
    // variant's name.
    const int32_t known = BrushLibrary != nullptr ? BrushLibrary->IndexOfCategory(category, true) : -1;
    const QString folder = JoinPath(root, category);
    const QString variantName = FreeName(tipName, [&](const QString& n) {
        return (known >= 0 && BrushLibrary->IndexOfVariant(known, n) >= 0)
               || QFileInfo::exists(JoinPath(folder, n + QStringLiteral(".xml")));
    });

    // The folder has to be there before the variant file is written into it.
    EnsureCategoryFolder(root, category, 120);

    TCVBrushSettings settings;
    InitBrushSettings(settings);
    // The mean of the sides, at most 500: a 300 x 200 tip gives 250, a 1200 x 900 tip gives 500.
    settings.Size = static_cast<uint16_t>(std::min((brush.Width + brush.Height) / 2, 500));
    settings.Spacing = static_cast<uint8_t>(brush.Spacing & 0xFF);
    const TCVBrushKeys keys = TCVBrushKeys::FromPaintCore();
    // A negative index, for a key that is not found, becomes the first entry.
    settings.BrushType = std::max(0, keys.IndexOfCategory(QStringLiteral("CAPTURED")));
    settings.Method = std::max(0, keys.IndexOfMethod(QStringLiteral("MILD-COVER")));
    settings.Submethod = 0;
    settings.Captured = CapturedLibrary != nullptr
                            ? static_cast<int32_t>(CapturedLibrary->GetItemId(CapturedLibrary->IndexOfName(tipName)))
                            : 0;
    // Only a variant whose file was written is listed; the others are
    // reported (a name too long for a file name, a full disk).
    if (!WriteBrushVariantXml(JoinPath(folder, variantName + QStringLiteral(".xml")), variantName, settings, &keys)) {
        if (BrushImportServices.ShowError)
            BrushImportServices.ShowError(TranslateText(QStringLiteral("Die Variante kann nicht erstellt werden.")));
        return;
    }
    // Lists the tip's name, which can differ from the variant's when FreeName had to number the
    // variant.
    list.append(tipName + QStringLiteral(" (") + fileBase + QStringLiteral(")"));
}

} // namespace

int32_t AbrFileVersion(const QByteArray& data)
{
    // Too short to hold a version; 0 is not a supported one, so the file is refused.
    if (data.size() < 2)
        return 0;
    return static_cast<int16_t>(uint16_t(uint8_t(data[0]) << 8 | uint8_t(data[1])));
}

bool IsSupportedAbrVersion(int32_t version)
{
    return version == 1 || version == 2 || version == 6;
}

// Expands PackBits data and returns the number of bytes written. A control byte of 0 to 127 copies
// that many plus one bytes; -1 to -127 repeats the next byte 1 - control times; -128 does nothing.
// So 02 41 42 43 FE 07 gives 41 42 43 07 07 07. Input that ends inside a run ends the decoding
// without an error.
int64_t UnpackBits(const uint8_t* input, int64_t inputSize, uint8_t* output, int64_t outputSize)
{
    int64_t in = 0;
    int64_t out = 0;
    while (in < inputSize) {
        const int8_t control = static_cast<int8_t>(input[in++]);
        if (control >= 0) {
            const int64_t count = int64_t(control) + 1;
            if (count > inputSize - in)
                break;
            // What does not fit in the output is dropped, while the input still advances by the
            // full run.
            const int64_t kept = std::clamp<int64_t>(outputSize - out, 0, count);
            std::copy_n(input + in, kept, output + out);
            out += kept;
            in += count;
        } else if (control != -128) {
            if (in >= inputSize)
                break;
            const int64_t count = 1 - int64_t(control);
            const int64_t kept = std::clamp<int64_t>(outputSize - out, 0, count);
            std::fill_n(output + out, kept, input[in]);
            out += kept;
            ++in;
        }
    }
    return out;
}

// Throws on a damaged file or an unknown version; onBrush may have been called several times by
// then.
void ReadAbrBrushes(const QByteArray& data, const std::function<void(TAbrBrush& brush)>& onBrush)
{
    TAbrReader reader(data);
    const int32_t version = reader.Word();
    if (version == 1 || version == 2)
        ReadVersion12(reader, version, onBrush);
    else if (version == 6)
        ReadVersion6(reader, onBrush);
    else
        throw EFileError(QStringLiteral("ABR version %1 is not supported").arg(version), 10006);
}

bool ImportAbrFile(const QString& path, QStringList& list)
{
    const QString fileBase = RemoveFileExtension(QFileInfo(path).fileName());
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("cannot open the ABR file"));
        // Tested before reading, so an oversized file is never loaded into memory.
        if (file.size() > MaxAbrFileSize)
            throw EFileError(QStringLiteral("ABR file too large"));
        const QByteArray data = file.readAll();
        if (data.size() != file.size())
            throw EFileError(QStringLiteral("cannot read the ABR file"));
        // Refused and reported here, before any record is parsed.
        if (!IsSupportedAbrVersion(AbrFileVersion(data))) {
            PresetShowFileError(10006, QFileInfo(path).fileName());
            return false;
        }
        // The category: the file's name without extension, dots made underscores.
        QString category = SanitizeBrushName(QString(fileBase).replace(QLatin1Char('.'), QLatin1Char('_')));
        if (category.isEmpty())
            category = TranslateText(QStringLiteral("ABR-Pinsel"));
        ReadAbrBrushes(data, [&](TAbrBrush& brush) { ImportBrush(brush, category, fileBase, list); });
        // Means the file was read through, not that a brush was added: oversized tips and failed
        // variant files do not change it.
        return true;
    } catch (const EFileError& error) {
        // Reached with this code for an unsupported sub-version of version 6; other file errors
        // show nothing here.
        if (error.HasCode() && error.Code() == 10006)
            PresetShowFileError(10006, QFileInfo(path).fileName());
        return false;
    } catch (const std::exception&) {
        return false;
    }
}
