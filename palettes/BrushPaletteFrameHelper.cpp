#include "palettes/BrushPaletteFrameHelper.h"

#include "CVControls/CVResourceBtn.h"
#include "foundation/LanguageManager.h"
#include "paintcore/PaintCore.h"

void ListBrushProfileNames(QStringList& list)
{
    list.clear();
    for (const char* name : {"Spitzes Profil", "Mattes Profil", "Lineares Profil", "Aquarellprofil", "1-Pixel-Rand"})
        list.append(TranslateText(QString::fromUtf8(name)));
}

QStringList InputControllerNames()
{
    QStringList list;
    for (const char* name :
         {"Ohne", "Druck", "Zufall", "Richtung", "Sequenz", "Geschwindigkeit", "Steigern", "Schrumpfen"})
        list.append(TranslateText(QString::fromUtf8(name)));
    return list;
}

void InitInputControllerButton(TCVCustomResourceBtn& button, const TCVPresetImageList* images)
{
    button.SetListImageList(images);
    button.SetListViewCursor(Qt::OpenHandCursor);
    button.SetItems(InputControllerNames());
    button.SetActiveItem(0);
}

bool ListMethodSubmethods(int32_t methodIndex, QStringList* list)
{
    if (list == nullptr || PaintCore == nullptr || methodIndex < 0 || methodIndex >= PaintCore->GetMethodCount())
        return false;
    GetSubmethodCaptions(*PaintCore->Methods[static_cast<size_t>(methodIndex)], *list);
    return true;
}

int32_t CloneColorModeToIndex(int32_t value)
{
    return value >= 0 && value <= 2 ? value : 3;
}
