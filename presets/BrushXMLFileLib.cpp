/*
 * Carries a brush settings record to and from an XML variant file through one table, whose rows
 * tie a section and key to a value form, a range and the accessors of one field. Reading walks the
 * rows from top to bottom and stores each value in the caller's record at once, so the method is
 * in place when the submethod is looked up. Writing walks the same rows, so a field added as a row
 * is covered both ways. Renaming skips the table and changes only the name item. Exceptions stop
 * in the three entry functions, which turn them into false.
 */
#include "presets/BrushXMLFileLib.h"

#include "foundation/FileHelpers.h"

#include <QFileInfo>

#include <exception>

namespace {

// The form picks the parser call for a row in ReadValue and WriteValue, so a new form needs a case
// in both switches. The last four forms have their section and key fixed inside the parser;
// changing Section or Key in such a row does not change what is read or written.
enum class TForm : uint8_t {
    Integer,
    Boolean,
    Controller,
    Look,
    DrawTo,
    ImpastoMethod,
    CloneMode,
    VariationType,
    Profile,
    Category,
    Method,
    Submethod,
    Captured,
};

struct TKeyRow
{
    // Section and Key identify a row only together: impasto-invert stands once under the impasto
    // section and once under the input section, for two different fields.
    const char* Section;
    const char* Key;
    TForm Form;
    // The limits count for Integer rows alone; the other forms carry 0, 0. They are applied on
    // reading, while WriteValue passes the number on as it stands.
    int32_t Low;
    int32_t High;
    int32_t (*Get)(const TCVBrushSettings&);
    void (*Set)(TCVBrushSettings&, int32_t);
    // Read with the record's own value as fallback instead of the default.
    bool KeepsOwnValue = false;
};

// Expands to the Get and Set columns of a row as two lambdas. They capture nothing, which is what
// lets them convert to the plain function pointers of TKeyRow. Set casts to the field's own type
// without a check, so a row's range has to fit that type.
#define FIELD(f)                                                    \
    [](const TCVBrushSettings& s) { return static_cast<int32_t>(s.f); }, \
        [](TCVBrushSettings& s, int32_t v) { s.f = static_cast<decltype(s.f)>(v); }

const char* const Brush = "brush-parameters";
const char* const Input = "input-options";
const char* const AngleS = "angle-parameters";
const char* const SpacingS = "spacing-parameters";
const char* const JitterS = "jitter-parameters";
const char* const AirbrushS = "airbrush-parameters";
const char* const Impasto = "impasto-parameters";
const char* const Well = "well-parameters";
const char* const Cloning = "cloning-parameters";
const char* const Variability = "colorvariability-parameters";
const char* const General = "general-parameters";
const char* const Bristle = "bristle-parameters";

// Every key in the writer's order, which is also the reader's.
const TKeyRow KeyRows[] = {
    {Brush, "brush-size", TForm::Integer, 1, 500, FIELD(Size)},
    {Brush, "brush-minsize", TForm::Integer, 0, 100, FIELD(MinSize)},
    {Input, "size-controller", TForm::Controller, 0, 0, FIELD(SizeController)},
    {Input, "size-invert", TForm::Boolean, 0, 0, FIELD(SizeInvert)},
    {AngleS, "angle-angle", TForm::Integer, 0, 360, FIELD(Angle)},
    {Input, "angle-controller", TForm::Controller, 0, 0, FIELD(AngleController)},
    {Input, "angle-invert", TForm::Boolean, 0, 0, FIELD(AngleInvert)},
    {AngleS, "angle-ratio", TForm::Integer, 1, 100, FIELD(AngleRatio)},
    {Brush, "brush-look", TForm::Look, 0, 0, FIELD(Look)},
    {SpacingS, "spacing-spacing", TForm::Integer, 1, 200, FIELD(Spacing)},
    {SpacingS, "spacing-minspacing", TForm::Integer, 1, 20, FIELD(MinSpacing)},
    {SpacingS, "spacing-continuousdraw", TForm::Boolean, 0, 0, FIELD(ContinuousDraw)},
    {JitterS, "jitter-rate", TForm::Integer, 0, 50, FIELD(JitterRate)},
    {JitterS, "jitter-controller", TForm::Controller, 0, 0, FIELD(JitterController)},
    {JitterS, "jitter-invert", TForm::Boolean, 0, 0, FIELD(JitterInvert)},
    {AirbrushS, "airbrush-flow", TForm::Integer, 1, 100, FIELD(AirbrushFlow)},
    {AirbrushS, "airbrush-minflow", TForm::Integer, 0, 100, FIELD(AirbrushMinFlow)},
    {Input, "flow-controller", TForm::Controller, 0, 0, FIELD(FlowController)},
    {Input, "flow-invert", TForm::Boolean, 0, 0, FIELD(FlowInvert)},
    {Impasto, "impasto-drawto", TForm::DrawTo, 0, 0, FIELD(ImpastoDrawTo)},
    {Impasto, "impasto-method", TForm::ImpastoMethod, 0, 0, FIELD(ImpastoMethod)},
    {Impasto, "impasto-invert", TForm::Boolean, 0, 0, FIELD(ImpastoInvert)},
    {Impasto, "impasto-depth", TForm::Integer, 0, 100, FIELD(ImpastoDepth)},
    {Impasto, "impasto-smoothing", TForm::Integer, 0, 100, FIELD(ImpastoSmoothing)},
    {Input, "impasto-controller", TForm::Controller, 0, 0, FIELD(ImpastoController)},
    {Input, "impasto-invert", TForm::Boolean, 0, 0, FIELD(ImpastoControllerInvert)},
    {Well, "well-resaturation", TForm::Integer, 0, 100, FIELD(Resaturation)},
    {Well, "well-bleed", TForm::Integer, 0, 100, FIELD(Bleed)},
    {Well, "well-dryout", TForm::Integer, 1, 3000, FIELD(Dryout)},
    {Cloning, "clone-color", TForm::Boolean, 0, 0, FIELD(CloneColor)},
    {Cloning, "clone-colormode", TForm::CloneMode, 0, 0, FIELD(CloneColorMode)},
    {Variability, "colorvariability-type", TForm::VariationType, 0, 0, FIELD(ColorVariation)},
    {Variability, "colorvariability-range1", TForm::Integer, 0, 100, FIELD(ColorRange1)},
    {Variability, "colorvariability-range2", TForm::Integer, 0, 100, FIELD(ColorRange2)},
    {Variability, "colorvariability-range3", TForm::Integer, 0, 100, FIELD(ColorRange3)},
    {Input, "color-controller", TForm::Controller, 0, 0, FIELD(ColorController)},
    {Input, "color-invert", TForm::Boolean, 0, 0, FIELD(ColorInvert)},
    {Cloning, "clone-mode", TForm::CloneMode, 0, 0, FIELD(CloneMode)},
    {Brush, "brush-feature", TForm::Integer, 0, 20, FIELD(Feature)},
    {Input, "feature-controller", TForm::Controller, 0, 0, FIELD(FeatureController)},
    {Input, "feature-invert", TForm::Boolean, 0, 0, FIELD(FeatureInvert)},
    {General, "general-brushtype", TForm::Category, 0, 0, FIELD(BrushType)},
    {General, "general-method", TForm::Method, 0, 0, FIELD(Method)},
    {General, "general-submethod", TForm::Submethod, 0, 0, FIELD(Submethod)},
    {General, "general-captured", TForm::Captured, 0, 0, FIELD(Captured)},
    {General, "general-antialias", TForm::Boolean, 0, 0, FIELD(AntiAlias)},
    {Brush, "brush-quality", TForm::Profile, 0, 0, FIELD(Profile)},
    {Brush, "brush-edges", TForm::Integer, 1, 10, FIELD(Edges)},
    {Input, "imagestamp-controller", TForm::Controller, 0, 0, FIELD(ImageStampController)},
    {Input, "imagestamp-invert", TForm::Boolean, 0, 0, FIELD(ImageStampInvert)},
    {General, "general-opacity", TForm::Integer, 1, 100, FIELD(Opacity)},
    {General, "general-minopacity", TForm::Integer, 0, 100, FIELD(MinOpacity)},
    {Input, "opacity-controller", TForm::Controller, 0, 0, FIELD(OpacityController)},
    {Input, "opacity-invert", TForm::Boolean, 0, 0, FIELD(OpacityInvert)},
    {General, "general-grain", TForm::Integer, 0, 100, FIELD(Grain)},
    {Input, "grain-controller", TForm::Controller, 0, 0, FIELD(GrainController)},
    {Input, "grain-invert", TForm::Boolean, 0, 0, FIELD(GrainInvert)},
    {Bristle, "bristle-size", TForm::Integer, 2, 50, FIELD(BristleSize), true},
    {Bristle, "bristle-clumpiness", TForm::Integer, 0, 50, FIELD(BristleClumpiness), true},
    {Bristle, "bristle-profile", TForm::Profile, 0, 0, FIELD(BristleProfile), true},
};

#undef FIELD

// An older key read when the current one gave the field's default.
struct TLegacyKey
{
    // Compared with TKeyRow::Key alone, without the section, so an entry for a key that occurs in
    // two sections would apply to both rows.
    const char* Key;
    const char* OldSection;
    const char* OldKey;
};
// The old value is read with the form and range of the current row, so random-randomrate is held
// to 0 to 50 just like jitter-rate.
const TLegacyKey LegacyKeys[] = {
    {"jitter-rate", "random-parameters", "random-randomrate"},
    {"imagestamp-controller", Input, "hose-controller"},
    {"imagestamp-invert", Input, "hose-invert"},
};

QString Text(const char* latin1)
{
    return QString::fromLatin1(latin1);
}

// Section and key are parameters, not taken from the row, so that the same row can also be read
// under a legacy name. The method matters to the Submethod form alone and has to be the one
// already read from this file.
int32_t ReadValue(const TBrushFileParser& parser, const TCVBrushKeys& keys, const TKeyRow& row, const QString& section,
                  const QString& key, int32_t fallback, int32_t method)
{
    switch (row.Form) {
    case TForm::Integer:
        // The clamp follows the lookup, so the fallback is held to the range too: with limits 2
        // and 50, a bristle size of 0 in the caller's record comes back as 2 when the key is
        // absent.
        return parser.ReadRangedInteger(section, key, fallback, row.Low, row.High);
    case TForm::Boolean:
        return parser.ReadBool(section, key, fallback != 0) ? 1 : 0;
    case TForm::Controller:
        return parser.ReadController(section, key, fallback);
    case TForm::Look:
        return parser.ReadTableName(section, key, LookNames, fallback);
    case TForm::DrawTo:
        return parser.ReadTableName(section, key, ImpastoDrawToNames, fallback);
    case TForm::ImpastoMethod:
        return parser.ReadTableName(section, key, ImpastoMethodNames, fallback);
    case TForm::CloneMode:
        return parser.ReadTableName(section, key, CloneModeNames, fallback);
    case TForm::VariationType:
        return parser.ReadVariationType(section, key, fallback);
    case TForm::Profile:
        return parser.ReadTableName(section, key, ProfileNames, fallback);
    case TForm::Category:
        return parser.ReadCategory(keys, fallback);
    case TForm::Method:
        return parser.ReadMethod(keys, fallback);
    case TForm::Submethod:
        return parser.ReadSubmethod(keys, method, fallback);
    case TForm::Captured:
        return parser.ReadCaptured(fallback);
    }
    // Reached only by a form value without a case; the field then gets its fallback.
    return fallback;
}

void WriteValue(TBrushFileParser& parser, const TCVBrushKeys& keys, const TKeyRow& row, const TCVBrushSettings& settings)
{
    const QString section = Text(row.Section);
    const QString key = Text(row.Key);
    const int32_t value = row.Get(settings);
    switch (row.Form) {
    case TForm::Integer:
        parser.WriteInteger(section, key, value);
        break;
    case TForm::Boolean:
        parser.WriteBool(section, key, value != 0);
        break;
    case TForm::Controller:
        parser.WriteTableName(section, key, ControllerSourceNames, value);
        break;
    case TForm::Look:
        parser.WriteTableName(section, key, LookNames, value);
        break;
    case TForm::DrawTo:
        parser.WriteTableName(section, key, ImpastoDrawToNames, value);
        break;
    case TForm::ImpastoMethod:
        parser.WriteTableName(section, key, ImpastoMethodNames, value);
        break;
    case TForm::CloneMode:
        parser.WriteTableName(section, key, CloneModeNames, value);
        break;
    case TForm::VariationType:
        // An unknown variation type is written as "RGB".
        parser.WriteTableName(section, key, ColorVariationNames, value, 1);
        break;
    case TForm::Profile:
        parser.WriteTableName(section, key, ProfileNames, value);
        break;
    case TForm::Category:
        parser.WriteCategory(keys, value);
        break;
    case TForm::Method:
        parser.WriteMethod(keys, value);
        break;
    case TForm::Submethod:
        // A submethod number counts within its method, so the record's method selects the list of
        // names. In the built-in key table number 1 is Soft Cover under Cover but Soft Smear under
        // Smear.
        parser.WriteSubmethod(keys, settings.Method, value);
        break;
    case TForm::Captured:
        parser.WriteCaptured(value);
        break;
    }
}

} // namespace

// Works on the caller's name and record directly, not on copies. The name is set before the first
// field, so a false answer can come with a new name and only part of the new values.
bool ReadBrushVariantXml(const QString& path, QString& name, TCVBrushSettings& settings, const TCVBrushKeys* keys)
{
    try {
        TBrushFileParser parser(path, true);
        // True says that nothing failed, not that something was read; the answer alone does not
        // tell a caller which of the two happened.
        if (parser.Sections().empty())
            return true;
        const QString variantName = parser.ReadString(BrushVariantSection, BrushVariantNameKey, QString());
        if (variantName.isEmpty())
            return true;
        name = variantName;
        // The paint core's keys are collected only when the caller passes none, so handing in one
        // set for many files saves collecting it for each. ownKeys has to be a named local because
        // registry may refer to it until the loop is done.
        const TCVBrushKeys ownKeys = keys != nullptr ? TCVBrushKeys() : TCVBrushKeys::FromPaintCore();
        const TCVBrushKeys& registry = keys != nullptr ? *keys : ownKeys;
        TCVBrushSettings defaults;
        InitBrushSettings(defaults);
        for (const TKeyRow& row : KeyRows) {
            // A missing key normally sets the field to its default and not to what the record held
            // before. The three bristle rows fall back to the record's own value instead, so the
            // caller has to pass a record that is already filled in.
            const int32_t fallback = row.KeepsOwnValue ? row.Get(settings) : row.Get(defaults);
            const QString key = Text(row.Key);
            // settings.Method is fetched anew for each row. Once the general-method row has stored
            // Smear, number 4 in the built-in key table, the submethod row searches that method's
            // list and finds Soft Smear at 1. Moving the submethod row above the method row would
            // search the list of the previous method.
            int32_t value = ReadValue(parser, registry, row, Text(row.Section), key, fallback, settings.Method);
            // The test looks at the value, not at whether the key exists, so a current key that
            // holds the default also lets the older one through. When the older key is missing
            // too, the second read gives the same fallback and nothing changes.
            for (const TLegacyKey& legacy : LegacyKeys)
                if (key == QLatin1String(legacy.Key) && value == row.Get(defaults))
                    value = ReadValue(parser, registry, row, Text(legacy.OldSection), Text(legacy.OldKey), fallback,
                                      settings.Method);
            row.Set(settings, value);
            // The frame has no row of its own. Resetting it here means that a read that fails on a
            // later row still leaves it at its default.
            if (key == u"brush-edges")
                settings.ImageStampFrame = defaults.ImageStampFrame;
        }
        settings.ImageStampFrame = defaults.ImageStampFrame;
        return true;
    } catch (...) {
        return false;
    }
}

bool WriteBrushVariantXml(const QString& path, const QString& name, const TCVBrushSettings& settings,
                          const TCVBrushKeys* keys)
{
    try {
        if (!ForceFoldersChecked(QFileInfo(path).path()))
            return false;
        const TCVBrushKeys ownKeys = keys != nullptr ? TCVBrushKeys() : TCVBrushKeys::FromPaintCore();
        const TCVBrushKeys& registry = keys != nullptr ? *keys : ownKeys;
        // With false the old items are not loaded, so whatever the old file held beyond the name
        // and the table's keys is dropped, unlike in a rename.
        TBrushFileParser parser(path, false);
        parser.WriteString(BrushVariantSection, BrushVariantNameKey, name);
        // A submethod or captured brush that has no name to write leaves its key out, and a later
        // read then uses the fallback for that field.
        for (const TKeyRow& row : KeyRows)
            WriteValue(parser, registry, row, settings);
        parser.SaveToFile();
        return true;
    } catch (...) {
        return false;
    }
}

bool RenameBrushVariantXml(const QString& path, const QString& newName)
{
    try {
        // A missing path or a folder stops here, so a rename does not create a file.
        if (!QFileInfo(path).isFile())
            return false;
        // The load is what preserves the brush settings: SaveToFile writes the parser's items, and
        // without loading them the name would be the only one.
        TBrushFileParser parser(path, true);
        parser.WriteString(BrushVariantSection, BrushVariantNameKey, newName);
        parser.SaveToFile();
        return true;
    } catch (...) {
        return false;
    }
}
