/*
 * Gives preset tests a folder tree of their own and the means to fill it with files made byte by
 * byte. A test builds its data with the byte helpers, writes it below Factory or User and lets a
 * library load it from there. The fixture replaces the global environment and services in SetUp
 * and puts the old ones back in TearDown, so a derived fixture that overrides these must call
 * them. What the libraries report meanwhile is gathered in lists that the test can check.
 */
#pragma once

// Library folders in a temporary folder, and library files built byte by byte.

#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "presets/GenericPresetLib.h"
#include "presets/PresetServices.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

// One paper for a hand-made PA2 file.
struct TTestPaper
{
    QString Name;
    int32_t Width;
    int32_t Height;
    std::vector<uint8_t> Pixels;  // empty: value (x + 3y) & 255
};

inline QByteArray Int32Bytes(int32_t v)
{
    char b[4];
    qToLittleEndian<int32_t>(v, b);
    return QByteArray(b, 4);
}

// Pixels are taken row by row, and a list that isn't empty must hold Width * Height values, as the
// index isn't checked. Without pixels, the paper is a ramp: (2, 1) gives 2 + 3 = 5.
inline QByteArray PaperFileBytes(const std::vector<TTestPaper>& papers, const char* tag = "PA2", uint8_t version = 30)
{
    QByteArray data = MakePresetFileHeader(tag, version, static_cast<int32_t>(papers.size()));
    for (const TTestPaper& p : papers) {
        data += Int32Bytes(p.Height) + Int32Bytes(p.Width) + MakePresetNameField(p.Name);
        for (int32_t y = 0; y < p.Height; ++y)
            for (int32_t x = 0; x < p.Width; ++x)
                data.append(static_cast<char>(p.Pixels.empty() ? (x + 3 * y) & 255
                                                               : p.Pixels[static_cast<size_t>(y) * p.Width + x]));
    }
    return data;
}

// Replaces an existing file and creates missing folders. The file is closed on return, so a
// library can read it at once. It returns void because the ASSERT macros need that; a failure ends
// this function but not the calling test.
inline void WriteBytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// A file that can't be opened gives an empty array, the same as an empty file.
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Program and profile folders below a temporary folder; the reports of the
// libraries are collected instead of shown.
class PresetFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the assignments below, or TearDown would restore the test's own values.
        m_SavedEnvironment = AppEnvironment;
        m_SavedServices = PresetServices;
        AppEnvironment.ProgramFolder = m_Dir.path() + "/program";
        AppEnvironment.ProfileBaseFolder = m_Dir.path() + "/profile/";
        // Drops all services, so those not set below stay unset until a test supplies them.
        PresetServices = {};
        // The lambdas hold this. TearDown removes them from the global before the fixture and its
        // lists are destroyed.
        PresetServices.ShowUnknownError = [this](bool terminate, int32_t code) {
            UnknownErrors.push_back(code);
            // Once set, the flag stays set, even if later reports don't ask for an end.
            EndedTheProgram = EndedTheProgram || terminate;
        };
        PresetServices.ShowUnknownFileError = [this](bool terminate, int32_t code, const QString& name) {
            UnknownErrors.push_back(code);
            UnknownErrorFiles.push_back(name);
            EndedTheProgram = EndedTheProgram || terminate;
        };
        PresetServices.ShowFileError = [this](int32_t code, const QString& name, const QString&) {
            FileErrors.push_back(code);
            FileErrorNames.push_back(name);
        };
        PresetServices.ShowWarning = [this](const QString& text) { Warnings.push_back(text); };
        PresetServices.ShowUnknownErrorText = [this](const QString& text, bool) { Warnings.push_back(text); };
    }
    void TearDown() override
    {
        AppEnvironment = m_SavedEnvironment;
        PresetServices = m_SavedServices;
    }

    // These two paths repeat the layout in which the libraries look for their files, so they must
    // change along with it.
    QString Factory(const QString& kindFolder) const { return m_Dir.path() + "/program/Standard/" + kindFolder; }
    QString User(const QString& kindFolder) const
    {
        return m_Dir.path() + "/profile/Corvenna Studio/2.0/" + kindFolder;
    }

    std::vector<int32_t> UnknownErrors;
    QStringList UnknownErrorFiles;  // the files named by the reports that name one
    bool EndedTheProgram = false;   // a report asked to end the program
    std::vector<int32_t> FileErrors;
    QStringList FileErrorNames;
    QStringList Warnings;
    // Deletes the folder with all that was written to it when the fixture is destroyed.
    QTemporaryDir m_Dir;

private:
    TAppEnvironment m_SavedEnvironment;
    TCVPresetServices m_SavedServices;
};
