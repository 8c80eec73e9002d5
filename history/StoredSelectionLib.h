#pragma once
// The life of a document window's saved selections: default names, adding,
// saving the selection, deleting, loading one into the selection with a
// combine mode, storing a selection into another window's saved selection,
// duplicating one into another window, and turning one into a new document.
//
// These routines sit beside the saved-selection holder they change; the
// operations on the selection itself (operations/SelectionLib.h) sit below
// them. None opens an undo step or records an event: the caller does
// (UndoRecording.h). Every routine does nothing, or gives the empty value,
// for a null window, a window without view or holder, or a saved selection
// that does not exist. Main thread only.

#include "history/DocumentWindowAccess.h"

#include <QString>

#include <cstdint>
#include <functional>

struct TCVSelectionHolderItem;

// Opens a new document window named Name of the size and resolution, with
// the paper colour and the first history entry of that caption, and no
// layer; returns it or null. Empty until the shell wires its
// CreateDocumentWindow: NewDocumentFromStoredSelection then opens nothing.
extern std::function<TCVDocumentWindowAccess*(const QString& name, int32_t width, int32_t height,
                                              int32_t resolution, const TCVPaperColor& paper,
                                              const QString& historyCaption)>
    CreateSelectionDocumentHook;

// "Auswahl", a blank and the window's saved-selection counter + 1; for a
// null window "Auswahl" alone.
QString GetDefaultSelectionName(TCVDocumentWindowAccess* Form);

// An all-0 saved selection of the document's size (or of Width x Height at
// the origin), named Name or the default name, made active; counter + 1.
void AddEmptyStoredSelection(TCVDocumentWindowAccess* Form, const QString& Name);
void AddStoredSelectionOfSize(TCVDocumentWindowAccess* Form, const QString& Name, int32_t Width, int32_t Height);
// An item without name, mask, rectangle or id, made active, for the
// document readers to fill; counter + 1. Null without a holder.
TCVSelectionHolderItem* AddUnnamedStoredSelection(TCVDocumentWindowAccess* Form);
// The same for a holder of its own: the document readers fill the saved
// selections of a document before it has a window.
TCVSelectionHolderItem* AddUnnamedStoredSelection(TCVSelectionHolder* Holder);
// With a selection: a saved selection sharing the mask's tiles, at the
// selection's integer bounds, named Name or the default name, made active;
// counter + 1.
void SaveSelectionAs(TCVDocumentWindowAccess* Form, const QString& Name);
void DeleteStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index);

// -1 without a holder.
int32_t GetStoredSelectionCount(TCVDocumentWindowAccess* Form);
TCVSelectionHolderItem* GetStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index);
TCVSelectionHolderItem* GetActiveStoredSelection(TCVDocumentWindowAccess* Form);
// GetActiveStoredSelectionIndex and SetActiveStoredSelection: UndoLayerAccess.h.

// The selection becomes the saved mask at its rectangle, trimmed.
void LoadStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index);
// Combines FromForm's saved selection Index into ToForm's selection with the
// mode (0 replace, 1 add, 2 subtract, 3 intersect); with Invert an inverted
// copy of the saved mask is combined.
void LoadStoredSelectionInto(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                             int32_t Mode, bool Invert);
// When FromForm has a selection: Index < 0 adds it to ToForm as a new saved
// selection (named Name or ToForm's default name); otherwise it is combined
// into ToForm's saved selection Index with the mode, whose rectangle becomes
// the combined bounds rounded outward.
void StoreSelectionOf(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                      const QString& Name, int32_t Mode);
// When both documents have the same size: ToForm gets a new saved selection
// sharing the tiles of FromForm's item, at its rectangle, named Name or
// ToForm's default name; with Invert the new one is inverted.
void DuplicateStoredSelection(TCVDocumentWindowAccess* FromForm, TCVDocumentWindowAccess* ToForm, int32_t Index,
                              const QString& Name, bool Invert);
// A new document of the saved mask's size and the source's resolution,
// white paper, whose background "Hintergrund" shows the mask in grey; marked
// modified. Returns the new window or null.
TCVDocumentWindowAccess* NewDocumentFromStoredSelection(TCVDocumentWindowAccess* Form, int32_t Index,
                                                        const QString& Name);
