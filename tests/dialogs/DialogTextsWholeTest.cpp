// Every caption, check box, radio button and push button of the dialogs shows
// its text whole in the font the program runs with.

#include "dialogs/AboutFormUnit.h"
#include "dialogs/AddGuideFormUnit.h"
#include "dialogs/BrushEditorFormUnit.h"
#include "dialogs/BrushVariantMoveFormUnit.h"
#include "dialogs/CanvasSizeFormUnit.h"
#include "dialogs/CaptureColorSetFormUnit.h"
#include "dialogs/ColorSetPaletteOptionsUnit.h"
#include "dialogs/ContractSelectionFormUnit.h"
#include "dialogs/DuplicateImageFormUnit.h"
#include "dialogs/DuplicateSelectionFormUnit.h"
#include "dialogs/EventSaveOptionsFormUnit.h"
#include "dialogs/ExpandSelectionFormUnit.h"
#include "dialogs/FeatherSelectionFormUnit.h"
#include "dialogs/FillLayerFormUnit.h"
#include "dialogs/FreeRotateImageFormUnit.h"
#include "dialogs/GenerateCapturedFormUnit.h"
#include "dialogs/GradientEditorFormUnit.h"
#include "dialogs/ImagePrintLib.h"
#include "dialogs/ImageSizeFormUnit.h"
#include "dialogs/LayerPropertiesFormUnit.h"
#include "dialogs/LoadSelectionFormUnit.h"
#include "dialogs/LockAllGroupedLayersFormUnit.h"
#include "dialogs/NewImageFormUnit.h"
#include "dialogs/NewLayerFormUnit.h"
#include "dialogs/NewLayerGroupFormUnit.h"
#include "dialogs/NotificationDialogFormUnit.h"
#include "dialogs/PreferencesFormUnit.h"
#include "dialogs/PresetManagerFormUnit.h"
#include "dialogs/SaveSelectionFormUnit.h"
#include "dialogs/SelectionPaletteOptionsUnit.h"
#include "dialogs/SelectionPropertiesFormUnit.h"
#include "dialogs/SetCloneModeFormUnit.h"
#include "dialogs/SetPaperColorFormUnit.h"
#include "dialogs/SortColorSetFormUnit.h"
#include "dialogs/TextEditorFormUnit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The captions and buttons of the dialog whose text does not fit their
// width, each as "class "text" needs n px, has m".
QStringList CutTexts(QWidget& dialog)
{
    // Stays empty when everything fits, which is what the caller tests for; otherwise it holds one
    // entry per widget that is too narrow.
    QStringList cut;
    // The search is recursive, so widgets inside group boxes and other containers are measured as
    // well as direct children.
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // isVisibleTo asks whether the widget would show if the dialog did, so the dialog need not
        // be on screen. Widgets hidden on purpose are left out, as nobody sees their text.
        if (!w->isVisibleTo(&dialog) || w->width() <= 0)
            continue;
        QString text;
        int need = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // The size hint of a wrapping label is no single line width, and rich text is laid out
            // by its markup, so neither can be compared with the widget's width in this way.
            if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText)
                continue;
            text = label->text();
            need = label->sizeHint().width();
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            // The style's minimum width of a push button is no part of its text.
            if (push->text().isEmpty())
                continue;
            text = push->text();
            // The style needs a filled option to work out the contents rectangle. Rectangle, text
            // and icon are set by hand, because initFrom copies just the general widget state such
            // as palette, font metrics and enabled flag.
            QStyleOptionButton option;
            option.initFrom(push);
            option.rect = push->rect();
            option.text = text;
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            const QRect contents = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
            // An icon takes its own width plus a gap of 4 px; without an icon nothing is added.
            const int iconRoom = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            // The need is the text, the icon and the border the style keeps around the contents. A
            // button 80 px wide with 70 px of contents has a border of 10: a text of 66 px needs
            // 76 and fits, while the same text with a 16 px icon needs 66 + 20 + 10 = 96 and is
            // reported. The & is taken out first because it marks the shortcut letter and is not
            // drawn.
            need = push->fontMetrics().horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + iconRoom +
                   (push->width() - contents.width());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // Check boxes and radio buttons arrive here. QPushButton is a QAbstractButton too, so
            // its branch has to stand before this one, or push buttons would be measured by their
            // size hint with the style's minimum width in it.
            if (button->text().isEmpty())
                continue;
            text = button->text();
            // For these buttons the size hint covers the indicator and its spacing as well as the
            // text.
            need = button->sizeHint().width();
        } else {
            // Edits, combo boxes, frames and other widgets have no caption of their own to check.
            continue;
        }
        // An exact fit passes. Class name and text fill %1 and %2 in one call, the two numbers
        // then take %3 and %4.
        if (need > w->width())
            cut.append(QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                           .arg(QString::fromLatin1(w->metaObject()->className()), text)
                           .arg(need)
                           .arg(w->width()));
    }
    return cut;
}

// Each dialog as it opens: the check boxes and radio buttons beside their
// fields ("Nur zusammengefügte Ebenen duplizieren", "° gegen den
// Uhrzeigersinn") and every caption and button show their whole text.
TEST(DialogTextsWhole, EveryCaptionCheckBoxRadioAndPushButtonShowsItsWholeText)
{
    // The table holds functions, not finished dialogs, so each dialog is built when its turn
    // comes. Each function returns a pointer to its own form type, which converts to the common
    // QWidget pointer. The name in front is used just for the failure message, so a new dialog
    // needs one more row and nothing else.
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> forms[] = {
        {"about", [] { return std::make_unique<TAboutForm>(); }},
        {"guide", [] { return std::make_unique<TAddGuideForm>(); }},
        {"move", [] { return std::make_unique<TBrushVariantMoveForm>(); }},
        {"brush editor", [] { return std::make_unique<TBrushEditorForm>(); }},
        {"event save", [] { return std::make_unique<TEventSaveOptionsForm>(nullptr, true); }},
        {"canvas", [] { return std::make_unique<TCanvasSizeForm>(nullptr); }},
        {"capture", [] { return std::make_unique<TCaptureColorSetForm>(); }},
        {"colorsetopt", [] { return std::make_unique<TColorSetPaletteOptionsForm>(); }},
        {"contract", [] { return std::make_unique<TContractSelectionForm>(); }},
        {"dupimage", [] { return std::make_unique<TDuplicateImageForm>(nullptr); }},
        {"dupsel", [] { return std::make_unique<TDuplicateSelectionForm>(); }},
        {"expand", [] { return std::make_unique<TExpandSelectionForm>(); }},
        {"feather", [] { return std::make_unique<TFeatherSelectionForm>(); }},
        {"fill", [] { return std::make_unique<TFillLayerForm>(nullptr); }},
        {"rotate", [] { return std::make_unique<TFreeRotateImageForm>(nullptr); }},
        {"generate", [] { return std::make_unique<TGenerateCapturedForm>(); }},
        {"gradient", [] { return std::make_unique<TGradientEditorForm>(); }},
        {"imagesize", [] { return std::make_unique<TImageSizeForm>(nullptr); }},
        {"layerprops", [] { return std::make_unique<TLayerPropertiesForm>(); }},
        {"loadsel", [] { return std::make_unique<TLoadSelectionForm>(); }},
        {"lockall", [] { return std::make_unique<TLockAllGroupedLayersForm>(); }},
        {"newimage", [] { return std::make_unique<TNewImageForm>(nullptr); }},
        {"newlayer", [] { return std::make_unique<TNewLayerForm>(); }},
        {"newgroup", [] { return std::make_unique<TNewLayerGroupForm>(); }},
        {"notify", [] { return std::make_unique<TNotificationDialogForm>(); }},
        {"prefs", [] { return std::make_unique<TPreferencesForm>(); }},
        {"presetmgr", [] { return std::make_unique<TPresetManagerForm>(); }},
        {"savesel", [] { return std::make_unique<TSaveSelectionForm>(); }},
        {"selopt", [] { return std::make_unique<TSelectionPaletteOptionsForm>(); }},
        {"selprops", [] { return std::make_unique<TSelectionPropertiesForm>(); }},
        {"clone", [] { return std::make_unique<TSetCloneModeForm>(); }},
        {"paper", [] { return std::make_unique<TSetPaperColorForm>(TRGBTriple {}); }},
        {"sort", [] { return std::make_unique<TSortColorSetForm>(); }},
        {"text", [] { return std::make_unique<TTextEditorForm>(); }},
        {"printing", [] { return std::make_unique<TPrintingForm>(nullptr); }},
    };
    for (const auto& [name, make] : forms) {
        // The pointer belongs to this pass of the loop, so one dialog is gone before the next is
        // made.
        std::unique_ptr<QWidget> dialog = make();
        const QStringList cut = CutTexts(*dialog);
        // EXPECT rather than ASSERT lets the loop go on, so one run reports the cut texts of every
        // dialog in the table.
        EXPECT_TRUE(cut.isEmpty()) << name << ": " << cut.join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
