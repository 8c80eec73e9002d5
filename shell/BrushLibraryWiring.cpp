/*
 * Gives the shell its access to the brush library: loading at start-up, building the start
 * brushes, saving the settings cache, and the variant list of the brush tool's menu. Each callback
 * reads the global library pointer when it is called and copes with null, so installation does not
 * depend on the library existing yet. The two preview lists are shared objects that the load step
 * hands to the library by address.
 */
#include "shell/BrushLibraryWiring.h"

#include "presets/BrushLib.h"
#include "presets/GenericPresetLib.h"
#include "shell/SessionManager.h"
#include "shell/ShellSeams.h"

TCVPresetImageList& BrushTypePreviewList()
{
    // The list is built on the first call and then lives until the program ends, so the pointer
    // given to the library stays valid.
    static TCVPresetImageList list {QSize(24, 24), {}};
    return list;
}

TCVPresetImageList& BrushVariantPreviewList()
{
    static TCVPresetImageList list {QSize(32, 32), {}};
    return list;
}

void InstallBrushLibraryWiring()
{
    TShellPresetSeams& presets = ShellSeams.Presets;
    // The start-up step: every failure reported while the start-up phase is
    // set ends the program; an exception ends it through the step's error 23.
    presets.LoadBrushes = [] {
        if (BrushLibrary == nullptr)
            return;
        // The session state is asked for at each call, so the answer changes once start-up is
        // over; without a session manager it is false.
        BrushLibrary->IsApplicationStarting = [] {
            return SessionManager != nullptr && SessionManager->ApplicationState() == asStarting;
        };
        // The phase must be set before the folder check and the reload for their failures to count
        // as start-up failures, and it is cleared only after both.
        BrushLibrary->SetStartupPhase(true);
        BrushLibrary->SetImageLists(&BrushTypePreviewList(), &BrushVariantPreviewList());
        BrushLibrary->CheckBrushFolder();
        BrushLibrary->Reload(true);
        BrushLibrary->SetStartupPhase(false);
    };
    presets.BuildStartBrushes = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->BuildStartBrushes();
    };
    presets.SaveBrushSettingsCache = [] {
        if (BrushLibrary != nullptr)
            BrushLibrary->SaveSettingsCache();
    };

    // The brush tool's pop-up menu lists the variants of the current category
    // and makes the chosen one active.
    TShellMenuStateSeams& menus = ShellSeams.MenuState;
    menus.BrushVariantNames = [] {
        QStringList names;
        if (BrushLibrary == nullptr || BrushLibrary->CategoryIndex() < 0)
            return names;
        const int32_t category = BrushLibrary->CategoryIndex();
        // No variant is skipped, so the name at position i belongs to variant i. With a negative
        // category the list is empty.
        for (int32_t i = 0; i < BrushLibrary->GetVariantCount(); ++i)
            names << TCVBrushLibrary::GetVariantDisplayName(BrushLibrary->GetVariantName(category, i));
        return names;
    };
    // Without a library the result is -1, which matches no position in the name list.
    menus.ActiveBrushVariant = [] { return BrushLibrary != nullptr ? BrushLibrary->GetActiveVariantIndex() : -1; };
    menus.SelectBrushVariant = [](int32_t index) {
        // With no categories there is nothing to select from, so the request is dropped.
        if (BrushLibrary != nullptr && BrushLibrary->GetCategoryCount() > 0)
            BrushLibrary->SelectVariant(index);
    };
}
