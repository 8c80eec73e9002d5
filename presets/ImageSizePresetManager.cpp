/*
 * Keeps the list of image size presets: entry 0 is built in, the others come from a factory file,
 * a user file or AddPreset. LoadPresets marks what it reads with origin 0 or 1, and SavePresets
 * writes back the entries of origin 1 once something was added or deleted. Presets that follow the
 * clipboard, the screen or the selection are recomputed by RefreshDynamicPresets, which GetPreset
 * and IndexOfValues call before they look at the list. Both searches return 0 when nothing
 * matches, so index 0 means the built-in entry as well as no match.
 */
#include "presets/ImageSizePresetManager.h"

#include "engine/FGE_Types.h"
#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "presets/GenericPresetLib.h"
#include "presets/PresetFileParser.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <exception>

TCVImageSizePresetManager* ImageSizePresetManager = nullptr;

namespace {

// White in the two forms used here, as a triple and as a packed settings value. They must stay the
// same colour, because SavePresets leaves out white paper and LoadFile fills it in again.
constexpr TRGBTriple White {255, 255, 255};
constexpr uint32_t SettingsWhite = 0xFFFFFF;
// The desktop's background in the class library's system colours.
constexpr TClassColor clBackground = TClassColor(0x80000001u);

// The name is translated once, when the manager is constructed, so the language has to be set up
// by then. Names from the files are translated at display time instead.
TCVImageSizePreset BuiltInEntry()
{
    TCVImageSizePreset entry;
    entry.Name = TranslateText(QStringLiteral("Eigene"));
    return entry;
}

bool PrimaryDesktop(int32_t& width, int32_t& height, int32_t& resolution, TRGBTriple& colour)
{
    // The cast fails for an application without a GUI, and the screen is then not queried. On
    // false the four results are left untouched.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QScreen* screen = app != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    if (screen == nullptr)
        return false;
    width = screen->geometry().width();
    height = screen->geometry().height();
    // Rounded to the nearest whole number, so 95.6 becomes 96.
    resolution = int32_t(std::lrint(screen->logicalDotsPerInch()));
    const TFGEColor argb = ColorToARGB(clBackground);
    colour = SettingsColorToTriple(argb & 0xFFFFFFu);
    return true;
}

} // namespace

// Case does not matter, and an unknown keyword counts as pixels. DEFAULT is a unit of its own
// here, apart from pixels.
int32_t UnitFromKeyword(const QString& keyword)
{
    const QString upper = UpperCaseUnits(keyword);
    if (upper == QLatin1String("INCH"))
        return isuInches;
    if (upper == QLatin1String("CM"))
        return isuCentimeters;
    if (upper == QLatin1String("MM"))
        return isuMillimeters;
    if (upper == QLatin1String("DEFAULT"))
        return isuDefault;
    return isuPixels;
}

// Not a full inverse of UnitFromKeyword: isuDefault also gives PIXEL, so SavePresets writes
// DEFAULT itself.
QString UnitToKeyword(int32_t unit)
{
    switch (unit) {
    case isuInches:
        return QStringLiteral("INCH");
    case isuCentimeters:
        return QStringLiteral("CM");
    case isuMillimeters:
        return QStringLiteral("MM");
    default:
        return QStringLiteral("PIXEL");
    }
}

int32_t BackgroundFromKeyword(const QString& keyword)
{
    // Whatever is not TRANSPARENT means paper, which covers both the PAPER written below and the
    // PaperColor default of LoadFile.
    return UpperCaseUnits(keyword) == QLatin1String("TRANSPARENT") ? 1 : 0;
}

QString BackgroundToKeyword(int32_t background)
{
    return background == 1 ? QStringLiteral("TRANSPARENT") : QStringLiteral("PAPER");
}

// Fills the fields in their declared order from the lowest byte up, so it undoes
// TripleToSettingsColor as long as TRGBTriple declares blue, green, red. Bits 24-31 are ignored.
TRGBTriple SettingsColorToTriple(uint32_t colour)
{
    return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
}

// Red 255, green 128, blue 0 gives 0xFF8000.
uint32_t TripleToSettingsColor(TRGBTriple colour)
{
    return uint32_t(colour.Red) << 16 | uint32_t(colour.Green) << 8 | colour.Blue;
}

bool SameTriple(TRGBTriple a, TRGBTriple b)
{
    return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
}

// AppEnvironment must be filled before this runs. The profile base folder has to end in a
// separator, because the next part is appended to it directly.
TCVImageSizePresetManager::TCVImageSizePresetManager()
    : TCVImageSizePresetManager(
          JoinPath(JoinPath(AppEnvironment.ProgramFolder, QStringLiteral("Standard")), ImageSizePresetsFileName),
          JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"), ImageSizePresetsFileName))
{
}

TCVImageSizePresetManager::TCVImageSizePresetManager(const QString& factoryFile, const QString& userFile)
    : m_FactoryFile(factoryFile), m_UserFile(userFile)
{
    // The list is never empty from here on, which GetPreset relies on when it falls back to entry
    // 0 and DeletePreset when it clamps the index. No file is read yet; that takes a call of
    // LoadPresets.
    m_Presets.push_back(BuiltInEntry());
}

TCVImageSizePresetManager::~TCVImageSizePresetManager()
{
    // A failed save calls OnError from within the destructor, so its target must still exist at
    // this point.
    SavePresets();
}

void TCVImageSizePresetManager::ReportError(int32_t code, const QString& fileName) const
{
    // Without a callback a failure leaves no trace but its effect on the list or the file.
    if (OnError)
        OnError(code, fileName);
}

void TCVImageSizePresetManager::LoadPresets()
{
    // The factory presets come first, so the searches, which stop at the first match, prefer them
    // to user presets with the same name or values. Loading appends, so a second call would list
    // the presets twice.
    LoadFile(m_FactoryFile, 0);
    LoadFile(m_UserFile, 1);
}

// A damaged file adds nothing: its presets are read into a list of their own
// and appended only when the whole file was read.
void TCVImageSizePresetManager::LoadFile(const QString& fileName, uint8_t origin)
{
    // A file that does not exist is a normal case and is not reported.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    TCVImageSizePresets read;
    try {
        TPresetFileParser parser(fileName, ImageSizePresetsComment, ImageSizePresetsRoot, true);
        for (const TXMLEntryUTF8& section : parser.Sections()) {
            const QString name = QString::fromUtf8(section.Name);
            TCVImageSizePreset preset;
            preset.Name = name;
            preset.Width = parser.ReadInteger(name, QStringLiteral("Width"), 300);
            preset.Height = parser.ReadInteger(name, QStringLiteral("Height"), 300);
            preset.Resolution = parser.ReadInteger(name, QStringLiteral("DPI"), 72);
            preset.Unit = UnitFromKeyword(parser.ReadString(name, QStringLiteral("Format"), QStringLiteral("Default")));
            preset.BackgroundKind =
                BackgroundFromKeyword(parser.ReadString(name, QStringLiteral("ColorType"), QStringLiteral("PaperColor")));
            preset.PaperColor =
                SettingsColorToTriple(parser.ReadColor(name, QStringLiteral("ColorValue"), SettingsWhite));
            const int32_t dynamic = parser.ReadInteger(name, QStringLiteral("DynamicType"), 0);
            // Checked before narrowing, since 256 would otherwise wrap to 0. Values within the
            // range that RefreshDynamicPresets does not know are kept and treated there like fixed
            // presets.
            preset.DynamicType = dynamic >= 0 && dynamic <= 255 ? uint8_t(dynamic) : uint8_t(isdFixed);
            preset.Origin = origin;
            read.push_back(std::move(preset));
        }
    } catch (const std::exception&) {
        ReportError(0, fileName);
        return;
    }
    // Appending keeps the built-in entry at index 0.
    m_Presets.insert(m_Presets.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

void TCVImageSizePresetManager::SavePresets()
{
    // An unchanged list leaves the user file alone.
    if (!m_Modified || m_UserFile.isEmpty())
        return;
    try {
        TPresetFileParser parser(m_UserFile, ImageSizePresetsComment, ImageSizePresetsRoot, false);
        for (const TCVImageSizePreset& preset : m_Presets) {
            if (preset.Origin != 1)
                continue;
            // One section per preset, even when two names differ only in case.
            std::vector<std::pair<const char*, QString>> items {
                {"Width", QString::number(preset.Width)},
                {"Height", QString::number(preset.Height)},
                {"DPI", QString::number(preset.Resolution)},
                // Every unit is written, so that it comes back as it was saved.
                {"Format", preset.Unit == isuDefault ? QStringLiteral("DEFAULT") : UnitToKeyword(preset.Unit)},
            };
            // A transparent preset is written without its paper colour. White paper gets neither
            // entry, because LoadFile falls back to paper and white when they are missing.
            if (preset.BackgroundKind != 0)
                items.emplace_back("ColorType", BackgroundToKeyword(preset.BackgroundKind));
            else if (!SameTriple(preset.PaperColor, White))
                items.emplace_back("ColorValue", QStringLiteral("R:%1 G:%2 B:%3")
                                                     .arg(preset.PaperColor.Red)
                                                     .arg(preset.PaperColor.Green)
                                                     .arg(preset.PaperColor.Blue));
            parser.AppendSection(preset.Name, items);
        }
        parser.SaveToFile();
        // Cleared after the file was written, so a failed save is tried again by the next call, at
        // the latest in the destructor.
        m_Modified = false;
    } catch (const std::exception&) {
        ReportError(13, m_UserFile);
    }
}

// Rows match the preset indexes, including the built-in entry at row 0, so a chosen row can be
// passed to GetPreset as it is.
QStringList TCVImageSizePresetManager::PresetListItems() const
{
    QStringList items;
    for (const TCVImageSizePreset& preset : m_Presets)
        items << GetDisplayName(preset.Name);
    return items;
}

QString TCVImageSizePresetManager::GetDisplayName(const QString& storedName)
{
    // Names between exclamation marks are texts to translate: "!A4!" has four characters, and the
    // two in the middle, "A4", are looked up. At least one character must stand between the marks,
    // so "!!" is returned unchanged.
    if (storedName.size() >= 3 && storedName.startsWith(QLatin1Char('!')) && storedName.endsWith(QLatin1Char('!')))
        return TranslateTextInContext(storedName.mid(1, storedName.size() - 2), -1);
    return storedName;
}

// Recomputes the presets that follow the clipboard, the screen or the selection and leaves the
// fixed ones alone. The modified flag is not set, so a refresh by itself does not cause a save.
void TCVImageSizePresetManager::RefreshDynamicPresets()
{
    for (size_t i = 1; i < m_Presets.size(); ++i) {
        TCVImageSizePreset& preset = m_Presets[i];
        int32_t width = 0;
        int32_t height = 0;
        int32_t resolution = 72;
        int32_t background = 0;
        TRGBTriple colour = White;
        bool known = false;
        switch (preset.DynamicType) {
        case isdClipboard:
            // The callback is optional; an unset one counts as an unknown size, as does one that
            // returns false.
            known = ClipboardPictureSize && ClipboardPictureSize(width, height);
            break;
        case isdScreen:
            // A set DesktopInfo takes the place of the Qt query, even when it fails.
            known = DesktopInfo ? DesktopInfo(width, height, resolution, colour)
                                : PrimaryDesktop(width, height, resolution, colour);
            // A failed query may already have changed these two values. Width and height are reset
            // further down for all three sources.
            if (!known) {
                resolution = 72;
                colour = White;
            }
            break;
        case isdSelection:
            known = ActiveSelectionSize && ActiveSelectionSize(width, height);
            // Selection presets are transparent even when there is no selection to measure.
            background = 1;
            break;
        default:
            continue;
        }
        // An unknown size becomes 300 x 300, the same as LoadFile uses for missing values.
        if (!known)
            width = height = 300;
        preset.Width = width;
        preset.Height = height;
        preset.Resolution = resolution;
        preset.Unit = isuDefault;
        preset.BackgroundKind = background;
        preset.PaperColor = colour;
    }
}

TCVImageSizePreset TCVImageSizePresetManager::GetPreset(int32_t index)
{
    // Refreshing changes the list, so this method cannot be const. The result is a copy, which
    // later refreshes do not alter.
    RefreshDynamicPresets();
    if (index < 0 || index >= GetCount())
        index = 0;
    return m_Presets[size_t(index)];
}

int32_t TCVImageSizePresetManager::IndexOfValues(int32_t width, int32_t height, int32_t resolution,
                                                 int32_t backgroundKind, TRGBTriple paperColor)
{
    // Without the refresh, dynamic presets would be compared by the values of an earlier call. The
    // unit is not compared, so presets that differ just in unit count as equal and the first one
    // wins.
    RefreshDynamicPresets();
    for (int32_t i = 1; i < GetCount(); ++i) {
        const TCVImageSizePreset& p = m_Presets[size_t(i)];
        if (p.Width == width && p.Height == height && p.Resolution == resolution && p.BackgroundKind == backgroundKind
            && SameTriple(p.PaperColor, paperColor))
            return i;
    }
    return 0;
}

int32_t TCVImageSizePresetManager::IndexOfName(const QString& name) const
{
    const QString wanted = UpperCaseUnits(name);
    // Compares the names as they are displayed, ignoring case, so a factory preset is found by its
    // translated name.
    for (int32_t i = 1; i < GetCount(); ++i)
        if (UpperCaseUnits(GetDisplayName(m_Presets[size_t(i)].Name)) == wanted)
            return i;
    return 0;
}

void TCVImageSizePresetManager::AddPreset(const QString& name, int32_t width, int32_t height, int32_t resolution,
                                          int32_t unit, int32_t backgroundKind, TRGBTriple paperColor)
{
    TCVImageSizePreset preset;
    preset.Name = name;
    preset.Width = width;
    preset.Height = height;
    preset.Resolution = resolution;
    preset.Unit = unit;
    preset.BackgroundKind = backgroundKind;
    preset.PaperColor = paperColor;
    preset.DynamicType = isdFixed;
    preset.Origin = 1;
    // Duplicate names are not checked here; callers can ask IndexOfName first. Appending leaves
    // the existing indexes valid.
    m_Presets.push_back(std::move(preset));
    m_Modified = true;
}

void TCVImageSizePresetManager::DeletePreset(int32_t index)
{
    // An index past the end is pulled back to the last entry: with five entries, 9 deletes entry
    // 4. A negative one becomes 0, the built-in entry, which is kept.
    index = std::clamp(index, 0, GetCount() - 1);
    if (index == 0)
        return;
    // Later entries move down by one, so indexes held by callers change. A deleted factory preset
    // returns with the next load, because the factory file is not written.
    m_Presets.erase(m_Presets.begin() + index);
    m_Modified = true;
}
