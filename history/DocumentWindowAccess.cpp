#include "history/DocumentWindowAccess.h"

std::function<TCVDocumentWindowAccess*()> ActiveDocumentFormHook;

TCVDocumentWindowAccess* GetActiveDocumentForm()
{
    return ActiveDocumentFormHook ? ActiveDocumentFormHook() : nullptr;
}
