#pragma once

// Lists shared by the brushes palette and the brush variant editor: the tip
// profile names, the input-controller sources, a paint method's submethods
// and the clone colour mode's list index.

#include <QStringList>

#include <cstdint>

class TCVCustomResourceBtn;
struct TCVPresetImageList;

// Clears the list and adds the five profile names (profiles 0..4), translated.
void ListBrushProfileNames(QStringList& list);
// The eight input-controller sources (0 none .. 7 shrink), translated.
QStringList InputControllerNames();
// Items := the controller sources, images := the controller previews (may be
// nullptr), the hand cursor over the list, active item 0.
void InitInputControllerButton(TCVCustomResourceBtn& button, const TCVPresetImageList* images);
// When the paint core has a method at the index and a list is given: clears
// the list and fills it with the method's submethod captions. Returns whether
// it filled the list.
bool ListMethodSubmethods(int32_t methodIndex, QStringList* list);
// 0, 1 and 2 map to themselves, every other value to 3.
int32_t CloneColorModeToIndex(int32_t value);

class TCVDocumentContext;

// Records a preset-info event naming the active item of the kind (0 captured
// tip, 1 image stamp, 2 paper) and an edit-preset event of the kind.
void RecordEditPresetEvents(int32_t kind);
// False without a selection; false after the too-large warning when its
// bounds are 256 pixels or more wide or high; true otherwise.
bool CheckSelectionForCapture(const TCVDocumentContext* document);
