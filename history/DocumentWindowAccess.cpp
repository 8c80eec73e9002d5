/*
 * Finds the active document window through a replaceable hook, null while unset.
 */
#include "history/DocumentWindowAccess.h"

std::function<TCVDocumentWindowAccess*()> ActiveDocumentFormHook;

TCVDocumentWindowAccess* GetActiveDocumentAccess()
{
    return ActiveDocumentFormHook ? ActiveDocumentFormHook() : nullptr;
}
