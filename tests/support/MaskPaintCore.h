#pragma once

// Paint-core categories and methods whose capability masks a test sets, for
// the tests of the controls greyed by those masks.

#include "paintcore/PaintCore_GenericCategory.h"
#include "paintcore/PaintCore_GenericMethod.h"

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
