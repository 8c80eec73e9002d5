// Captions and the fields beside them do not cover each other, whatever the
// font makes of the captions' widths.

#include "dialogs/BrushVariantMoveFormUnit.h"
#include "dialogs/GradientEditorFormUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include "CVControls/CVSpinEdit.h"
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using TRows = std::vector<std::pair<QLabel*, QWidget*>>;

void ExpectCaptionsLeftOfTheirFields(const char* form, const TRows& rows)
{
    for (const auto& [label, field] : rows) {
        // The caption's end comes from its size hint, the width the text asks for in the current
        // font, not from the width the label was given. A label squeezed narrower than its text is
        // therefore still caught.
        const int captionEnd = label->x() + label->sizeHint().width();
        EXPECT_LE(captionEnd, field->x()) << form << ": " << label->text().toStdString();
        // Moving a field right to clear its caption must not push it past the edge of its parent.
        EXPECT_LE(field->x() + field->width(), field->parentWidget()->width()) << form << ": "
                                                                                << label->text().toStdString();
    }
}

TEST(DialogLabelColumns, CaptionsStayLeftOfTheirFields)
{
    for (const int pixelSize : {13, 16, 20}) {
        QFont font = QApplication::font();
        font.setPixelSize(pixelSize);
        // The application font is shared by the whole test program, so it is kept here and put
        // back below. EXPECT failures do not leave the function, so the restore is reached after
        // them too.
        const QFont saved = QApplication::font();
        QApplication::setFont(font);
        {
            // Both forms are built after the font is set and destroyed by the inner block before
            // it is restored.
            TBrushVariantMoveForm move;
            ExpectCaptionsLeftOfTheirFields("move variant", {{move.Label1, move.SourceLabel},
                                                             {move.Label3, move.TargetBox},
                                                             {move.Label4, move.NewCategoryEdit}});
            TGradientEditorForm gradient;
            ExpectCaptionsLeftOfTheirFields("gradient editor", {{gradient.Label2, gradient.PositionEdit},
                                                                 {gradient.Label3, gradient.OpacityEdit}});
        }
        QApplication::setFont(saved);
    }
}

} // namespace
