#pragma once

// A profile with a captured-tip library and a brush library of their own,
// for the brush import tests; the import's messages are collected.

#include "PresetTestSupport.h"

#include "presets/BrushImportExport.h"
#include "presets/BrushLib.h"
#include "presets/BrushXMLFileLib.h"
#include "presets/CapturedLib.h"

class BrushImportFixture : public PresetFolders
{
protected:
    void SetUp() override
    {
        PresetFolders::SetUp();
        m_SavedImport = BrushImportServices;
        BrushImportServices = {};
        BrushImportServices.ShowError = [this](const QString& text) { Errors.append(text); };
        CapturedLibrary = &Tips;
        BrushLibrary = &Brushes;
    }
    void TearDown() override
    {
        CapturedLibrary = nullptr;
        BrushLibrary = nullptr;
        BrushImportServices = m_SavedImport;
        PresetFolders::TearDown();
    }

    QString Root() const { return User("Brushes"); }

    // A variant file below the user brush folder.
    TCVBrushSettings ReadVariant(const QString& relative, QString* name = nullptr) const
    {
        TCVBrushSettings s;
        InitBrushSettings(s);
        QString n;
        EXPECT_TRUE(ReadBrushVariantXml(Root() + "/" + relative, n, s)) << relative.toStdString();
        if (name != nullptr)
            *name = n;
        return s;
    }

    TCVCapturedLibrary Tips;
    TCVBrushLibrary Brushes;
    QStringList Errors;

private:
    TCVBrushImportServices m_SavedImport;
};
