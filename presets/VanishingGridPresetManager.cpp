/*
 * Holds one working set of grid values beside a list of stored presets, and copies between the
 * two: selecting overwrites the working set, adding appends a copy of it, and editing it leaves
 * the stored presets alone. Loading tags every preset with the file it came from, and saving uses
 * that tag to pick what goes back to the user's file. Adding and deleting raise the modified flag,
 * which lets the destructor write. Loading is a separate call after construction, so OnError has
 * to be set before it for read failures to be heard.
 */
#include "presets/VanishingGridPresetManager.h"

#include "foundation/AppEnvironment.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "presets/ImageSizePresetManager.h"
#include "presets/PresetFileParser.h"

#include <QFileInfo>

#include <exception>

TCVPerspectiveGridPresetManager* PerspectiveGridPresetManager = nullptr;

namespace {

// Built from the member initialisers of the struct. The same object serves as list entry 0, as the
// reset values and as the fallback for missing or malformed colours and points in a file.
const TCVPerspectiveGridPreset Defaults {};

QString BuiltInName()
{
    return TranslateText(QStringLiteral("Standard Vorgabe"));
}

QString PointText(const QPoint& point)
{
    return QStringLiteral("X:%1 Y:%2").arg(point.x()).arg(point.y());
}

// Parses a decimal number with blanks around it allowed. On failure value keeps what it held, so
// the result must be tested.
bool ToInt(const QString& text, int32_t& value)
{
    bool ok = false;
    const int32_t v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

} // namespace

// The profile path is added by plain concatenation, so ProfileBaseFolder must already end with a
// separator, and both folders must be set before this constructor runs.
TCVPerspectiveGridPresetManager::TCVPerspectiveGridPresetManager()
    : TCVPerspectiveGridPresetManager(
          JoinPath(JoinPath(AppEnvironment.ProgramFolder, QStringLiteral("Standard")), PerspectiveGridPresetsFileName),
          JoinPath(AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0"),
                   PerspectiveGridPresetsFileName))
{
}

TCVPerspectiveGridPresetManager::TCVPerspectiveGridPresetManager(const QString& factoryFile, const QString& userFile)
    : m_FactoryFile(factoryFile), m_UserFile(userFile)
{
    ResetToDefaults();
}

TCVPerspectiveGridPresetManager::~TCVPerspectiveGridPresetManager()
{
    // A failed write calls OnError from here, so whatever that callback refers to must still exist
    // when the manager is destroyed.
    SavePresets();
}

void TCVPerspectiveGridPresetManager::ResetToDefaults()
{
    m_Current = Defaults;
}

void TCVPerspectiveGridPresetManager::Changed()
{
    if (OnChange)
        OnChange(this);
}

bool TCVPerspectiveGridPresetManager::ParsePoint(const QString& text, QPoint& point)
{
    // For "X:12 Y:34" the letters are found at 0 and 5; the text from 2 with length 3 is "12 " and
    // gives 12, the text from 7 gives 34. The character after each letter is skipped without being
    // compared with a colon.
    const QString upper = UpperCaseUnits(text);
    const qsizetype x = upper.indexOf(QLatin1Char('X'));
    const qsizetype y = upper.indexOf(QLatin1Char('Y'));
    // Also catches a missing Y (-1) and keeps the length passed to mid below from going negative,
    // which mid would take as "up to the end".
    if (x < 0 || y < x + 2)
        return false;
    int32_t px = 0;
    int32_t py = 0;
    if (!ToInt(upper.mid(x + 2, y - x - 2), px) || !ToInt(upper.mid(y + 2), py))
        return false;
    // Assigned only once both numbers are valid, so a failed parse leaves the caller's point as it
    // was.
    point = QPoint(px, py);
    return true;
}

void TCVPerspectiveGridPresetManager::LoadPresets()
{
    // The order matters: IndexOfPreset returns the first match, so a factory preset is found
    // before a user preset of the same name. The list is appended to, not cleared.
    LoadFile(m_FactoryFile, 0);
    LoadFile(m_UserFile, 1);
}

// A file that cannot be read whole adds nothing: its presets are collected
// apart and appended only at the end.
void TCVPerspectiveGridPresetManager::LoadFile(const QString& fileName, uint8_t origin)
{
    // A missing file is normal, for instance before the user has saved a preset, and is not
    // reported.
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    std::vector<TCVPerspectiveGridPreset> read;
    try {
        TPresetFileParser parser(fileName, PerspectiveGridPresetsComment, PerspectiveGridPresetsRoot, true);
        for (const TXMLEntryUTF8& section : parser.Sections()) {
            const QString name = QString::fromUtf8(section.Name);
            TCVPerspectiveGridPreset preset;
            preset.Name = name;
            preset.ShowVertical = parser.ReadBool(name, QStringLiteral("ShowVertical"), true);
            preset.ShowHorizontal = parser.ReadBool(name, QStringLiteral("ShowHorizontal"), true);
            // The reader works with packed colours, so the default is packed for the call and the
            // answer is unpacked again.
            preset.VerticalColor = SettingsColorToTriple(parser.ReadColor(
                name, QStringLiteral("VerticalColor"), TripleToSettingsColor(Defaults.VerticalColor)));
            preset.HorizontalColor = SettingsColorToTriple(parser.ReadColor(
                name, QStringLiteral("HorizontalColor"), TripleToSettingsColor(Defaults.HorizontalColor)));
            // An absent entry yields the default's own text, "X:100 Y:100", which parses; only a
            // malformed entry takes the fallback.
            if (!ParsePoint(parser.ReadString(name, QStringLiteral("Point1"), PointText(Defaults.Point1)),
                            preset.Point1))
                preset.Point1 = Defaults.Point1;
            if (!ParsePoint(parser.ReadString(name, QStringLiteral("Point2"), PointText(Defaults.Point2)),
                            preset.Point2))
                preset.Point2 = Defaults.Point2;
            // A stored 5 becomes 10 and a stored 500 becomes 100. SetSpacing has no such limit, so
            // a value outside the range can change between saving and loading.
            preset.Spacing = ClampInt(parser.ReadInteger(name, QStringLiteral("Spacing"), 100), 10, 100);
            preset.Origin = origin;
            read.push_back(std::move(preset));
        }
    } catch (const std::exception&) {
        if (OnError)
            OnError(31, fileName);
        return;
    }
    m_Presets.insert(m_Presets.end(), std::make_move_iterator(read.begin()), std::make_move_iterator(read.end()));
}

void TCVPerspectiveGridPresetManager::SavePresets()
{
    if (!m_Modified || m_UserFile.isEmpty())
        return;
    try {
        TPresetFileParser parser(m_UserFile, PerspectiveGridPresetsComment, PerspectiveGridPresetsRoot, false);
        for (const TCVPerspectiveGridPreset& preset : m_Presets) {
            if (preset.Origin != 1)
                continue;
            // One section per preset, even when two names differ only in case.
            auto colour = [](TRGBTriple c) {
                return QStringLiteral("R:%1 G:%2 B:%3").arg(c.Red).arg(c.Green).arg(c.Blue);
            };
            parser.AppendSection(preset.Name, {
                                                  {"ShowVertical", QString::number(preset.ShowVertical ? 1 : 0)},
                                                  {"ShowHorizontal", QString::number(preset.ShowHorizontal ? 1 : 0)},
                                                  {"VerticalColor", colour(preset.VerticalColor)},
                                                  {"HorizontalColor", colour(preset.HorizontalColor)},
                                                  {"Point1", PointText(preset.Point1)},
                                                  {"Point2", PointText(preset.Point2)},
                                                  {"Spacing", QString::number(preset.Spacing)},
                                              });
        }
        parser.SaveToFile();
        // Reached only when writing raised no exception. After a failure the flag stays set, so
        // the next call, at the latest the destructor's, tries again.
        m_Modified = false;
    } catch (const std::exception&) {
        if (OnError)
            OnError(32, m_UserFile);
    }
}

void TCVPerspectiveGridPresetManager::SelectPreset(int32_t index)
{
    // An index equal to the count is valid because entry 0 is the built-in one: with three
    // presets, 3 selects m_Presets[2] and 4 is rejected.
    if (index > PresetCount())
        return;
    m_Current = index <= 0 ? Defaults : m_Presets[size_t(index - 1)];
    Changed();
}

void TCVPerspectiveGridPresetManager::SetLinesVisible(int32_t family, bool visible)
{
    if (family == 0)
        m_Current.ShowHorizontal = visible;
    else if (family == 1)
        m_Current.ShowVertical = visible;
    else
        return;
    Changed();
}

void TCVPerspectiveGridPresetManager::SetLineColor(int32_t family, uint32_t colour)
{
    const TRGBTriple triple = SettingsColorToTriple(colour);
    if (family == 0)
        m_Current.HorizontalColor = triple;
    else if (family == 1)
        m_Current.VerticalColor = triple;
    else
        return;
    Changed();
}

void TCVPerspectiveGridPresetManager::SetSpacing(int32_t spacing)
{
    m_Current.Spacing = spacing;
    Changed();
}

void TCVPerspectiveGridPresetManager::SetPoints(const QPoint& point1, const QPoint& point2)
{
    m_Current.Point1 = point1;
    m_Current.Point2 = point2;
}

uint32_t TCVPerspectiveGridPresetManager::HorizontalColorValue() const
{
    return TripleToSettingsColor(m_Current.HorizontalColor);
}

uint32_t TCVPerspectiveGridPresetManager::VerticalColorValue() const
{
    return TripleToSettingsColor(m_Current.VerticalColor);
}

void TCVPerspectiveGridPresetManager::FillPresetList(TCVPresetListFill& list) const
{
    list.Items.clear();
    list.Items.append(BuiltInName());
    for (const TCVPerspectiveGridPreset& preset : m_Presets)
        list.Items.append(preset.Name);
    list.ItemIndex = 0;
    // With no stored presets the built-in entry is the only one, so there is nothing to choose.
    list.Enabled = !m_Presets.empty();
}

int32_t TCVPerspectiveGridPresetManager::IndexOfPreset(const QString& name) const
{
    // The result is a list index that fits SelectPreset directly. Since 0 is also the built-in
    // entry, it cannot tell "not found" from the defaults, and the built-in name itself is not
    // searched.
    const QString wanted = UpperCaseUnits(name);
    for (int32_t i = 0; i < PresetCount(); ++i)
        if (UpperCaseUnits(m_Presets[size_t(i)].Name) == wanted)
            return i + 1;
    return 0;
}

void TCVPerspectiveGridPresetManager::AddPreset(const QString& name)
{
    TCVPerspectiveGridPreset preset = m_Current;
    preset.Name = name;
    // The copied values may stem from a selected factory preset with origin 0, which SavePresets
    // would skip. Names are not checked for duplicates; a second preset of the same name becomes a
    // separate entry.
    preset.Origin = 1;
    m_Presets.push_back(std::move(preset));
    m_Modified = true;
}

QString TCVPerspectiveGridPresetManager::GetPresetName(int32_t index) const
{
    if (index <= 0 || index > PresetCount())
        return BuiltInName();
    return m_Presets[size_t(index - 1)].Name;
}

void TCVPerspectiveGridPresetManager::DeletePreset(int32_t index)
{
    if (index < 1 || index > PresetCount())
        return;
    // Entries behind the removed one move up by one, so list indices held by a caller must be
    // refreshed. The current values stay, even if they came from this preset.
    m_Presets.erase(m_Presets.begin() + (index - 1));
    m_Modified = true;
}
