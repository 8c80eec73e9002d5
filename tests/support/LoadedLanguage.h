/*
 * Writes a language file into a temporary program folder, loads it and makes the manager the
 * global one. Only one may live at a time, because the destructor clears the global instead of
 * restoring an earlier manager.
 */
#pragma once

// A program folder with one English main language file, the program's
// language for as long as it lives.

#include "foundation/FileHelpers.h"
#include "foundation/LanguageManager.h"
#include "support/LanguageFileWriter.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

class TLoadedLanguage
{
public:
    explicit TLoadedLanguage(const std::vector<TestLangEntry>& entries)
    {
        const QString languages = JoinPath(m_Dir.path(), QStringLiteral("Languages"));
        EXPECT_TRUE(ForceFoldersChecked(languages));
        EXPECT_TRUE(WriteLanguageFile(JoinPath(languages, QStringLiteral("Corvenna_EN.lng")),
                                      MakeLanguageFile(lfkMain, 1033, entries)));
        m_Manager = std::make_unique<TCVLanguageManager>(QString(), m_Dir.path());
        EXPECT_TRUE(m_Manager->Loaded());
        LanguageManager = m_Manager.get();
    }
    // Runs before the members are destroyed, so the global never points to a deleted manager.
    ~TLoadedLanguage() { LanguageManager = nullptr; }
    TLoadedLanguage(const TLoadedLanguage&) = delete;
    TLoadedLanguage& operator=(const TLoadedLanguage&) = delete;

private:
    // Declared before the manager, so the folder outlives it.
    QTemporaryDir m_Dir;
    std::unique_ptr<TCVLanguageManager> m_Manager;
};
