/*
 * Builds and runs modal message boxes and a one-line input box, laid out by hand in units derived
 * from the font. The MessageDlg functions create a form, set its help data or custom captions, and
 * then run it, which positions the form and turns a dismissal into a result that fits the offered
 * buttons. A table indexed by button kind supplies captions, object names and result codes. The
 * state of the check box leaves the form through a global flag, so callers have to read it before
 * another form with that box is built.
 */
#include "foundation/ui/MessageDialogs.h"

#include "foundation/CVExceptions.h"
#include "foundation/CVUtilsLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/GUIHelpersLib.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <cmath>

// Reset when a form with the check box is built and updated on each toggle; a form without the box
// leaves the old value standing.
bool DoNotShowAgainChecked = false;
// While this is empty, a click on the help button does nothing.
std::function<void(const QString& helpFile, int32_t helpContext)> MessageHelpHandler;

namespace {

// Caption is the source text handed to the translation, with "&" before the accelerator; Name
// becomes the widget's object name.
struct TButtonInfo
{
    const char* Caption;
    const char* Name;
    // The code that ends the dialog. Help and the check box carry mrNone because neither of them
    // closes it.
    int32_t Result;
};

// The button kind is the index, so the rows must stay in the numeric order of the mb constants,
// with mbDoNotShowAgain last.
const TButtonInfo ButtonTable[15] = {
    {"&Ja", "Yes", mrYes},
    {"&Nein", "No", mrNo},
    {"OK", "OK", mrOk},
    {"&Abbrechen", "Abort", mrAbort},
    {"&Wiederholen", "Retry", mrRetry},
    {"&Ignorieren", "Ignore", mrIgnore},
    {"&Alle", "All", mrAll},
    {"&Alle Nein", "NoToAll", mrNoToAll},
    {"A&lle Ja", "YesToAll", mrYesToAll},
    {"&Hilfe", "Help", mrNone},
    {"An&fügen", "Append", mrAppend},
    {"Nur Gruppe", "Group", mrGroup},
    {"Gruppe und Inhalt", "GroupAndContent", mrGroupAndContent},
    {"Abbrechen", "Cancel", mrCancel},
    {"Nicht wieder anzeigen", "DoNotShowAgain", mrNone},
};

const TButtonInfo& ButtonInfo(uint8_t kind)
{
    // The kind is unsigned, so the upper bound alone keeps the index inside the table.
    if (kind > mbDoNotShowAgain)
        throw ECVException(std::string("Unexpected MsgDlgBtn in GetButtonCaption."));
    return ButtonTable[kind];
}

// Dialog units of a font: a horizontal unit is a quarter of the average
// character width, a vertical unit an eighth of the character height.
struct TDialogUnits
{
    int32_t AvgWidth = 1;
    int32_t Height = 1;
    explicit TDialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        // Averages over 52 letters with integer division, so a total of 364 pixels gives 7. The
        // floor of 1 keeps sizes from collapsing to zero.
        AvgWidth = std::max(1, metrics.horizontalAdvance(
                                   QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
        Height = std::max(1, metrics.height());
    }
    // Works in double, so the product cannot overflow an int, and rounds halves away from zero: 50
    // horizontal units at average width 7 are 87.5, hence 88 pixels.
    static int32_t MulDiv(int32_t a, int32_t b, int32_t c) { return int32_t(std::lround(double(a) * b / c)); }
    int32_t X(int32_t units) const { return MulDiv(units, AvgWidth, 4); }
    int32_t Y(int32_t units) const { return MulDiv(units, Height, 8); }
};

// A caption as the button shows it: "&" marks the accelerator and is not drawn,
// "&&" shows one "&".
QString ShownCaption(const QString& caption)
{
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // The increment steps over the "&" and the next character is copied whatever it is, so
        // "&Ja" gives "Ja" and "A&&B" gives "A&B". A single "&" at the end is dropped.
        if (caption.at(i) == QLatin1Char('&') && ++i >= caption.size())
            break;
        shown.append(caption.at(i));
    }
    return shown;
}

QStyle::StandardPixmap IconOf(uint8_t kind)
{
    switch (kind) {
    case mtWarning: return QStyle::SP_MessageBoxWarning;
    case mtError: return QStyle::SP_MessageBoxCritical;
    case mtInformation: return QStyle::SP_MessageBoxInformation;
    case mtConfirmation: return QStyle::SP_MessageBoxQuestion;
    // SP_CustomBase stands for "no icon"; the form's constructor tests for it.
    default: return QStyle::SP_CustomBase;
    }
}

QRect AvailableScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Takes the whole screen, including space used by panels, with a fixed size as fallback when
    // there is no primary screen.
    return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void CentreOn(QWidget* dialog, const QRect& area)
{
    // Needs the dialog's final size. A dialog 400 wide on an area 1920 wide starts 760 from its
    // left edge.
    dialog->move(area.left() + (area.width() - dialog->width()) / 2, area.top() + (area.height() - dialog->height()) / 2);
}

} // namespace

QString GetMessageCaption(uint8_t kind)
{
    // The remainder drops the top bit, so 128 plus a kind is treated like the kind itself.
    switch (kind % 128) {
    case mtWarning: return TranslateText(QStringLiteral("Warnung"));
    case mtError: return TranslateText(QStringLiteral("Fehler"));
    case mtInformation: return TranslateText(QStringLiteral("Information"));
    case mtConfirmation: return TranslateText(QStringLiteral("Bestätigung"));
    case mtCustom: return QString();
    default: throw ECVException(std::string("Unexpected MsgType in GetMessageCaption."));
    }
}

QString ButtonSourceCaption(uint8_t kind)
{
    // The table holds umlauts, so it is read as UTF-8; the object names are plain ASCII.
    return QString::fromUtf8(ButtonInfo(kind).Caption);
}

QString GetButtonCaption(uint8_t kind)
{
    return TranslateText(ButtonSourceCaption(kind));
}

QString ButtonComponentName(uint8_t kind)
{
    return QString::fromLatin1(ButtonInfo(kind).Name);
}

int32_t ButtonResult(uint8_t kind)
{
    return ButtonInfo(kind).Result;
}

// The result need not be among the given buttons: a set without OK, Yes and Retry still yields
// mbRetry. The form then finds no match and focuses its first button instead.
TMsgDlgBtn DefaultButtonKind(TMsgDlgButtons buttons)
{
    if (buttons & Btn(mbOK))
        return mbOK;
    if (buttons & Btn(mbYes))
        return mbYes;
    return mbRetry;
}

TMsgDlgBtn CancelButtonKind(TMsgDlgButtons buttons)
{
    if (buttons & Btn(mbCancel))
        return mbCancel;
    if (buttons & Btn(mbNo))
        return mbNo;
    // With OK as the only button, Escape therefore presses OK.
    return mbOK;
}

// Measures everything first, then creates the children at fixed positions. m_Text keeps the
// message with its original line breaks for the clipboard, while the label shows the converted
// text.
TCVMessageForm::TCVMessageForm(const QString& message, uint8_t kind, TMsgDlgButtons buttons, QWidget* parent)
    : QDialog(parent), m_Text(message)
{
    const QString text = WithQtLineBreaks(message);
    const QString caption = GetMessageCaption(kind); // checks the kind first
    // The font has to be settled before the units and metrics below are taken from it, or the
    // sizes would not fit the drawn text.
    QFont font = this->font();
    SetDefaultGUIFont(font);
    setFont(font);
    const TDialogUnits du(font);
    const int32_t horzMargin = du.X(8);
    const int32_t vertMargin = du.Y(8);
    const int32_t horzSpacing = du.X(10);
    const int32_t vertSpacing = du.Y(10);
    const int32_t buttonHeight = du.Y(14);
    m_ButtonSpacing = du.X(4);
    m_HorzMargin = horzMargin;

    // The message, word-wrapped in half the screen's width.
    const QFontMetrics metrics(font);
    // The height of 0 is no limit, since the returned rectangle grows downwards with the wrapped
    // lines. On a screen 1920 wide, lines wrap at 960.
    const QRect textRect = metrics.boundingRect(QRect(0, 0, AvailableScreenRect().width() / 2, 0),
                                                Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const bool hasIcon = IconOf(kind % 128) != QStyle::SP_CustomBase;
    const int32_t iconWidth = hasIcon ? 32 + horzSpacing : 0;
    const int32_t blockWidth = textRect.width() + iconWidth;
    const int32_t blockHeight = std::max(textRect.height(), hasIcon ? 32 : 0);

    int32_t buttonWidth = du.X(50);
    int32_t shown = 0;
    // Stops at mbCancel, which leaves the check box out of the button row. Every button gets the
    // width of the widest caption plus 8, but at least 50 units.
    for (uint8_t b = mbYes; b <= mbCancel; ++b)
        if (buttons & Btn(TMsgDlgBtn(b))) {
            buttonWidth = std::max(buttonWidth, metrics.horizontalAdvance(ShownCaption(GetButtonCaption(b))) + 8);
            ++shown;
        }
    // Three buttons 88 wide with gaps of 7 take 264 + 14 = 278 pixels.
    const int32_t groupWidth = shown * buttonWidth + std::max(0, shown - 1) * m_ButtonSpacing;
    const bool checkBox = buttons & Btn(mbDoNotShowAgain);
    const int32_t clientWidth = std::max(blockWidth, groupWidth) + 2 * horzMargin;
    m_ButtonTop = blockHeight + vertMargin + vertSpacing;
    // With a character height of 16 and a block 32 high, the buttons start at 32 + 16 + 20 = 68
    // and the height is 32 + 28 + 20 + 32 = 112. A check box raises it to 68 + 56 + 20 + 16 = 160.
    int32_t clientHeight = blockHeight + buttonHeight + vertSpacing + 2 * vertMargin;
    // The check-box row sits one spacing below the buttons; the form keeps the
    // bottom margin below it rather than cutting the box off.
    if (checkBox)
        clientHeight = std::max(clientHeight + buttonHeight, m_ButtonTop + 2 * buttonHeight + vertSpacing + vertMargin);

    setWindowTitle(kind % 128 == mtCustom ? QGuiApplication::applicationDisplayName() : caption);
    // Children placed by setGeometry are not mirrored by Qt, so icon and text swap sides by hand.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    if (hasIcon) {
        auto* image = new QLabel(this);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(style()->standardIcon(IconOf(kind % 128)).pixmap(32, 32));
        image->setGeometry(rightToLeft ? clientWidth - horzMargin - 32 : horzMargin, vertMargin, 32, 32);
    }
    m_Message = new QLabel(text, this);
    m_Message->setObjectName(QStringLiteral("Message"));
    m_Message->setWordWrap(true);
    // Keeps Qt from reading markup in a message that happens to contain tags.
    m_Message->setTextFormat(Qt::PlainText);
    const int32_t labelLeft = rightToLeft ? clientWidth - horzMargin - iconWidth - textRect.width()
                                          : horzMargin + iconWidth;
    m_Message->setGeometry(labelLeft, vertMargin, textRect.width(), textRect.height());

    const TMsgDlgBtn defaultKind = DefaultButtonKind(buttons);
    const TMsgDlgBtn cancelKind = CancelButtonKind(buttons);
    for (uint8_t b = mbYes; b <= mbCancel; ++b) {
        if (!(buttons & Btn(TMsgDlgBtn(b))))
            continue;
        auto* button = new QPushButton(GetButtonCaption(b), this);
        button->setObjectName(ButtonComponentName(b));
        button->resize(buttonWidth, buttonHeight);
        const int32_t result = ButtonResult(b);
        // Help leaves the dialog open. The handler reads HelpFile and HelpContext at the click,
        // because they are assigned after construction.
        if (b == mbHelp)
            connect(button, &QPushButton::clicked, this, [this] {
                if (MessageHelpHandler)
                    MessageHelpHandler(HelpFile, HelpContext);
            });
        else
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        if (b == defaultKind) {
            button->setDefault(true);
            m_Default = button;
        }
        if (b == cancelKind)
            m_Cancel = button;
        // Stored in ascending order of kind, which is the order custom captions are matched to.
        m_Buttons.push_back(button);
    }
    // The size must be set first, because LayOutButtons centres the row in the current width.
    setFixedSize(clientWidth, clientHeight);
    LayOutButtons(buttonWidth);

    if (checkBox) {
        DoNotShowAgainChecked = false;
        m_DoNotShowAgain = new QCheckBox(GetButtonCaption(mbDoNotShowAgain), this);
        m_DoNotShowAgain->setObjectName(ButtonComponentName(mbDoNotShowAgain));
        m_DoNotShowAgain->setGeometry(horzMargin, m_ButtonTop + buttonHeight + vertSpacing,
                                      clientWidth - 2 * vertMargin, buttonHeight);
        connect(m_DoNotShowAgain, &QCheckBox::toggled, this, [](bool checked) { DoNotShowAgainChecked = checked; });
    }
    CentreOn(this, AvailableScreenRect());
}

void TCVMessageForm::LayOutButtons(int32_t buttonWidth)
{
    const int32_t n = int32_t(m_Buttons.size());
    const int32_t groupWidth = n * buttonWidth + std::max(0, n - 1) * m_ButtonSpacing;
    // Widens the form when the row does not fit but never narrows it: three buttons of 120 with
    // gaps of 7 and margins of 14 need 374 + 28 = 402 pixels.
    if (groupWidth + 2 * m_HorzMargin > width())
        setFixedSize(groupWidth + 2 * m_HorzMargin, height());
    int32_t x = (width() - groupWidth) / 2;
    for (QPushButton* button : m_Buttons) {
        button->setGeometry(x, m_ButtonTop, buttonWidth, button->height());
        x += buttonWidth + m_ButtonSpacing;
    }
}

void TCVMessageForm::SetCustomCaptions(const QStringList& captions)
{
    // Pairs captions with buttons by position and uses them untranslated. Buttons beyond the list
    // keep their caption, and surplus captions are ignored.
    for (size_t i = 0; i < m_Buttons.size() && qsizetype(i) < captions.size(); ++i)
        m_Buttons[i]->setText(captions[qsizetype(i)]);
    // All buttons get this width, whatever their caption. The form may grow here, so it has to be
    // positioned afterwards, as RunMessageForm does.
    LayOutButtons(120);
}

// Puts title, message and button captions between dashed lines with CR LF breaks; the buttons Yes
// and No appear as "Ja   Nein   " when untranslated.
QString TCVMessageForm::GetFormText() const
{
    const QString dashes(27, QLatin1Char('-'));
    const QString crlf = QStringLiteral("\r\n");
    QString buttons;
    for (const QPushButton* button : m_Buttons)
        buttons += QString(button->text()).remove(QLatin1Char('&')) + QStringLiteral("   ");
    return dashes + crlf + windowTitle() + crlf + dashes + crlf + m_Text + crlf + dashes + crlf + buttons
           + crlf + dashes + crlf;
}

void TCVMessageForm::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(GetFormText());
        return;
    }
    // Handled ahead of QDialog, which would call reject(). Clicking the button returns that
    // button's own result, so a Yes/No box gives mrNo.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the cancel button; without one it closes like the close box.
        if (m_Cancel != nullptr)
            m_Cancel->click();
        else
            done(mrCancel);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TCVMessageForm::showEvent(QShowEvent* event)
{
    // Focus is set after the base class has handled the event, so this choice is the one that
    // stays.
    QDialog::showEvent(event);
    if (m_Default != nullptr)
        m_Default->setFocus();
    else if (!m_Buttons.empty())
        m_Buttons.front()->setFocus();
}

// The close box arrives here too. Ending with mrCancel instead of QDialog's own code lets
// RunMessageForm recognise a dismissal.
void TCVMessageForm::reject()
{
    done(mrCancel);
}

TCVMessageForm* CreateMessageDialog(const QString& text, uint8_t kind, TMsgDlgButtons buttons)
{
    // The caller may delete the form itself, which also detaches it from the active window;
    // otherwise that window, if there is one, deletes it as its parent.
    return new TCVMessageForm(text, kind, buttons, QApplication::activeWindow());
}

namespace {

int32_t RunMessageForm(TCVMessageForm& form, TMsgDlgButtons buttons, int32_t x, int32_t y)
{
    // A negative coordinate means "not given". If just one is given, the other stays where the
    // constructor centred the form on the screen.
    if (x >= 0)
        form.move(x, form.y());
    if (y >= 0)
        form.move(form.x(), y);
    if (x < 0 && y < 0) {
        const QWidget* owner = QApplication::activeWindow();
        CentreOn(&form, owner != nullptr ? owner->frameGeometry() : AvailableScreenRect());
    }
    int32_t result = form.exec();
    // Turns a dismissal into the nearest refusal on offer, in the order No, Abort, NoToAll. A
    // Yes/No box closed by its close box returns mrNo; with OK alone the result stays mrCancel.
    if (result == mrCancel && !(buttons & Btn(mbCancel))) {
        if (buttons & Btn(mbNo))
            result = mrNo;
        else if (buttons & Btn(mbAbort))
            result = mrAbort;
        else if (buttons & Btn(mbNoToAll))
            result = mrNoToAll;
    }
    return result;
}

} // namespace

int32_t MessageDlg(const QString& text, uint8_t kind, TMsgDlgButtons buttons, int32_t helpContext)
{
    return MessageDlgPosHelp(text, kind, buttons, QString(), -1, -1, helpContext);
}

int32_t MessageDlgPosHelp(const QString& text, uint8_t kind, TMsgDlgButtons buttons, const QString& helpFile,
                          int32_t x, int32_t y, int32_t helpContext)
{
    // The form is deleted on return, and its help data must be set before it runs, since exec()
    // blocks until it closes.
    std::unique_ptr<TCVMessageForm> form(CreateMessageDialog(text, kind, buttons));
    form->HelpContext = helpContext;
    form->HelpFile = helpFile;
    return RunMessageForm(*form, buttons, x, y);
}

int32_t MessageDlgCustomButtons(const QString& text, uint8_t kind, TMsgDlgButtons buttons, const QStringList& captions)
{
    std::unique_ptr<TCVMessageForm> form(CreateMessageDialog(text, kind, buttons));
    form->SetCustomCaptions(captions);
    return RunMessageForm(*form, buttons, -1, -1);
}

// The text is both the initial value and the result; it is written only after OK.
bool InputQuery(const QString& title, const QString& prompt, QString& text)
{
    QDialog form(QApplication::activeWindow());
    QFont font = form.font();
    SetDefaultGUIFont(font);
    form.setFont(font);
    form.setWindowTitle(title);
    const TDialogUnits du(font);
    // The width is the 164 units of the edit plus a margin of 8 on either side.
    const int32_t clientWidth = du.X(180);

    const QString shownPrompt = WithQtLineBreaks(prompt);
    auto* label = new QLabel(shownPrompt, &form);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    const QRect promptRect = QFontMetrics(font).boundingRect(QRect(0, 0, du.X(164), 0), Qt::TextWordWrap, shownPrompt);
    // Capped at the edit's width, as a long word that cannot wrap may make the measured rectangle
    // wider.
    label->setGeometry(du.X(8), du.Y(8), std::min(promptRect.width(), du.X(164)), promptRect.height());

    auto* edit = new QLineEdit(text, &form);
    // Also cuts a longer initial text, so OK returns at most 255 characters.
    edit->setMaxLength(255);
    // QRect::bottom() is the last row inside the rectangle, so the 1 reaches the row below it and
    // the 5 is the gap.
    edit->setGeometry(du.X(8), label->geometry().bottom() + 1 + 5, du.X(164), edit->sizeHint().height());
    edit->selectAll();

    const int32_t buttonTop = edit->geometry().bottom() + 1 + 15;
    auto* ok = new QPushButton(TranslateText(QStringLiteral("OK")), &form);
    // The buttons cover 38 to 88 and 92 to 142 of the 180 units, leaving 38 free on both sides.
    ok->setGeometry(du.X(38), buttonTop, du.X(50), du.Y(14));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, [&form] { form.done(mrOk); });
    auto* cancel = new QPushButton(TranslateText(QStringLiteral("Abbrechen")), &form);
    cancel->setGeometry(du.X(92), buttonTop, du.X(50), du.Y(14));
    QObject::connect(cancel, &QPushButton::clicked, &form, [&form] { form.done(mrCancel); });
    form.setFixedSize(clientWidth, ok->geometry().bottom() + 1 + 13);
    const QWidget* owner = QApplication::activeWindow();
    CentreOn(&form, owner != nullptr ? owner->frameGeometry() : AvailableScreenRect());
    edit->setFocus();

    // Escape and the close box end with QDialog's own code and count as cancelled here.
    if (form.exec() != mrOk)
        return false;
    text = edit->text();
    return true;
}

bool InputQueryTrimmed(const QString& title, const QString& prompt, QString& text)
{
    if (!InputQuery(title, prompt, text))
        return false;
    // If nothing is left, the result is false although OK was pressed, and the caller's text is by
    // then empty. After a cancel it is unchanged.
    text = RemoveInvalidFileNameChars(text);
    return !text.isEmpty();
}
