/*
 * Shows three plain-text labels in a modal box. Presses on a label arrive through the event filter
 * and presses beside the labels through mousePressEvent; both end in MainClickHandler. SetTexts
 * belongs before ShowModal, which blocks until the box is closed.
 */
#include "shell/PluginAboutFormUnit.h"

#include "foundation/ui/FormTranslation.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

TPluginAboutForm::TPluginAboutForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("PluginAboutForm"));
    setWindowTitle(QStringLiteral("Plugin"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto label = [&](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        // The texts come from the plug-in: never read as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignHCenter);
        l->installEventFilter(this);
        layout->addWidget(l);
        return l;
    };
    TitleLabel = label("TitleLabel");
    // Starts from the label's current font, so the copy changes only the weight.
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    CopyrightLabel = label("CopyrightLabel");
    MiscLabel = label("MiscLabel");
    setMinimumWidth(280);
    TranslateForm(this);
}

void TPluginAboutForm::SetTexts(const QString& title, const QString& copyright, const QString& other)
{
    TitleLabel->setText(title);
    CopyrightLabel->setText(copyright);
    MiscLabel->setText(other);
}

void TPluginAboutForm::ShowModal()
{
    exec();
}

void TPluginAboutForm::MainClickHandler()
{
    accept();
}

void TPluginAboutForm::keyPressEvent(QKeyEvent* event)
{
    // Handled here because QDialog answers Escape with reject and Enter by pressing a default
    // button, which this box does not have.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPluginAboutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        MainClickHandler();
        // The press is consumed; otherwise it could travel from the label to the dialog and close
        // it a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPluginAboutForm::mousePressEvent(QMouseEvent* event)
{
    (void)event;
    MainClickHandler();
}

void InstallPluginAboutForm()
{
    // The caller owns the returned box through the unique_ptr, even when a parent widget is given.
    CreatePluginAboutForm = [](QWidget* owner) -> std::unique_ptr<TShellPluginAboutForm> {
        return std::make_unique<TPluginAboutForm>(owner);
    };
}
