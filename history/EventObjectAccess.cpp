/*
 * Keeps a list of create functions and, between CreateAll and ReleaseAll, one object per usable
 * function. Pointers from FindByKind are only borrowed and dangle after ReleaseAll.
 */
#include "history/EventObjectAccess.h"

TCVEventObjectAccessor::~TCVEventObjectAccessor()
{
    ReleaseAll();
    FCreateFunctions.clear();
}

void TCVEventObjectAccessor::Register(TCVEventObjectCreateFunction create)
{
    FCreateFunctions.push_back(create);
}

void TCVEventObjectAccessor::CreateAll()
{
    if (HasObjects())
        return;
    // Indexes match the registration order; a null function leaves a null entry, which FindByKind
    // skips.
    FObjects.resize(FCreateFunctions.size());
    for (size_t i = 0; i < FCreateFunctions.size(); ++i)
        if (FCreateFunctions[i] != nullptr)
            FObjects[i] = FCreateFunctions[i]();
}

void TCVEventObjectAccessor::ReleaseAll()
{
    FObjects.clear();
}

TCVGenericEventObject* TCVEventObjectAccessor::FindByKind(int32_t kind) const
{
    for (const auto& object : FObjects)
        if (object != nullptr && object->Kind() == kind)
            return object.get();
    return nullptr;
}
