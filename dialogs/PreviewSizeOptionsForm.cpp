/*
 * Builds a modal-style options dialog around three sample pictures whose contents come from the
 * paint callback of the derived class. The radio buttons are the only store of the choice: the
 * setter checks one, the getter reads them back, and a click on a picture is routed to its button
 * by the event filter. Nothing is applied here, so the caller reads the size after the dialog is
 * accepted.
 */
#include "dialogs/PreviewSizeOptionsForm.h"

#include "CVControls/CVSelectorListView.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

TPreviewSizeOptionsForm::TPreviewSizeOptionsForm(QWidget* owner, const char* name, const char* title,
                                                 const std::function<void(QPainter& painter, int side)>& paint)
    : QDialog(owner)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromUtf8(title));
    resize(250, 150);
    m_BackgroundFrame = new QFrame(this);
    m_BackgroundFrame->setObjectName(QStringLiteral("BackgroundFrame"));
    m_BackgroundFrame->setFrameShape(QFrame::StyledPanel);
    m_BackgroundFrame->setGeometry(10, 10, 230, 90);
    int x = 10;
    for (int i = 0; i < 3; ++i) {
        const int side = SelectorThumbnailSize(i);
        QPixmap preview(side, side);
        preview.fill(Qt::white);
        {
            // The inner block ends the painter before the label takes the pixmap, which must not
            // be copied while it is still painted on.
            QPainter painter(&preview);
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.drawRect(0, 0, side - 1, side - 1);
            paint(painter, side);
        }
        m_PrevImg[i] = new QLabel(m_BackgroundFrame);
        m_PrevImg[i]->setObjectName(QStringLiteral("PrevImg%1").arg(i + 1));
        m_PrevImg[i]->setPixmap(preview);
        // Aligns the pictures at their lower edge: a side of 32 starts at 18 and a side of 42 at
        // 8, and both end at 50, just above the buttons at 60.
        m_PrevImg[i]->setGeometry(x, 8 + (42 - side), side, side);
        m_PrevImg[i]->installEventFilter(this);
        // The shared parent frame makes the three buttons exclusive, so checking one unchecks the
        // others.
        m_RadioBtn[i] = new QRadioButton(m_BackgroundFrame);
        m_RadioBtn[i]->setObjectName(QStringLiteral("RadioBtn%1").arg(i + 1));
        m_RadioBtn[i]->setGeometry(x + side / 2 - 8, 60, 20, 20);
        x += side + 30;
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setGeometry(84, 112, 75, 25);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setGeometry(165, 112, 75, 25);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateForm(this);
    ArrangeTabOrder(this);
}

TPreviewSizeOptionsForm::~TPreviewSizeOptionsForm() = default;

void TPreviewSizeOptionsForm::SetPreviewSize(int32_t size)
{
    m_RadioBtn[size == 0 ? 0 : size == 1 ? 1 : 2]->setChecked(true);
}

int32_t TPreviewSizeOptionsForm::GetPreviewSize() const
{
    if (m_RadioBtn[0]->isChecked())
        return 0;
    if (m_RadioBtn[1]->isChecked())
        return 1;
    return 2;
}

bool TPreviewSizeOptionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i) {
            if (watched == m_PrevImg[i]) {
                m_RadioBtn[i]->setChecked(true);
                // Consumes the release; other events go on to QDialog.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
