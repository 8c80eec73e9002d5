#pragma once

// The settings-file parser of brush-variant files: the program's line-oriented
// UTF-8 settings format with the brush files' own comment line and root
// element, plus the typed reading and writing of brush settings: integers
// clamped to a range, names of the code tables, the brush category, method
// and submethod by their registered keys (with the names older files used),
// and the captured tip by its name.

#include "foundation/GenericXMLParserUTF8.h"
#include "paintcore/PaintCore_Settings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

// The keys the paint core registered its categories, methods and each
// method's submethods under, in registration order: a brush record holds
// positions in these lists, a brush file holds the keys.
struct TCVBrushKeys
{
    QStringList Categories;
    QStringList Methods;
    std::vector<QStringList> Submethods;  // one list per method

    // The keys of the program's paint core; without one, the category and
    // method keys in their fixed registration order and no submethods.
    static TCVBrushKeys FromPaintCore();
    // Every key in registration order, submethods included, read from the
    // paint core's registry (the program's core, or one made for it).
    static TCVBrushKeys Complete();

    // Positions of the upper-cased key among the upper-cased keys; -1 when none.
    int32_t IndexOfCategory(const QString& upperKey) const;
    int32_t IndexOfMethod(const QString& upperKey) const;
    int32_t IndexOfSubmethod(int32_t method, const QString& upperKey) const;
};

// The brush registry (for checking records from outside, such as the brush
// settings cache) over a key table.
class TCVBrushKeyRegistry : public TCVBrushRegistry
{
public:
    explicit TCVBrushKeyRegistry(const TCVBrushKeys& keys) : m_Keys(keys) {}
    int32_t CategoryCount() const override;
    int32_t MethodCount() const override;
    int32_t SubmethodCount(int32_t method) const override;
    int32_t CategoryIndexOfKey(std::string_view key) const override;
    int32_t MethodIndexOfKey(std::string_view key) const override;

private:
    const TCVBrushKeys& m_Keys;
};

class TBrushFileParser : public TGenericXMLParserUTF8
{
public:
    TBrushFileParser(const QString& fileName, bool load);

    void InitDefinition() override;

    // ReadInteger with the default, then clamped (lower bound first).
    // Raises EConvertError when the stored text is no integer.
    int32_t ReadRangedInteger(const QString& section, const QString& key, int32_t defaultValue, int32_t low,
                              int32_t high) const;

    // A value of a code table: its position, matched after upper-casing both
    // sides; the default for a missing key or an unknown name. aliases adds
    // further accepted spellings (name, position).
    template <std::size_t N>
    int32_t ReadTableName(const QString& section, const QString& key, const std::array<std::string_view, N>& table,
                          int32_t defaultValue) const
    {
        return ReadName(section, key, ListOf(table), defaultValue);
    }
    // Writes the name at the value's position; a value beyond the table writes
    // the name at fallback.
    template <std::size_t N>
    void WriteTableName(const QString& section, const QString& key, const std::array<std::string_view, N>& table,
                        int32_t value, int32_t fallback = 0)
    {
        WriteName(section, key, ListOf(table), value, fallback);
    }

    // Input controllers ("SEQUENCE" read as the sequential controller).
    int32_t ReadController(const QString& section, const QString& key, int32_t defaultValue) const;
    // Colour variation type ("HSV" read as "HSL").
    int32_t ReadVariationType(const QString& section, const QString& key, int32_t defaultValue) const;

    // Category, method and submethod by key, the legacy names applied.
    int32_t ReadCategory(const TCVBrushKeys& keys, int32_t defaultValue) const;
    int32_t ReadMethod(const TCVBrushKeys& keys, int32_t defaultValue) const;
    int32_t ReadSubmethod(const TCVBrushKeys& keys, int32_t method, int32_t defaultValue) const;
    void WriteCategory(const TCVBrushKeys& keys, int32_t category);
    void WriteMethod(const TCVBrushKeys& keys, int32_t method);
    void WriteSubmethod(const TCVBrushKeys& keys, int32_t method, int32_t submethod);

    // The captured tip: its name in the file, its id in the record. Without a
    // captured-tip library or a tip of that name, the default.
    int32_t ReadCaptured(int32_t defaultValue) const;
    // Written only when the captured-tip library holds a tip with the id.
    void WriteCaptured(int32_t id);

    // The legacy-name maps: the upper-cased value with the older names
    // replaced by the current ones.
    static QString MapLegacyCategory(const QString& upperName);
    static QString MapLegacyMethod(const QString& upperName);
    static QString MapLegacySubmethod(const QString& upperName);

private:
    template <std::size_t N>
    static QStringList ListOf(const std::array<std::string_view, N>& table)
    {
        QStringList list;
        for (std::string_view name : table)
            list.append(QString::fromLatin1(name.data(), qsizetype(name.size())));
        return list;
    }
    int32_t ReadName(const QString& section, const QString& key, const QStringList& table, int32_t defaultValue) const;
    void WriteName(const QString& section, const QString& key, const QStringList& table, int32_t value,
                   int32_t fallback);
};

// Section and key names of the brush files.
inline const QString BrushVariantSection = QStringLiteral("variant-parameters");
inline const QString BrushVariantNameKey = QStringLiteral("variant-name");
