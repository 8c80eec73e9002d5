/*
 * Implements the document that the readers fill aside from the open window, and defines the global
 * hooks that connect loading and saving to the shell and the plug-in host.
 */
#include "files/CVDDocument.h"

#include "engine/FGE_Document.h"
#include "engine/FGE_Impasto.h"

std::function<TCVDDocumentAccess*()> ActiveCVDDocumentHook;
TCVDPluginDataTable CVDPluginDataTable;
TCVDProgressHooks CVDProgress;

TCVDDocument::TCVDDocument(int32_t Width, int32_t Height, int32_t Resolution)
    : FDocument(std::make_unique<TFGEDocument>(Width, Height, Resolution)),
      FImpasto(std::make_unique<TFGEImpasto>())
{
    // The context borrows both objects; the unique pointers keep the ownership.
    FContext.Document = FDocument.get();
    FContext.Impasto = FImpasto.get();
}

TCVDDocument::~TCVDDocument()
{
    // The saved selections and layers go before the lighting they may use.
    FSelections.Clear();
    FContext.Document = nullptr;
    FContext.Impasto = nullptr;
}

uint8_t TCVDDocument::GetGuideKind(int32_t Index)
{
    return Index >= 0 && Index < GetGuideCount() ? FGuides[static_cast<size_t>(Index)].Kind : 0;
}

int32_t TCVDDocument::GetGuidePosition(int32_t Index)
{
    return Index >= 0 && Index < GetGuideCount() ? FGuides[static_cast<size_t>(Index)].Position : 0;
}

void TCVDDocument::AddGuide(int32_t Position, uint8_t Kind)
{
    FGuides.push_back({Kind, Position});
    // A reader that restores hidden guides must therefore set the visibility after adding the last
    // one.
    FGuidesVisible = true;
}
