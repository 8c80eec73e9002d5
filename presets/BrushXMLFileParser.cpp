#include "presets/BrushXMLFileParser.h"

#include "foundation/CVUtilsLib.h"
#include "paintcore/PaintCore.h"
#include "presets/CapturedLib.h"
#include "presets/GenericPresetLib.h"

#include <memory>
#include <utility>

namespace {

const QString GeneralSection = QStringLiteral("general-parameters");

int32_t IndexIn(const QStringList& keys, const QString& upperKey)
{
    for (qsizetype i = 0; i < keys.size(); ++i)
        if (UpperCaseUnits(keys.at(i)) == upperKey)
            return static_cast<int32_t>(i);
    return -1;
}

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

namespace {

// The keys a paint core registered, in registration order.
TCVBrushKeys KeysOf(const TCVPaintCore& core)
{
    TCVBrushKeys keys;
    for (const TCVPaintCoreGenericCategory* category : core.Categories)
        keys.Categories.append(category->Key);
    for (const TCVPaintCoreGenericMethod* method : core.Methods) {
        keys.Methods.append(method->Key);
        QStringList submethods;
        for (const TCVPaintCoreSubMethod& submethod : method->Submethods)
            submethods.append(submethod.Key);
        keys.Submethods.push_back(submethods);
    }
    return keys;
}

} // namespace

TCVBrushKeys TCVBrushKeys::FromPaintCore()
{
    if (PaintCore != nullptr)
        return KeysOf(*PaintCore);
    TCVBrushKeys keys;
    const TCVBrushKeys all = Complete();
    keys.Categories = all.Categories;
    keys.Methods = all.Methods;
    keys.Submethods.resize(static_cast<size_t>(keys.Methods.size()));
    return keys;
}

TCVBrushKeys TCVBrushKeys::Complete()
{
    // There is one table: the paint core's registry. Without the program's
    // core, a core made for the purpose registers its categories and methods.
    static const TCVBrushKeys keys = [] {
        if (PaintCore != nullptr)
            return KeysOf(*PaintCore);
        const auto core = std::make_unique<TCVPaintCore>();
        return KeysOf(*core);
    }();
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
    if (method < 0 || static_cast<size_t>(method) >= m_Keys.Submethods.size())
        return 0;
    return static_cast<int32_t>(m_Keys.Submethods[static_cast<size_t>(method)].size());
}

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
    return ClampInt(ReadInteger(section, key, defaultValue), low, high);
}

int32_t TBrushFileParser::ReadName(const QString& section, const QString& key, const QStringList& table,
                                   int32_t defaultValue) const
{
    const QString value = UpperCaseUnits(ReadString(section, key, QString()));
    const int32_t index = IndexIn(table, value);
    return index >= 0 ? index : defaultValue;
}

void TBrushFileParser::WriteName(const QString& section, const QString& key, const QStringList& table, int32_t value,
                                 int32_t fallback)
{
    if (table.isEmpty())
        return;
    const qsizetype index = value >= 0 && value < table.size() ? value : fallback;
    WriteString(section, key, table.at(index));
}

int32_t TBrushFileParser::ReadController(const QString& section, const QString& key, int32_t defaultValue) const
{
    if (UpperCaseUnits(ReadString(section, key, QString())) == u"SEQUENCE")
        return csSequential;
    return ReadTableName(section, key, ControllerSourceNames, defaultValue);
}

int32_t TBrushFileParser::ReadVariationType(const QString& section, const QString& key, int32_t defaultValue) const
{
    if (UpperCaseUnits(ReadString(section, key, QString())) == u"HSV")
        return 0;
    return ReadTableName(section, key, ColorVariationNames, defaultValue);
}

QString TBrushFileParser::MapLegacyCategory(const QString& upperName)
{
    return Replace(upperName, {{"HOSE", "IMAGESTAMP"}}, false);
}

QString TBrushFileParser::MapLegacyMethod(const QString& upperName)
{
    return Replace(upperName, {{"SMUDGE", "SMEAR"}, {"CLONING", "CLONE"}, {"ETC", "OTHER"}}, false);
}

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
    const int32_t index = keys.IndexOfSubmethod(method, value);
    return index >= 0 ? index : defaultValue;
}

void TBrushFileParser::WriteCategory(const TCVBrushKeys& keys, int32_t category)
{
    WriteName(GeneralSection, QStringLiteral("general-brushtype"), keys.Categories, category, 0);
}

void TBrushFileParser::WriteMethod(const TCVBrushKeys& keys, int32_t method)
{
    WriteName(GeneralSection, QStringLiteral("general-method"), keys.Methods, method, 0);
}

void TBrushFileParser::WriteSubmethod(const TCVBrushKeys& keys, int32_t method, int32_t submethod)
{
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
    const int32_t index = CapturedLibrary->IndexOfName(TCVGenericPresetLibrary::GetDisplayName(name));
    return index >= 0 ? static_cast<int32_t>(CapturedLibrary->GetItemId(index)) : defaultValue;
}

void TBrushFileParser::WriteCaptured(int32_t id)
{
    if (CapturedLibrary == nullptr)
        return;
    const int32_t index = CapturedLibrary->IndexOfId(static_cast<uint32_t>(id));
    if (index < 0)
        return;
    if (const TCVPresetItem* item = CapturedLibrary->GetItem(index))
        WriteString(GeneralSection, QStringLiteral("general-captured"), item->Name);
}
