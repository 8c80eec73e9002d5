#pragma once

// A paint-core category and method whose capability masks a test sets, and a
// tool host whose playback and busy states a test sets.

#include "paintcore/PaintCore.h"
#include "tools/ToolHost.h"

#include <QString>

#include <cstdint>

// A category or method whose capability mask the test sets.
struct TMaskCategory : public TCVPaintCoreGenericCategory
{
    TMaskCategory(TCVPaintCoreLink* core, const QString& key, uint32_t mask)
        : TCVPaintCoreGenericCategory(core), MaskKey(key), Mask(mask)
    {
        Register();
    }
    void RegisterCaption() override
    {
        Caption = MaskKey;
        Key = MaskKey;
    }
    uint32_t GetCapabilities() override { return Mask; }
    QString MaskKey;
    uint32_t Mask;
};

struct TMaskMethod : public TCVPaintCoreGenericMethod
{
    TMaskMethod(TCVPaintCoreLink* core, const QString& key, uint32_t mask)
        : TCVPaintCoreGenericMethod(core), MaskKey(key), Mask(mask)
    {
        Register();
    }
    void RegisterCaption() override
    {
        Caption = MaskKey;
        Key = MaskKey;
    }
    void RegisterSubmethods() override
    {
        Submethods.clear();
        for (int i = 0; i < 4; ++i)
            AddSubmethod(MaskKey + QString::number(i), MaskKey + QString::number(i), uint8_t(i));
    }
    uint32_t GetCapabilities(uint32_t) override { return Mask; }
    QString MaskKey;
    uint32_t Mask;
};

struct TFakeToolHost : public TCVToolHost
{
    TCVDocumentWindow* ActiveDocumentForm() override { return nullptr; }
    bool IsReadyForUserAction() override { return true; }
    bool PlaybackActive() override { return Playback; }
    bool ToolBusy() override { return Busy; }
    void SetToolBusy(bool value) override { Busy = value; }
    bool ToolDragging() override { return false; }
    void SetToolDragging(bool) override {}
    TFGEMemoryManager* MemoryManager() override { return nullptr; }
    bool Playback = false;
    bool Busy = false;
};

