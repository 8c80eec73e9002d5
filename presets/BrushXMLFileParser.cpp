/*
 * Translates between the numbers in a brush record and the names in a brush file, comparing in
 * upper case so that letter case in a file does not matter. Category, method and submethod numbers
 * are positions in the lists of TCVBrushKeys, filled from the running paint core or a built-in
 * table. A name read for one of them is upper-cased, passed through a map of older names and then
 * searched for; a miss gives the caller's default. The submethod lists run parallel to the
 * methods, so a submethod is resolved only together with its method. Captured brushes go by
 * library id instead.
 */
#include "presets/BrushXMLFileParser.h"

#include "foundation/CVUtilsLib.h"
#include "paintcore/PaintCore.h"
#include "presets/CapturedLib.h"
#include "presets/GenericPresetLib.h"

#include <utility>

namespace {

const QString GeneralSection = QStringLiteral("general-parameters");

// upperKey must already be in upper case; only the list side is converted here, so a mixed-case
// argument finds nothing. Among equal keys the first position wins, and -1 means not found.
int32_t IndexIn(const QStringList& keys, const QString& upperKey)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (UpperCaseUnits(keys.at(i)) == upperKey)
            return static_cast<int32_t>(i);
    return -1;
}

// Compares whole strings, not parts: DARKEN is replaced while DARKEN OTHER stays. With chain the
// scan goes on with the replaced text, so a later pair can act on an earlier result; without it
// the first hit ends the scan.
QString Replace(const QString& value, std::initializer_list<std::pair<const char*, const char*>> map, bool chain)
{
    QString result = value;
    for (const auto& [from, to] : map) {
        if (result == QLatin1String(from)) {
            result = QLatin1String(to);
            if (!chain)
                break;
        }
    }
    return result;
}

} // namespace

// ---- TCVBrushKeys

TCVBrushKeys TCVBrushKeys::FromPaintCore()
{
    TCVBrushKeys keys;
    if (PaintCore == nullptr) {
        const TCVBrushKeys all = Complete();
        keys.Categories = all.Categories;
        keys.Methods = all.Methods;
        // One empty list per method keeps the two lists equally long. Submethods cannot be
        // resolved with these keys: reading gives the default and writing leaves the key out.
        keys.Submethods.resize(static_cast<size_t>(keys.Methods.size()));
        return keys;
    }
    for (const TCVPaintCoreGenericCategory* category : PaintCore->Categories)
        keys.Categories.append(category->Key);
    // Each method adds exactly one submethod list, even an empty one, because a list belongs to
    // its method by position alone.
    for (const TCVPaintCoreGenericMethod* method : PaintCore->Methods) {
        keys.Methods.append(method->Key);
        QStringList submethods;
        for (const TCVPaintCoreSubMethod& submethod : method->Submethods)
            submethods.append(submethod.Key);
        keys.Submethods.push_back(submethods);
    }
    return keys;
}

// The keys every brush file may name, in the order the paint core registers
// them (a test holds the two together). Kept as a table so that files can be
// read and written without a paint core: making one registers commands and
// resets the view refresh, which would disturb the program's own.
TCVBrushKeys TCVBrushKeys::Complete()
{
    TCVBrushKeys keys;
    // The position is the number a record stores. Reordering, or inserting anywhere but at the
    // end, would change the meaning of records already kept as numbers, such as those in the brush
    // settings cache.
    keys.Categories = {QStringLiteral("Circular"), QStringLiteral("Imagestamp"),     QStringLiteral("Captured"),
                       QStringLiteral("Airbrush"), QStringLiteral("Pixel Airbrush"), QStringLiteral("Pixel"),
                       QStringLiteral("Hairy Brush")};
    keys.Methods = {QStringLiteral("Cover"),  QStringLiteral("Mild-Cover"), QStringLiteral("Buildup"),
                    QStringLiteral("Eraser"), QStringLiteral("Smear"),      QStringLiteral("Clone"),
                    QStringLiteral("Other")};
    // Builds the names that five of the methods share, in a fixed order with the optional ones
    // last. Cover has both flags and gets six names, with Grainy Edge Flat Cover at 4 and Grainy
    // Hard Cover at 5; Smear has neither and ends with Grainy Soft Smear at 3.
    auto family = [](const char* suffix, bool edge, bool hard) {
        const QString s = QString::fromLatin1(suffix);
        QStringList list = {QStringLiteral("Flat ") + s, QStringLiteral("Soft ") + s, QStringLiteral("Grainy Flat ") + s,
                            QStringLiteral("Grainy Soft ") + s};
        if (edge)
            list.append(QStringLiteral("Grainy Edge Flat ") + s);
        if (hard)
            list.append(QStringLiteral("Grainy Hard ") + s);
        return list;
    };
    // Seven lists in the order of Methods above; a list out of place would give one method the
    // submethods of another.
    keys.Submethods = {
        family("Cover", true, true),
        family("Mild-Cover", true, true),
        family("Buildup", true, true),
        {QStringLiteral("Paper Soft Eraser"), QStringLiteral("Remove Soft Eraser"),
         QStringLiteral("Background Soft Eraser"), QStringLiteral("Grainy Soft Eraser")},
        family("Smear", false, false),
        family("Clone", false, false),
        {QStringLiteral("Darken Other"), QStringLiteral("Lighten Other"), QStringLiteral("Sharpen Other"),
         QStringLiteral("Blur Other"), QStringLiteral("Add Grain Other"), QStringLiteral("Difference Other"),
         QStringLiteral("Reduce Saturation Other"), QStringLiteral("Add Contrast Other")},
    };
    return keys;
}

int32_t TCVBrushKeys::IndexOfCategory(const QString& upperKey) const
{
    return IndexIn(Categories, upperKey);
}

int32_t TCVBrushKeys::IndexOfMethod(const QString& upperKey) const
{
    return IndexIn(Methods, upperKey);
}

int32_t TCVBrushKeys::IndexOfSubmethod(int32_t method, const QString& upperKey) const
{
    // A method number outside the lists is answered as not found, so callers may pass one without
    // checking it first.
    if (method < 0 || static_cast<size_t>(method) >= Submethods.size())
        return -1;
    return IndexIn(Submethods[static_cast<size_t>(method)], upperKey);
}

// ---- TCVBrushKeyRegistry

int32_t TCVBrushKeyRegistry::CategoryCount() const
{
    return static_cast<int32_t>(m_Keys.Categories.size());
}

int32_t TCVBrushKeyRegistry::MethodCount() const
{
    return static_cast<int32_t>(m_Keys.Methods.size());
}

int32_t TCVBrushKeyRegistry::SubmethodCount(int32_t method) const
{
    // An unknown method counts as having no submethods, so a loop up to this count simply does
    // nothing.
    if (method < 0 || static_cast<size_t>(method) >= m_Keys.Submethods.size())
        return 0;
    return static_cast<int32_t>(m_Keys.Submethods[static_cast<size_t>(method)].size());
}

// Takes the key in any letter case and upper-cases it here, because the lookup in TCVBrushKeys
// expects that. The length is passed along since a string_view need not end in a zero.
int32_t TCVBrushKeyRegistry::CategoryIndexOfKey(std::string_view key) const
{
    return m_Keys.IndexOfCategory(UpperCaseUnits(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

int32_t TCVBrushKeyRegistry::MethodIndexOfKey(std::string_view key) const
{
    return m_Keys.IndexOfMethod(UpperCaseUnits(QString::fromUtf8(key.data(), qsizetype(key.size()))));
}

// ---- TBrushFileParser

TBrushFileParser::TBrushFileParser(const QString& fileName, bool load) : TGenericXMLParserUTF8(fileName, TDeferInit {})
{
    // A virtual call made while the base constructor runs would not reach the overrides of this
    // class. Initialize therefore runs from this body, when the base part is complete and
    // InitDefinition can take effect.
    Initialize(load);
}

void TBrushFileParser::InitDefinition()
{
    SetCommentLine(QByteArrayLiteral("<!-- Corvenna 2.0 Brush Definition -->"));
    SetRootName(QByteArrayLiteral("Corvenna-Brush-Definition"));
}

int32_t TBrushFileParser::ReadRangedInteger(const QString& section, const QString& key, int32_t defaultValue,
                                            int32_t low, int32_t high) const
{
    // Pulls a number outside the range to the nearer limit instead of refusing it: brush-size 900
    // with limits 1 and 500 becomes 500.
    return ClampInt(ReadInteger(section, key, defaultValue), low, high);
}

int32_t TBrushFileParser::ReadName(const QString& section, const QString& key, const QStringList& table,
                                   int32_t defaultValue) const
{
    // A missing key is read as empty text, which no named entry matches, so missing and unknown
    // names both end in the default.
    const QString value = UpperCaseUnits(ReadString(section, key, QString()));
    const int32_t index = IndexIn(table, value);
    return index >= 0 ? index : defaultValue;
}

void TBrushFileParser::WriteName(const QString& section, const QString& key, const QStringList& table, int32_t value,
                                 int32_t fallback)
{
    if (table.isEmpty())
        return;
    // A number outside the table is written as the fallback entry. The fallback itself is not
    // checked and must be a valid position; the callers below pass 0, which exists because an
    // empty table has already returned.
    const qsizetype index = value >= 0 && value < table.size() ? value : fallback;
    WriteString(section, key, table.at(index));
}

int32_t TBrushFileParser::ReadController(const QString& section, const QString& key, int32_t defaultValue) const
{
    // A second spelling for csSequential, tested before the table is searched.
    if (UpperCaseUnits(ReadString(section, key, QString())) == u"SEQUENCE")
        return csSequential;
    return ReadTableName(section, key, ControllerSourceNames, defaultValue);
}

int32_t TBrushFileParser::ReadVariationType(const QString& section, const QString& key, int32_t defaultValue) const
{
    // HSV is taken as position 0 before the table is searched.
    if (UpperCaseUnits(ReadString(section, key, QString())) == u"HSV")
        return 0;
    return ReadTableName(section, key, ColorVariationNames, defaultValue);
}

QString TBrushFileParser::MapLegacyCategory(const QString& upperName)
{
    // Hose in a file arrives as HOSE, becomes IMAGESTAMP and is found at 1 in the built-in
    // category list.
    return Replace(upperName, {{"HOSE", "IMAGESTAMP"}}, false);
}

QString TBrushFileParser::MapLegacyMethod(const QString& upperName)
{
    // The replacements have to be upper case as well, since they go straight into IndexOfMethod:
    // Cloning arrives as CLONING, becomes CLONE and is found at 5 in the built-in list.
    return Replace(upperName, {{"SMUDGE", "SMEAR"}, {"CLONING", "CLONE"}, {"ETC", "OTHER"}}, false);
}

// The sources must match a file's spelling to the blank, which is why two of them carry a double
// one. No replacement here is the source of a later pair, so a name is rewritten at most once; a
// new pair that changes this makes the order count. SOFT PAINT REMOVER and SOFT PAINT THICKENER
// share one target, so saving does not bring the older name back.
QString TBrushFileParser::MapLegacySubmethod(const QString& upperName)
{
    // Tried one after the other on the same value, in this order.
    return Replace(upperName,
                   {
                       {"GRAINY EDGE BUILDUP", "GRAINY EDGE FLAT BUILDUP"},
                       {"GRAINY  EDGE FLAT COVER", "GRAINY EDGE FLAT COVER"},
                       {"GRAINY  EDGE FLAT MILD-COVER", "GRAINY EDGE FLAT MILD-COVER"},
                       {"SOFT PAINT REMOVER", "PAPER SOFT ERASER"},
                       // Older files named the soft eraser that removes paint this way.
                       {"SOFT PAPER REMOVER", "REMOVE SOFT ERASER"},
                       {"SOFT ALPHA COLORIZE", "BACKGROUND SOFT ERASER"},
                       {"SOFT GRAIN COLORIZE", "GRAINY SOFT ERASER"},
                       {"SOFT PAINT THICKENER", "PAPER SOFT ERASER"},
                       {"FLAT SMUDGE", "FLAT SMEAR"},
                       {"SOFT SMUDGE", "SOFT SMEAR"},
                       {"GRAINY FLAT SMUDGE", "GRAINY FLAT SMEAR"},
                       {"GRAINY SOFT SMUDGE", "GRAINY SOFT SMEAR"},
                       {"FLAT CLONING", "FLAT CLONE"},
                       {"SOFT CLONING", "SOFT CLONE"},
                       {"GRAINY FLAT CLONING", "GRAINY FLAT CLONE"},
                       {"GRAINY SOFT CLONING", "GRAINY SOFT CLONE"},
                       {"DARKEN", "DARKEN OTHER"},
                       {"LIGHTEN", "LIGHTEN OTHER"},
                       {"SHARPEN", "SHARPEN OTHER"},
                       {"SOFTEN", "BLUR OTHER"},
                       {"ADD GRAINY BRUSH", "ADD GRAIN OTHER"},
                       {"REDUCE SATURATION", "REDUCE SATURATION OTHER"},
                       {"DIFFERENCE", "DIFFERENCE OTHER"},
                       {"ADD CONTRAST", "ADD CONTRAST OTHER"},
                   },
                   true);
}

int32_t TBrushFileParser::ReadCategory(const TCVBrushKeys& keys, int32_t defaultValue) const
{
    const QString value = MapLegacyCategory(UpperCaseUnits(ReadString(GeneralSection, QStringLiteral("general-brushtype"), QString())));
    const int32_t index = keys.IndexOfCategory(value);
    return index >= 0 ? index : defaultValue;
}

int32_t TBrushFileParser::ReadMethod(const TCVBrushKeys& keys, int32_t defaultValue) const
{
    const QString value = MapLegacyMethod(UpperCaseUnits(ReadString(GeneralSection, QStringLiteral("general-method"), QString())));
    const int32_t index = keys.IndexOfMethod(value);
    return index >= 0 ? index : defaultValue;
}

int32_t TBrushFileParser::ReadSubmethod(const TCVBrushKeys& keys, int32_t method, int32_t defaultValue) const
{
    const QString value =
        MapLegacySubmethod(UpperCaseUnits(ReadString(GeneralSection, QStringLiteral("general-submethod"), QString())));
    // Only the given method's list is searched, so a name that belongs to another method gives the
    // default: Soft Smear is not found under Cover.
    const int32_t index = keys.IndexOfSubmethod(method, value);
    return index >= 0 ? index : defaultValue;
}

void TBrushFileParser::WriteCategory(const TCVBrushKeys& keys, int32_t category)
{
    // A category number outside the list is written as the first category, so the file still holds
    // a name the reader can find.
    WriteName(GeneralSection, QStringLiteral("general-brushtype"), keys.Categories, category, 0);
}

void TBrushFileParser::WriteMethod(const TCVBrushKeys& keys, int32_t method)
{
    WriteName(GeneralSection, QStringLiteral("general-method"), keys.Methods, method, 0);
}

void TBrushFileParser::WriteSubmethod(const TCVBrushKeys& keys, int32_t method, int32_t submethod)
{
    // Without a list for the method no name can be chosen, so the key is left out and a later read
    // gives the default.
    if (method < 0 || static_cast<size_t>(method) >= keys.Submethods.size())
        return;
    WriteName(GeneralSection, QStringLiteral("general-submethod"), keys.Submethods[static_cast<size_t>(method)],
              submethod, 0);
}

int32_t TBrushFileParser::ReadCaptured(int32_t defaultValue) const
{
    if (CapturedLibrary == nullptr)
        return defaultValue;
    const QString name = ReadString(GeneralSection, QStringLiteral("general-captured"), QString());
    if (name.isEmpty())
        return defaultValue;
    // The record keeps the item's id, not its position, so the index found by name is only a step
    // on the way to the id. The stored name is turned into its display form before the search.
    const int32_t index = CapturedLibrary->IndexOfName(TCVGenericPresetLibrary::GetDisplayName(name));
    return index >= 0 ? static_cast<int32_t>(CapturedLibrary->GetItemId(index)) : defaultValue;
}

void TBrushFileParser::WriteCaptured(int32_t id)
{
    if (CapturedLibrary == nullptr)
        return;
    // The record holds the id as a signed number and the library takes it unsigned. The cast here
    // undoes the one in ReadCaptured, so an id above 2147483647 survives the round trip.
    const int32_t index = CapturedLibrary->IndexOfId(static_cast<uint32_t>(id));
    // An id the library does not know leaves the key out, and ReadCaptured then answers with its
    // default.
    if (index < 0)
        return;
    if (const TCVPresetItem* item = CapturedLibrary->GetItem(index))
        WriteString(GeneralSection, QStringLiteral("general-captured"), item->Name);
}
