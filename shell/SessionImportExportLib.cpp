/*
 * Saves the working state (tool settings, new-document settings, paper and active presets) to an
 * XML settings file and restores it. Saving collects everything in a TSessionParser and writes it
 * out in one last step. Loading first reads and checks the plain values, then loads the tools,
 * then applies the values, and selects the saved tool last. Both functions turn an exception into
 * a logged warning and a false result, and a failed load puts the earlier tool settings back.
 */
#include "shell/SessionImportExportLib.h"

#include "foundation/CVExceptions.h"
#include "presets/GenericPresetLib.h"
#include "presets/ImageSizePresetManager.h"
#include "presets/PaperLib.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"
#include "tools/ToolManager.h"

#include <QFileInfo>
#include <QtDebug>

#include <cmath>
#include <exception>

namespace {

const QString General = QStringLiteral("General");
// Saving and loading share these section names. Changing one keeps the two in step, but files
// already written would then read as if the section were absent and give the defaults.
const QString NewDocument = QStringLiteral("NewDocument");
const QString PaperSection = QStringLiteral("PaperLibrary");
const QString ActivePreset = QStringLiteral("ActivePreset");
// The keys of the hooked libraries (SessionPresets order).
const QString PresetKeys[SessionPresetHookCount] = {
    QStringLiteral("Gradient"), QStringLiteral("ImageStamp"), QStringLiteral("CustomShape")};

// What the file says, read in full before anything is applied.
struct TSessionValues
{
    // Holding the values here, apart from the managers, lets a bad file be rejected before these
    // settings change.
    TCVSessionManager::TCVNewDocumentSettings NewDocument;
    int32_t PaperScale = 100;
    int32_t PaperContrast = 0;
    int32_t PaperBrightness = 0;
    bool PaperInvert = false;
    QString Paper;
    QString Presets[SessionPresetHookCount];
};

TSessionValues ReadSessionValues(const TSessionParser& parser)
{
    TSessionValues v;
    // The member shares its name with the section constant: below, NewDocument alone means the
    // section, and doc the settings being filled.
    auto& doc = v.NewDocument;
    doc.Width = parser.ReadInteger(NewDocument, QStringLiteral("Width"), -1);
    doc.Height = parser.ReadInteger(NewDocument, QStringLiteral("Height"), -1);
    const int32_t resolution = parser.ReadInteger(NewDocument, QStringLiteral("DPI"), 72);
    // -1 is what a missing size reads as, so it passes; -2 and below are refused.
    if (doc.Width < -1 || doc.Height < -1)
        throw EConvertError(std::string("The new-document size is negative."));
    // Checked while still signed: after the cast below, -1 would be 4294967295 and look like a
    // valid resolution.
    if (resolution < 1)
        throw EConvertError(std::string("The new-document resolution is not positive."));
    doc.Resolution = uint32_t(resolution);
    doc.Unit = UnitFromKeyword(parser.ReadString(NewDocument, QStringLiteral("Format"), QString()));
    doc.BackgroundKind = BackgroundFromKeyword(parser.ReadString(NewDocument, QStringLiteral("ColorType"), QString()));
    doc.PaperColor = SettingsColorToTriple(parser.ReadColor(NewDocument, QStringLiteral("ColorValue"), 0xFFFFFF));
    v.PaperScale = parser.ReadInteger(PaperSection, QStringLiteral("Scale"), 100);
    v.PaperContrast = parser.ReadInteger(PaperSection, QStringLiteral("Contrast"), 0);
    v.PaperBrightness = parser.ReadInteger(PaperSection, QStringLiteral("Brightness"), 0);
    v.PaperInvert = parser.ReadBool(PaperSection, QStringLiteral("Invert"), false);
    v.Paper = parser.ReadString(ActivePreset, QStringLiteral("Paper"), QString());
    // PresetKeys and SessionPresets are matched by position, so both must keep the same order. A
    // missing key gives an empty name, which leaves that library's choice alone when applied.
    for (int32_t i = 0; i < SessionPresetHookCount; ++i)
        v.Presets[i] = parser.ReadString(ActivePreset, PresetKeys[i], QString());
    return v;
}

void ApplySessionValues(const TSessionValues& v)
{
    if (SessionManager != nullptr) {
        auto* settings = SessionManager->GetNewDocumentSettings();
        settings->Width = v.NewDocument.Width;
        settings->Height = v.NewDocument.Height;
        settings->Resolution = v.NewDocument.Resolution;
        settings->Unit = v.NewDocument.Unit;
        settings->BackgroundKind = v.NewDocument.BackgroundKind;
        settings->PaperColor = v.NewDocument.PaperColor;
    }
    if (PaperLibrary != nullptr && !v.Paper.isEmpty()) {
        const int32_t index = PaperLibrary->IndexOfName(v.Paper);
        // A paper that the library does not have, perhaps since deleted, leaves the active one as
        // it is.
        if (index >= 0)
            PaperLibrary->SetActiveIndex(index);
    }
    for (int32_t i = 0; i < SessionPresetHookCount; ++i)
        if (!v.Presets[i].isEmpty() && SessionPresets[i].Select)
            SessionPresets[i].Select(v.Presets[i]);
    // Set after the paper and presets are chosen, so the saved scale, contrast, brightness and
    // inversion have the last word over anything those selections change.
    if (PaperLibrary != nullptr) {
        // The file holds whole percent and the library a factor: 150 becomes 1.5.
        PaperLibrary->SetScale(float(v.PaperScale) / 100.0f);
        PaperLibrary->SetContrast(v.PaperContrast);
        PaperLibrary->SetBrightness(v.PaperBrightness);
        PaperLibrary->SetInvert(v.PaperInvert);
    }
}

// Rethrows the stored exception to find its type and text. The pointer must not be null; both
// callers pass the exception they are just handling.
QString Reason(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TSessionParser::TSessionParser(const QString& fileName, bool load) : TGenericXMLParserUTF8(fileName, TDeferInit {})
{
    // Called from this body and not by the base constructor, where a virtual call would not yet
    // reach this class's overrides.
    Initialize(load);
}

void TSessionParser::InitDefinition()
{
    SetCommentLine("<!-- Corvenna Session Settings-->");
    SetRootName("Corvenna-Session-Settings");
}

bool SaveSessionFile(const QString& path)
{
    try {
        TSessionParser parser(path, false);
        if (ToolManager != nullptr)
            ToolManager->SaveActiveTool(parser);
        if (SessionManager != nullptr) {
            const auto* settings = SessionManager->GetNewDocumentSettings();
            parser.WriteInteger(NewDocument, QStringLiteral("Width"), settings->Width);
            parser.WriteInteger(NewDocument, QStringLiteral("Height"), settings->Height);
            parser.WriteInteger(NewDocument, QStringLiteral("DPI"), int32_t(settings->Resolution));
            parser.WriteString(NewDocument, QStringLiteral("Format"), UnitToKeyword(settings->Unit));
            parser.WriteString(NewDocument, QStringLiteral("ColorType"), BackgroundToKeyword(settings->BackgroundKind));
            parser.WriteColor(NewDocument, QStringLiteral("ColorValue"), TripleToSettingsColor(settings->PaperColor));
        }
        if (PaperLibrary != nullptr) {
            // Rounded to the nearest percent: a factor of 1.126 is saved as 113, where the cast
            // alone would cut it to 112.
            parser.WriteInteger(PaperSection, QStringLiteral("Scale"), int32_t(std::nearbyint(PaperLibrary->Scale() * 100.0f)));
            parser.WriteInteger(PaperSection, QStringLiteral("Contrast"), PaperLibrary->Contrast());
            parser.WriteInteger(PaperSection, QStringLiteral("Brightness"), PaperLibrary->Brightness());
            parser.WriteBool(PaperSection, QStringLiteral("Invert"), PaperLibrary->Invert());
            if (const TCVPaperItem* paper = PaperLibrary->GetActiveItem())
                parser.WriteString(ActivePreset, QStringLiteral("Paper"), paper->Name);
        }
        // A library whose hook is not set gets no key, and loading then leaves its selection
        // unchanged.
        for (int32_t i = 0; i < SessionPresetHookCount; ++i)
            if (SessionPresets[i].Name)
                parser.WriteString(ActivePreset, PresetKeys[i], SessionPresets[i].Name());
        if (ToolManager != nullptr)
            ToolManager->SaveToolSettings(parser);
        // Reached only when every value was collected; an exception earlier skips this step and
        // returns false.
        parser.SaveToFile();
        return true;
    } catch (...) {
        qWarning().noquote() << "The session file" << path << "was not saved:" << Reason(std::current_exception());
        return false;
    }
}

bool LoadSessionFile(const QString& path)
{
    // Without a session (a fresh profile) the tools keep their own defaults,
    // and the options bar shows them.
    if (!QFileInfo::exists(path)) {
        SeamRun(ShellSeams.Palettes.SyncToolPropertiesPalette);
        return false;
    }
    // The tools' settings as they are, to give back when the file fails.
    TSessionParser before(QString(), false);
    bool toolsTouched = false;
    try {
        TSessionParser parser(path, true);
        // Comes before any tool is touched, so a value refused here leaves the program as it was.
        const TSessionValues values = ReadSessionValues(parser);
        if (ToolManager != nullptr) {
            ToolManager->SaveToolSettings(before);
            // Set after the snapshot is complete and before loading starts. A failed snapshot is
            // thus never loaded back, while a load that breaks off halfway is undone.
            toolsTouched = true;
            ToolManager->LoadToolSettings(parser);
        }
        SeamRun(ShellSeams.Palettes.SyncToolPropertiesPalette);
        ApplySessionValues(values);
        // Last, so the tool is selected with its loaded settings already in place.
        if (ToolManager != nullptr)
            ToolManager->SelectSavedTool(parser);
        return true;
    } catch (...) {
        const QString reason = Reason(std::current_exception());
        if (toolsTouched) {
            try {
                // toolsTouched is set only where ToolManager was not null, so no second test is
                // needed. A failure while restoring is swallowed so that the caller still gets the
                // warning and false, not an exception.
                ToolManager->LoadToolSettings(before);
            } catch (...) {
            }
        }
        // The options bar is refreshed again, since it may already show settings that have just
        // been taken back.
        SeamRun(ShellSeams.Palettes.SyncToolPropertiesPalette);
        qWarning().noquote() << "The session file" << path << "is damaged and was not used:" << reason;
        return false;
    }
}
