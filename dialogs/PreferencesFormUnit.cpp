/*
 * Builds a nine-page options dialog, fills it from the program's preferences and writes the pages
 * back after OK. The constructor creates the controls, translates them and fills them between
 * BeginUpdate and EndUpdate; handlers that test Updating() stay quiet meanwhile, so filling
 * neither raises the restart hint nor opens the colour choice. While the dialog is open, most
 * handlers change just its own controls and previews. ShowPreferencesDialog runs the form modally
 * and calls ApplyPreferences after an accepted close, while the form and its controls still exist.
 */
#include "dialogs/PreferencesFormUnit.h"

#include "CVControls/CVSpinEdit.h"
#include "CVControls/CVTrackbarEdit.h"
#include "dialogs/DialogControls.h"
#include "dialogs/PreferencesFormHelperUnit.h"
#include "files/plugins/PluginManager.h"
#include "foundation/AppEnvironment.h"
#include "foundation/FileHelpers.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "foundation/ui/MessageDialogs.h"
#include "presets/BrushLib.h"
#include "presets/ColorManager.h"
#include "presets/PresetPreviewCacheLib.h"
#include "tools/BrushTool.h"
#include "tools/InputControllerManager.h"
#include "tools/ToolManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>

#include <algorithm>
#include <limits>

// Callbacks that the rest of the program may set. Each use in this unit tests the callback first:
// without a memory limit a huge one is assumed, without a folder browser Qt's own is opened, and
// without a grid callback that step is skipped.
TPreferencesServices PreferencesServices;

namespace {

// The name under which the constructor loads the window position and done() saves it; both must
// use the same one.
const QString DialogSection = QStringLiteral("PreferencesDialog");
const QString SettingsSection = QStringLiteral("Settings");
// Plug-in notifications of the dialog.
constexpr int32_t NotifyPreferencesShown = 17;
// Sent from hideEvent, so it goes out after OK as well as after a cancelled dialog.
constexpr int32_t NotifyPreferencesHidden = 18;
// Sent by the OK button alone, ahead of the hidden notice.
constexpr int32_t NotifyPreferencesOk = 19;
// Put into the password edit when a proxy is in use. The edit's text is taken over only when
// m_PasswordChanged is set, so this text is not stored as long as the edit is left alone.
const QString PasswordPlaceholder = QStringLiteral("Corvenna");

// Answers nullptr while there is no preferences manager. Callers have to allow for that: FillPages
// falls back to default values and ApplyPreferences returns without doing anything.
TCVPreferences* Prefs()
{
    return PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
}

// The caption is read as UTF-8 because the German texts contain umlauts; the object name is plain
// ASCII and serves for lookups with findChild.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->move(x, y);
    box->adjustSize();
    return box;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, const QRect& bounds)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(bounds);
    return edit;
}

TCVTrackbarEdit* MakeBar(QWidget* parent, const char* name, const QRect& bounds, int low, int high)
{
    auto* bar = new TCVTrackbarEdit(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setGeometry(bounds);
    bar->SetMinValue(low);
    bar->SetMaxValue(high);
    return bar;
}

QComboBox* MakeBox(QWidget* parent, const char* name, const QRect& bounds, std::initializer_list<const char*> items)
{
    QComboBox* box = MakeComboBox(parent, name, bounds);
    for (const char* item : items)
        box->addItem(QString::fromUtf8(item));
    return box;
}

// Brings a stored number into the range of the box, so an out-of-range setting still selects an
// entry: 7 in a box of three items selects index 2, and -1 selects 0. For an empty box the upper
// bound is held at 0, which keeps the clamp range valid.
void SetIndex(QComboBox* box, int32_t index)
{
    box->setCurrentIndex(std::clamp(index, 0, std::max(0, box->count() - 1)));
}

void Broadcast(int32_t code)
{
    if (PluginManager != nullptr)
        PluginManager->BroadcastCommand(code);
}

} // namespace

TPreferencesForm::TPreferencesForm(QWidget* owner, const QString& programFolder) : QDialog(owner)
{
    setObjectName(QStringLiteral("PreferencesForm"));
    setWindowTitle(QStringLiteral("Einstellungen"));
    BuildControls();
    // Runs before the pages are filled, so folder paths, plug-in names and language names are not
    // yet in the controls when the form is translated.
    TranslateForm(this);
    LoadDialogPosition(this, DialogSection);
    // Needed before FillPages, whose Speed page turns this total into the memory label.
    m_TotalMemory = GetTotalPhysicalMemory();
    m_Languages = programFolder.isEmpty() ? std::make_unique<TCVLanguageFileManager>()
                                          : std::make_unique<TCVLanguageFileManager>(programFolder);

    SelectorNotebook->setCurrentIndex(0);
    SelectorBox->setCurrentIndex(0);
    // Set by hand: the selector already stands at 0 after its items were added, and selecting the
    // current index again emits no change signal that would run SelectorBoxChange.
    PreviousBtn->setEnabled(false);

    // The lock is more than a saving here. Selecting entry 0 of a colour box normally opens the
    // colour choice through GridColorBoxChange, and many setters would raise the restart hint
    // before the user has changed anything.
    BeginUpdate();
    FillPages();
    EndUpdate();

    AlignLabelsRightTo({findChild<QWidget*>(QStringLiteral("CalibrationLabel1")),
                        findChild<QWidget*>(QStringLiteral("CalibrationLabel2")),
                        findChild<QWidget*>(QStringLiteral("CalibrationLabel3"))},
                       CalibrationValueEdit->x());
    PlaceControlRightOfLabel(FileHandlingCVDModeBox, FileHandlingLabel6);
    // Where the box ends up depends on the width of its label. If that is left of the recent-files
    // count box, both are lined up: with the count box at 220, an x of 150 becomes 220.
    if (FileHandlingCVDModeBox->x() < FileHandlingMRUCountBox->x())
        FileHandlingCVDModeBox->move(FileHandlingMRUCountBox->x(), FileHandlingCVDModeBox->y());
    else if (FileHandlingCVDModeBox->x() < FileHandlingLabel3->x())
        FileHandlingCVDModeBox->move(FileHandlingLabel3->x(), FileHandlingCVDModeBox->y());
    // Comes last, after the controls have been created and moved to their final places.
    ArrangeTabOrder(this);
}

TPreferencesForm::~TPreferencesForm() = default;

// Creates the controls with fixed pixel positions and connects their handlers, without reading any
// preference. The widgets get the dialog or one of its pages as parent, so Qt deletes them with
// the form. Boxes whose content is known only at run time, such as colour selectors and languages,
// stay empty until FillPages.
void TPreferencesForm::BuildControls()
{
    setFixedSize(520, 400);
    SelectorBox = MakeBox(this, "SelectorBox", QRect(8, 8, 250, 24),
                          {"Allgemein", "Malen", "Kalibrierung", "Dateien", "Leistung", "Hilfslinien und Raster",
                           "Netzwerk", "Sprache", "Einheiten"});
    PreviousBtn = MakeButton(this, "PreviousBtn", "<", QRect(264, 8, 28, 24));
    NextBtn = MakeButton(this, "NextBtn", ">", QRect(296, 8, 28, 24));
    SelectorNotebook = new QStackedWidget(this);
    SelectorNotebook->setObjectName(QStringLiteral("SelectorNotebook"));
    SelectorNotebook->setGeometry(8, 40, 504, 310);
    // The pages are added in the order of the selector's nine entries, because SelectorBoxChange
    // uses the selector's index directly as the page index. A new page needs its entry at the same
    // place in both.
    QWidget* pages[9];
    for (QWidget*& page : pages) {
        page = new QWidget(SelectorNotebook);
        SelectorNotebook->addWidget(page);
    }
    RestartImg = new QLabel(this);
    RestartImg->setObjectName(QStringLiteral("RestartImg"));
    RestartImg->setGeometry(8, 362, 24, 24);
    RestartImg->hide();
    RestartLabel = MakeLabel(this, "RestartLabel", "Änderungen werden erst nach einem Neustart wirksam.", 36, 366);
    // The hint wraps in the room left of the buttons.
    RestartLabel->setWordWrap(true);
    // The label ends at 36 + 296 = 332, 8 pixels short of the OK button at 340, and its 40 pixels
    // of height leave room for a second line.
    RestartLabel->setGeometry(36, 356, 296, 40);
    // The explicit hide keeps the label from appearing together with the dialog. Its hidden state
    // also serves as the flag that RestartHintShown reads.
    RestartLabel->hide();
    OKBtn = MakeButton(this, "OKBtn", "OK", QRect(340, 362, 84, 28));
    OKBtn->setDefault(true);
    CancelBtn = MakeButton(this, "CancelBtn", "Abbrechen", QRect(428, 362, 84, 28));
    // Plug-ins are told before accept(), while the dialog is still open. The preferences still
    // hold their old values at that moment, as ApplyPreferences runs only after exec() has
    // returned.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Broadcast(NotifyPreferencesOk);
        accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SelectorBox, &QComboBox::currentIndexChanged, this, [this] { SelectorBoxChange(); });
    connect(PreviousBtn, &QPushButton::clicked, this, [this] { PreviousBtnClick(); });
    connect(NextBtn, &QPushButton::clicked, this, [this] { NextBtnClick(); });

    // General
    QWidget* p = pages[0];
    MakeLabel(p, "GeneralLabel1", "Doppelklick ins Hauptfenster:", 8, 12);
    GeneralMainClickBox = MakeBox(p, "GeneralMainClickBox", QRect(220, 8, 270, 24),
                                  {"Neues Bild", "Bild öffnen", "Nichts tun"});
    MakeLabel(p, "GeneralLabel2", "Farbauswahl:", 8, 40);
    GeneralColorSelectorBox = MakeComboBox(p, "GeneralColorSelectorBox", QRect(220, 36, 270, 24));
    MakeLabel(p, "GeneralLabel3", "Interpolation:", 8, 68);
    GeneralInterpolationBox = MakeBox(p, "GeneralInterpolationBox", QRect(220, 64, 270, 24),
                                      {"Pixelwiederholung", "Bilinear", "Bikubisch"});
    GeneralPalettePosBox = MakeCheck(p, "GeneralPalettePosBox", "Palettenpositionen speichern", 8, 96);
    GeneralFontPreviewBox = MakeCheck(p, "GeneralFontPreviewBox", "Schriftvorschau anzeigen", 8, 118);
    GeneralExportClipboardBox = MakeCheck(p, "GeneralExportClipboardBox", "Zwischenablage beim Beenden exportieren", 8, 140);
    GeneralZoomWheelBox = MakeCheck(p, "GeneralZoomWheelBox", "Mit dem Mausrad zoomen", 8, 162);
    GeneralThirdMouseBtnBox = MakeCheck(p, "GeneralThirdMouseBtnBox", "Mittlere Maustaste verwenden", 8, 184);
    GeneralScaleImgBox = MakeCheck(p, "GeneralScaleImgBox", "Neue Bilder einpassen", 8, 206);
    GeneralInvertWheelBox = MakeCheck(p, "GeneralInvertWheelBox", "Mausrad umkehren", 8, 228);
    GeneralViewportOversizeBox = MakeCheck(p, "GeneralViewportOversizeBox", "Arbeitsfläche vergrößern", 8, 250);
    GeneralResetWarningsBtn = MakeButton(p, "GeneralResetWarningsBtn", "Warnungen zurücksetzen", QRect(300, 250, 190, 26));
    connect(GeneralResetWarningsBtn, &QPushButton::clicked, this, [this] { GeneralResetWarningsBtnClick(); });
    // The clicked signal reports the user's clicks and not setChecked, so filling the page does
    // not reach this handler.
    for (QCheckBox* box : {GeneralFontPreviewBox, GeneralViewportOversizeBox})
        connect(box, &QCheckBox::clicked, this, [this] { ShowRestartHint(); });

    // Painting
    p = pages[1];
    MakeLabel(p, "PaintingLabel1", "Malcursor:", 8, 12);
    PaintingCursorBox = MakeBox(p, "PaintingCursorBox", QRect(220, 8, 270, 24), {"Pfeil", "Fadenkreuz", "Pinsel"});
    PaintingShowOutlineBox = MakeCheck(p, "PaintingShowOutlineBox", "Pinselumriss anzeigen", 8, 40);
    PaintingBrushOutlineBox = MakeBox(p, "PaintingBrushOutlineBox", QRect(220, 38, 270, 24), {"Einfach", "Kontrast"});
    PaintingIgnoreFirstPointBox = MakeCheck(p, "PaintingIgnoreFirstPointBox", "Ersten Malpunkt ignorieren", 8, 68);
    PaintingShowCloneSrcBox = MakeCheck(p, "PaintingShowCloneSrcBox", "Klonquelle anzeigen", 8, 90);
    MakeLabel(p, "PaintingLabel2", "Glättung:", 8, 118);
    PaintingInterpolationBox = MakeBox(p, "PaintingInterpolationBox", QRect(220, 114, 270, 24),
                                       {"Niedrig", "Mittel", "Hoch"});
    // FillPages sets the enabled state itself, because setChecked does not emit clicked.
    connect(PaintingShowOutlineBox, &QCheckBox::clicked, this,
            [this] { PaintingBrushOutlineBox->setEnabled(PaintingShowOutlineBox->isChecked()); });

    // Calibration
    p = pages[2];
    MakeLabel(p, "CalibrationLabel1", "Kurve:", 8, 12);
    MakeLabel(p, "CalibrationLabel2", "Minimum:", 8, 40);
    MakeLabel(p, "CalibrationLabel3", "Maximum:", 8, 68);
    // The value is the curve's exponent in percent: 10 to 1000 stands for exponents from 0.1 to
    // 10, with 100 as the straight line.
    CalibrationValueEdit = MakeBar(p, "CalibrationValueEdit", QRect(100, 8, 170, 22), 10, 1000);
    CalibrationMinEdit = MakeBar(p, "CalibrationMinEdit", QRect(100, 36, 170, 22), 0, 100);
    CalibrationMaxEdit = MakeBar(p, "CalibrationMaxEdit", QRect(100, 64, 170, 22), 0, 100);
    // The test lets several bars be set under one lock; whoever holds the lock calls
    // RedrawCalibration once afterwards.
    for (TCVTrackbarEdit* edit : {CalibrationValueEdit, CalibrationMinEdit, CalibrationMaxEdit})
        edit->OnChange = [this](QObject*) {
            if (!Updating())
                RedrawCalibration();
        };
    CalibrationPreview = new QLabel(p);
    CalibrationPreview->setObjectName(QStringLiteral("CalibrationPreview"));
    CalibrationPreview->setGeometry(280, 8, 220, 220);
    // The picture has the size of its label. DrawPressureCurvePreview places its grid and curve at
    // fixed coordinates that suit 220 x 220, where its box comes out at 180 pixels a side, so the
    // size cannot be changed here alone.
    m_CalibrationImage = QImage(220, 220, QImage::Format_RGB32);
    CalibrationDefaultBtn = MakeButton(p, "CalibrationDefaultBtn", "Standard", QRect(100, 96, 100, 26));
    connect(CalibrationDefaultBtn, &QPushButton::clicked, this, [this] { CalibrationDefaultBtnClick(); });

    // File handling
    p = pages[3];
    MakeLabel(p, "FileHandlingLabel1", "Dateierweiterungen:", 8, 12);
    FileHandlingFileExtBox = MakeBox(p, "FileHandlingFileExtBox", QRect(220, 8, 270, 24),
                                     {"Kleinbuchstaben", "Großbuchstaben"});
    MakeLabel(p, "FileHandlingLabel2", "Zuletzt verwendete Dateien:", 8, 40);
    FileHandlingMRUCountBox = MakeSpinEdit(p, "FileHandlingMRUCountBox", QRect(220, 36, 70, 24), 1, 40, 4);
    // No test of Updating() is needed, since ShowRestartHint makes it.
    FileHandlingMRUCountBox->OnChange = [this](TCVCustomSpinEdit*) { ShowRestartHint(); };
    FileHandlingLabel3 = MakeLabel(p, "FileHandlingLabel3", "Standardordner zum Öffnen:", 8, 68);
    FileHandlingOpenDirEdit = MakeEdit(p, "FileHandlingOpenDirEdit", QRect(8, 88, 440, 22));
    FileHandlingBrowseOpenBtn = MakeButton(p, "FileHandlingBrowseOpenBtn", "...", QRect(452, 88, 38, 22));
    MakeLabel(p, "FileHandlingLabel4", "Standardordner zum Speichern:", 8, 118);
    FileHandlingSaveDirEdit = MakeEdit(p, "FileHandlingSaveDirEdit", QRect(8, 138, 440, 22));
    FileHandlingBrowseSaveBtn = MakeButton(p, "FileHandlingBrowseSaveBtn", "...", QRect(452, 138, 38, 22));
    FileHandlingLabel6 = MakeLabel(p, "FileHandlingLabel6", "CVD-Kompatibilität:", 8, 174);
    FileHandlingCVDModeBox = MakeBox(p, "FileHandlingCVDModeBox", QRect(220, 170, 270, 24),
                                     {"Keine", "Version 1", "Version 2"});
    connect(FileHandlingBrowseOpenBtn, &QPushButton::clicked, this, [this] { BrowseInto(FileHandlingOpenDirEdit); });
    connect(FileHandlingBrowseSaveBtn, &QPushButton::clicked, this, [this] { BrowseInto(FileHandlingSaveDirEdit); });

    // Speed
    p = pages[4];
    MakeLabel(p, "SpeedLabel1", "Rückgängig-Schritte:", 8, 12);
    SpeedHistoryCountEdit = MakeSpinEdit(p, "SpeedHistoryCountEdit", QRect(220, 8, 70, 24), 1, 100, 20);
    SpeedHistoryCountEdit->OnChange = [this](TCVCustomSpinEdit*) { ShowRestartHint(); };
    MakeLabel(p, "SpeedLabel2", "Speichernutzung:", 8, 40);
    SpeedMemUsageEdit = MakeBar(p, "SpeedMemUsageEdit", QRect(8, 60, 200, 22), 10, 90);
    SpeedMemUsageEdit->OnChange = [this](QObject*) { SpeedMemUsageEditChange(); };
    // Created empty; SpeedMemUsageEditChange writes the text and fits the width to it.
    SpeedLabel3 = MakeLabel(p, "SpeedLabel3", "", 212, 64);
    MakeLabel(p, "SpeedLabel4", "Auslagerungsordner:", 8, 92);
    SpeedTempDirEdit = MakeEdit(p, "SpeedTempDirEdit", QRect(8, 112, 440, 22));
    SpeedTempDirBtn = MakeButton(p, "SpeedTempDirBtn", "...", QRect(452, 112, 38, 22));
    // textChanged also fires for setText, so a folder chosen through BrowseInto raises the hint
    // just like a typed one. During filling the update lock holds it back.
    connect(SpeedTempDirEdit, &QLineEdit::textChanged, this, [this] { ShowRestartHint(); });
    connect(SpeedTempDirBtn, &QPushButton::clicked, this, [this] { BrowseInto(SpeedTempDirEdit); });
    SpeedUseLevelsBox = MakeCheck(p, "SpeedUseLevelsBox", "Bildstufen für die Ansicht verwenden", 8, 144);
    connect(SpeedUseLevelsBox, &QCheckBox::clicked, this, [this] { ShowRestartHint(); });

    // Guides and grid
    p = pages[5];
    // The order must match GridColorItems, because the index chosen here is used to look up the
    // colour: entry 2, "Rot", takes Rgb(255, 74, 74). Entry 0 stands for a colour of the user's
    // own.
    const std::initializer_list<const char*> colours = {"Benutzerdefiniert", "Blau",    "Rot",
                                                        "Grün",              "Dunkelblau", "Gelb",
                                                        "Magenta",           "Cyan",    "Hellgrau",
                                                        "Schwarz"};
    MakeLabel(p, "GuidesLabel1", "Hilfslinienfarbe:", 8, 12);
    GuidesGridLineColorPanel = new QLabel(p);
    GuidesGridLineColorPanel->setObjectName(QStringLiteral("GuidesGridLineColorPanel"));
    GuidesGridLineColorPanel->setGeometry(160, 8, 40, 24);
    GuidesGridLineColorBox = MakeBox(p, "GuidesGridLineColorBox", QRect(208, 8, 200, 24), colours);
    MakeLabel(p, "GuidesLabel2", "Rasterfarbe:", 8, 40);
    GuidesGridColorPanel = new QLabel(p);
    GuidesGridColorPanel->setObjectName(QStringLiteral("GuidesGridColorPanel"));
    GuidesGridColorPanel->setGeometry(160, 36, 40, 24);
    GuidesGridColorBox = MakeBox(p, "GuidesGridColorBox", QRect(208, 36, 200, 24), colours);
    MakeLabel(p, "GuidesLabel3", "Rastergröße:", 8, 68);
    GuidesGridSizeBar = MakeBar(p, "GuidesGridSizeBar", QRect(160, 64, 248, 22), 1, 100);
    // A QLabel has no clicked signal, so the form watches both panels through eventFilter. The
    // filled background is what makes the palette colour set by SetPanelColor visible.
    for (QLabel* panel : {GuidesGridLineColorPanel, GuidesGridColorPanel}) {
        panel->setCursor(Qt::OpenHandCursor);
        panel->setFrameShape(QFrame::Box);
        panel->setAutoFillBackground(true);
        panel->installEventFilter(this);
    }
    // The signal comes only when the index changes. With entry 0 already selected, choosing it
    // again does nothing, and a click on the panel is the way to pick another colour.
    connect(GuidesGridColorBox, &QComboBox::currentIndexChanged, this,
            [this] { GridColorBoxChange(GuidesGridColorBox, GuidesGridColorPanel, true); });
    connect(GuidesGridLineColorBox, &QComboBox::currentIndexChanged, this,
            [this] { GridColorBoxChange(GuidesGridLineColorBox, GuidesGridLineColorPanel, false); });

    // Network
    p = pages[6];
    NetworkUseProxyBox = MakeCheck(p, "NetworkUseProxyBox", "Proxyserver verwenden", 8, 8);
    NetworkLab1 = MakeLabel(p, "NetworkLab1", "Server:", 8, 40);
    NetworkProxyServerEdit = MakeEdit(p, "NetworkProxyServerEdit", QRect(120, 36, 250, 22));
    NetworkLab2 = MakeLabel(p, "NetworkLab2", "Port:", 8, 68);
    NetworkProxyPortEdit = MakeEdit(p, "NetworkProxyPortEdit", QRect(120, 64, 80, 22));
    // The filter drops typed characters that are not digits before the edit sees them.
    NetworkProxyPortEdit->installEventFilter(this);
    NetworkLab3 = MakeLabel(p, "NetworkLab3", "Benutzer:", 8, 96);
    NetworkProxyUserEdit = MakeEdit(p, "NetworkProxyUserEdit", QRect(120, 92, 250, 22));
    NetworkLab4 = MakeLabel(p, "NetworkLab4", "Kennwort:", 8, 124);
    NetworkProxyPassEdit = MakeEdit(p, "NetworkProxyPassEdit", QRect(120, 120, 250, 22));
    NetworkProxyPassEdit->setEchoMode(QLineEdit::Password);
    NetworkBevel = new QFrame(p);
    NetworkBevel->setObjectName(QStringLiteral("NetworkBevel"));
    NetworkBevel->setGeometry(8, 156, 480, 2);
    static_cast<QFrame*>(NetworkBevel)->setFrameShape(QFrame::HLine);
    NetworkAutoUpdateBox = MakeCheck(p, "NetworkAutoUpdateBox", "Automatisch nach Aktualisierungen suchen", 8, 166);
    connect(NetworkUseProxyBox, &QCheckBox::clicked, this, [this] { NetworkUseProxyBoxClick(); });
    // Also fires when the program sets the text, which is why FillPages resets the flag after
    // filling the network page.
    connect(NetworkProxyPassEdit, &QLineEdit::textChanged, this, [this] { m_PasswordChanged = true; });

    // Language
    p = pages[7];
    MakeLabel(p, "LanguageLabel1", "Sprache:", 8, 12);
    LanguageSelectBox = MakeComboBox(p, "LanguageSelectBox", QRect(120, 8, 250, 24));
    MakeLabel(p, "LanguageLabel2", "Autor:", 8, 40);
    LanguageAuthorEdit = MakeEdit(p, "LanguageAuthorEdit", QRect(120, 36, 250, 22));
    MakeLabel(p, "LanguageLabel3", "Kommentar:", 8, 68);
    LanguageCommentEdit = MakeEdit(p, "LanguageCommentEdit", QRect(120, 64, 250, 22));
    MakeLabel(p, "LanguageLabel4", "Version:", 8, 96);
    LanguageVersionEdit = MakeEdit(p, "LanguageVersionEdit", QRect(120, 92, 250, 22));
    MakeLabel(p, "LanguageLabel5", "Datum:", 8, 124);
    LanguageDateEdit = MakeEdit(p, "LanguageDateEdit", QRect(120, 120, 250, 22));
    for (QLineEdit* edit : {LanguageAuthorEdit, LanguageCommentEdit, LanguageVersionEdit, LanguageDateEdit})
        edit->setReadOnly(true);
    connect(LanguageSelectBox, &QComboBox::currentIndexChanged, this, [this] { LanguageSelectBoxChange(); });

    // Units
    p = pages[8];
    MakeLabel(p, "TransUnitLabel1", "Größe der Transparenzkacheln:", 8, 12);
    TransUnitSquaresSizeBox = MakeBox(p, "TransUnitSquaresSizeBox", QRect(220, 8, 200, 24),
                                      {"1 Pixel", "2 Pixel", "4 Pixel", "8 Pixel"});
    MakeLabel(p, "TransUnitLabel2", "Farbe der Transparenzkacheln:", 8, 40);
    TransUnitSquaresColorBox = MakeBox(p, "TransUnitSquaresColorBox", QRect(220, 36, 200, 24), {"Hell", "Mittel", "Dunkel"});
    TransUnitSquaresPreview = new QLabel(p);
    TransUnitSquaresPreview->setObjectName(QStringLiteral("TransUnitSquaresPreview"));
    TransUnitSquaresPreview->setGeometry(430, 8, 60, 52);
    MakeLabel(p, "TransUnitLabel3", "Standardeinheit:", 8, 76);
    TransUnitDefaultUnitBox = MakeComboBox(p, "TransUnitDefaultUnitBox", QRect(220, 72, 200, 24));
    AddUnitNames(TransUnitDefaultUnitBox);
    // These handlers are not held back by the update lock, so they already run while FillPages
    // selects the entries.
    for (QComboBox* box : {TransUnitSquaresSizeBox, TransUnitSquaresColorBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { TransUnitSquaresBoxChange(); });
}

void TPreferencesForm::FillPages()
{
    // Stands in for the preferences when there is no manager, so the pages show default values. It
    // lives as long as the reference below, which may be bound to it.
    const TCVPreferences defaults;
    const TCVPreferences& o = Prefs() != nullptr ? *Prefs() : defaults;

    // General
    SetIndex(GeneralMainClickBox, o.MainWindowClick);
    GeneralColorSelectorBox->clear();
    // Entry 0 is the program's own colour selector. ApplyPreferences stores it as an empty name,
    // so it needs no plug-in to be found again.
    GeneralColorSelectorBox->addItem(QStringLiteral("Corvenna Studio"));
    if (PluginManager != nullptr) {
        const TCVPluginDB& plugins = PluginManager->Plugins();
        for (int32_t i = 0; i < plugins.GetCount(); ++i)
            if (const TCVPluginItem* item = plugins.GetItem(i); item != nullptr && item->Kind == CV_KIND_COLOR_SELECTOR)
                GeneralColorSelectorBox->addItem(item->Name);
    }
    // Stays at 0 when no name matches, as with an empty name or a plug-in that is no longer
    // loaded. Names are compared in upper case and the first match wins.
    int32_t selector = 0;
    const QString wanted = UpperCaseUnits(o.ColorSelectorName);
    for (int32_t i = 0; i < GeneralColorSelectorBox->count(); ++i)
        if (UpperCaseUnits(GeneralColorSelectorBox->itemText(i)) == wanted) {
            selector = i;
            break;
        }
    GeneralColorSelectorBox->setCurrentIndex(selector);
    SetIndex(GeneralInterpolationBox, o.ResampleQuality);
    GeneralPalettePosBox->setChecked(o.SavePalettePosition);
    GeneralFontPreviewBox->setChecked(o.ShowFontPreviews);
    GeneralExportClipboardBox->setChecked(o.ExportClipboard);
    GeneralZoomWheelBox->setChecked(o.ZoomWithMouseWheel);
    GeneralThirdMouseBtnBox->setChecked(o.UseThirdMouseButton);
    GeneralScaleImgBox->setChecked(o.ScaleNewImages);
    GeneralInvertWheelBox->setChecked(o.InvertMouseWheel);
    GeneralViewportOversizeBox->setChecked(o.ImageViewOversize);

    // Painting
    SetIndex(PaintingCursorBox, o.BrushToolCursor);
    PaintingShowOutlineBox->setChecked(o.ShowBrushOutline);
    SetIndex(PaintingBrushOutlineBox, o.BrushOutlineStyle);
    PaintingIgnoreFirstPointBox->setChecked(o.IgnoreFirstPaintingPoint);
    PaintingShowCloneSrcBox->setChecked(o.ShowCloneSource);
    // The strength is stored from 1 and the box counts from 0: a stored 2 selects index 1,
    // "Mittel". A stored 0 would give -1, which SetIndex raises to 0.
    SetIndex(PaintingInterpolationBox, int32_t(o.InterpolateStrength) - 1);
    PaintingBrushOutlineBox->setEnabled(PaintingShowOutlineBox->isChecked());

    // Calibration
    TCVPressureCalibration calibration;
    // Without a controller manager the bars show the values of a default-constructed calibration.
    if (InputControllerManager != nullptr)
        calibration = InputControllerManager->GetCalibration();
    CalibrationValueEdit->SetValue(calibration.CurveValue);
    CalibrationMinEdit->SetValue(calibration.MinPercent);
    CalibrationMaxEdit->SetValue(calibration.MaxPercent);
    // Drawn explicitly, because the bars' own handlers do nothing while the form is being filled.
    RedrawCalibration();

    // File handling (a failure here leaves the page as far as it got)
    try {
        FileHandlingFileExtBox->setCurrentIndex(o.UseLowerFileExt ? 0 : 1);
        FileHandlingMRUCountBox->SetIntValue(o.FileMRUCount);
        FileHandlingOpenDirEdit->setText(o.DefaultOpenDir);
        FileHandlingSaveDirEdit->setText(o.DefaultSaveDir);
        SetIndex(FileHandlingCVDModeBox, o.CVDCompatibility);
    } catch (...) {
    }

    // Speed
    SpeedHistoryCountEdit->SetIntValue(o.UndoHistoryCount);
    SpeedMemUsageEdit->SetValue(o.MaxMemoryUsage);
    SpeedTempDirEdit->setText(o.TempDir);
    SpeedUseLevelsBox->setChecked(o.ImageViewUseLevels);
    // Called directly so that the label has its text whether or not setting the bar raised its
    // change event.
    SpeedMemUsageEditChange();

    // Guides and grid
    SetPanelColor(GuidesGridLineColorPanel, o.GuidesColor);
    SetPanelColor(GuidesGridColorPanel, o.GridColor);
    GuidesGridSizeBar->SetValue(o.GridSize);
    // A colour outside the fixed list selects entry 0, while the panel keeps the exact value. The
    // update lock keeps that selection from opening the colour choice.
    GuidesGridLineColorBox->setCurrentIndex(GridColorItemOf(TColor(o.GuidesColor)));
    GuidesGridColorBox->setCurrentIndex(GridColorItemOf(TColor(o.GridColor)));

    // Network
    NetworkUseProxyBox->setChecked(o.UseProxy);
    // Without a proxy the edits stay empty. If the user then switches the proxy on and leaves the
    // port blank, ProxyPortFromText supplies 3128.
    if (o.UseProxy) {
        NetworkProxyServerEdit->setText(o.ProxyServer);
        NetworkProxyPortEdit->setText(QString::number(o.ProxyPort));
        NetworkProxyUserEdit->setText(o.ProxyUser);
        // The stored password is never shown.
        NetworkProxyPassEdit->setText(PasswordPlaceholder);
    }
    // Brings the labels and edits into the state that fits the check box, since setChecked above
    // emits no clicked signal.
    NetworkUseProxyBoxClick();
    NetworkAutoUpdateBox->setChecked(o.AutoUpdateEnabled);
    // The update option and the line above it appear only when the plug-in with this id is loaded.
    // The box is filled either way, so ApplyPreferences writes the stored value back even while it
    // is hidden.
    const bool updater = PluginManager != nullptr
                         && PluginManager->Plugins().IndexOfId(QByteArrayLiteral("CORVENNA_EXTENSION_ONLINEUPDATE")) >= 0;
    NetworkAutoUpdateBox->setVisible(updater);
    NetworkBevel->setVisible(updater);
    // Must follow the setText calls above: filling the password edit has set the flag, and left so
    // it would make ApplyPreferences store the filled-in text as the password.
    m_PasswordChanged = false;

    FillLanguagePage();

    // Units: the checker values the program read at start-up.
    SetIndex(TransUnitSquaresSizeBox, o.TransparentSquareSize);
    SetIndex(TransUnitSquaresColorBox, o.TransparentSquareColor);
    SetIndex(TransUnitDefaultUnitBox, o.DefaultUnit);
    // Until this line the image is null on first filling. The two selections above may already run
    // RedrawChecker, and DrawCheckerPreview returns early for a null image; the call below then
    // draws the real preview.
    m_CheckerImage = QImage(TransUnitSquaresPreview->size(), QImage::Format_BGR888);
    RedrawChecker();
}

// Fills the language box from the dialog's language manager and shows the details of the active
// entry. If there is no language or the active index is out of range, the page stays in place with
// its labels, box and edits disabled.
void TPreferencesForm::FillLanguagePage()
{
    const int32_t count = m_Languages->GetCount();
    const int32_t current = m_Languages->ActiveIndex();
    m_LanguagePageUsable = count > 0 && current >= 0 && current < count;
    if (m_LanguagePageUsable) {
        // ApplyPreferences compares the active index with this one to tell whether the language
        // has changed.
        m_IndexAtOpening = current;
        // Clearing the box and adding the first item both move its index. Without the lock
        // LanguageSelectBoxChange would pass those passing values on to SetActiveIndex and lose
        // the active language.
        BeginUpdate();
        LanguageSelectBox->clear();
        for (int32_t i = 0; i < count; ++i)
            LanguageSelectBox->addItem(m_Languages->GetItem(i)->LanguageName);
        LanguageSelectBox->setCurrentIndex(std::clamp(current, 0, count - 1));
        EndUpdate();
        ShowLanguageDetails();
        return;
    }
    for (const char* name : {"LanguageLabel1", "LanguageLabel2", "LanguageLabel3", "LanguageLabel4", "LanguageLabel5"})
        if (QWidget* label = findChild<QWidget*>(QString::fromLatin1(name)))
            label->setEnabled(false);
    LanguageSelectBox->setEnabled(false);
    for (QLineEdit* edit : {LanguageAuthorEdit, LanguageCommentEdit, LanguageVersionEdit, LanguageDateEdit}) {
        edit->setEnabled(false);
        edit->clear();
    }
}

// Reads the manager's active entry and not the box, so the active index has to be set before the
// call. Without an active entry the edits keep their text.
void TPreferencesForm::ShowLanguageDetails()
{
    const TCVLanguageFileItem* item = m_Languages->GetItem(m_Languages->ActiveIndex());
    if (item == nullptr)
        return;
    LanguageAuthorEdit->setText(item->Author);
    LanguageCommentEdit->setText(item->Comment);
    LanguageVersionEdit->setText(item->VersionText());
    // An impossible date, such as one with month 0, leaves the edit empty; a valid one is written
    // in the short form of the user's locale.
    const QDate date(item->Year, item->Month, item->Day);
    LanguageDateEdit->setText(date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString());
}

// ---- Page selection and hint

void TPreferencesForm::SelectorBoxChange()
{
    const int32_t index = SelectorBox->currentIndex();
    if (index >= 0 && index < SelectorNotebook->count())
        SelectorNotebook->setCurrentIndex(index);
    // The arrows follow the index: at 0 the back button is off, and at 8, the last of nine
    // entries, the forward button is off.
    PreviousBtn->setEnabled(index > 0);
    NextBtn->setEnabled(index < SelectorBox->count() - 1);
}

void TPreferencesForm::PreviousBtnClick()
{
    // The lower bound holds the index at 0. A real change already runs SelectorBoxChange through
    // the signal; the call after it merely sets the same state again.
    SelectorBox->setCurrentIndex(std::max(0, SelectorBox->currentIndex() - 1));
    SelectorBoxChange();
}

void TPreferencesForm::NextBtnClick()
{
    // The upper bound keeps the index on the last entry, so the selector never gets an index
    // without a page.
    SelectorBox->setCurrentIndex(std::min(SelectorBox->currentIndex() + 1, SelectorBox->count() - 1));
    SelectorBoxChange();
}

void TPreferencesForm::ShowRestartHint()
{
    // Ignores calls made while the controls are being filled, and repeated calls once the hint is
    // up. Handlers can therefore call this without a test of their own. Nothing hides the hint
    // again before the dialog closes.
    if (Updating() || RestartHintShown())
        return;
    RestartImg->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    RestartImg->show();
    RestartLabel->show();
}

bool TPreferencesForm::RestartHintShown() const
{
    // isHidden tells whether the label itself was hidden. isVisible would also answer false for a
    // shown label as long as the dialog is not on screen.
    return !RestartLabel->isHidden();
}

// ---- Page handlers

void TPreferencesForm::GeneralResetWarningsBtnClick()
{
    const QString text = TranslateText(
        QStringLiteral("Alle Warnungen, die durch Aktivieren der Option \"Nich mehr\ranzeigen\" ausgeblendet werden "
                       "können, werden erneut\raktiviert und entsprechend angezeigt."));
    // The flag is changed as soon as this question is answered with OK. It does not wait for the
    // dialog's own OK, so cancelling the dialog afterwards does not restore it.
    if (MessageDlg(text, mtInformation, Btn(mbOK) | Btn(mbCancel)) == mrOk && Prefs() != nullptr)
        Prefs()->HideNoneSelectedWarning = false;
}

// Draws over the same image again with the bars' current values and hands the label a fresh pixmap
// made from it.
void TPreferencesForm::RedrawCalibration()
{
    DrawPressureCurvePreview(m_CalibrationImage, CalibrationValueEdit->Value(), CalibrationMinEdit->Value(),
                             CalibrationMaxEdit->Value());
    CalibrationPreview->setPixmap(QPixmap::fromImage(m_CalibrationImage));
}

void TPreferencesForm::CalibrationDefaultBtnClick()
{
    // Under the lock the three changes cause no redraw of their own; one redraw follows when the
    // values fit together. An exponent of 100 percent between 0 and 100 gives the straight
    // diagonal, with step 84 at height 84.
    BeginUpdate();
    CalibrationValueEdit->SetValue(100);
    CalibrationMinEdit->SetValue(0);
    CalibrationMaxEdit->SetValue(100);
    EndUpdate();
    RedrawCalibration();
}

void TPreferencesForm::SetTotalPhysicalMemory(uint64_t bytes)
{
    // Stores the number only. The label on the Speed page keeps its text until
    // SpeedMemUsageEditChange runs again.
    m_TotalMemory = bytes;
}

void TPreferencesForm::SpeedMemUsageEditChange()
{
    // Without the callback the limit is about 2^63 bytes, or 2^43 MB, far above any real total, so
    // the chosen percentage alone decides the amount shown.
    const uint64_t limit = PreferencesServices.MaxAllowedMemoryBytes ? PreferencesServices.MaxAllowedMemoryBytes()
                                                                      : std::numeric_limits<uint64_t>::max() / 2;
    SetLabelText(SpeedLabel3, MemoryUsageLabel(m_TotalMemory, SpeedMemUsageEdit->Value(), limit));
    SpeedLabel3->adjustSize();
    // Does nothing when FillPages calls this method from the constructor, because the update lock
    // is held then.
    ShowRestartHint();
}

void TPreferencesForm::SetPanelColor(QLabel* panel, int32_t colour)
{
    // The exact colour number is kept as a property of the panel, and the palette only displays
    // it. PanelColor reads the property back, and that is the value ApplyPreferences stores.
    panel->setProperty("ClassColor", colour);
    QPalette palette = panel->palette();
    // Red sits in the lowest byte: 0xFF844A is taken apart into red 74, green 132 and blue 255.
    palette.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    panel->setPalette(palette);
}

int32_t TPreferencesForm::PanelColor(const QLabel* panel) const
{
    // A panel that has not been given a colour answers 0, which is black.
    return panel->property("ClassColor").toInt();
}

void TPreferencesForm::GridColorBoxChange(QComboBox* box, QLabel* panel, bool grid)
{
    if (Updating())
        return;
    // Held while the entry is handled, so that PanelClick can set the box to 0 without this method
    // being entered again.
    BeginUpdate();
    const int32_t item = box->currentIndex();
    // Entries 1 to 9 are fixed colours and go straight to the panel; entry 0 asks the user. If
    // that choice is cancelled, the panel keeps its former colour and the box stays at entry 0.
    if (item >= 1 && item <= 9)
        SetPanelColor(panel, int32_t(GridColorItems[size_t(item)]));
    else if (item == 0)
        PanelClick(panel, box, grid);
    EndUpdate();
}

// Lets the user choose a colour for the panel, starting from the one it shows, and moves the box
// to entry 0, the user's own colour. It is reached by a click on the panel and by selecting entry
// 0 in the box. Without a colour manager, or when the choice is cancelled, panel and box are left
// alone.
void TPreferencesForm::PanelClick(QLabel* panel, QComboBox* box, bool grid)
{
    if (ColorManager == nullptr)
        return;
    TRGBTriple colour = ColorToRGBTriple(TColor(PanelColor(panel)));
    const QString caption = TranslateText(grid ? QStringLiteral("Rasterfarbe wählen:") : QStringLiteral("Hilfslinienfarbe wählen:"));
    if (!ColorManager->SelectColor(caption, colour, 0))
        return;
    SetPanelColor(panel, int32_t(RGBTripleToColor(colour)));
    // Coming from the box, the lock is already held; coming from a click on the panel, it is not.
    // It is needed in both cases, since moving the box to 0 would otherwise run GridColorBoxChange
    // and open the colour choice a second time.
    const bool wasUpdating = Updating();
    if (!wasUpdating)
        BeginUpdate();
    box->setCurrentIndex(0);
    if (!wasUpdating)
        EndUpdate();
}

void TPreferencesForm::GuidesGridColorPanelClick()
{
    PanelClick(GuidesGridColorPanel, GuidesGridColorBox, true);
}

void TPreferencesForm::GuidesGridLineColorPanelClick()
{
    PanelClick(GuidesGridLineColorPanel, GuidesGridLineColorBox, false);
}

void TPreferencesForm::NetworkUseProxyBoxClick()
{
    // Only the enabled state changes and the texts stay, so switching the proxy off and on again
    // within the dialog loses nothing. ApplyPreferences clears the stored values if the box is off
    // at the end.
    const bool on = NetworkUseProxyBox->isChecked();
    for (QWidget* widget : std::initializer_list<QWidget*> {NetworkLab1, NetworkLab2, NetworkLab3, NetworkLab4,
                                                            NetworkProxyServerEdit, NetworkProxyPortEdit,
                                                            NetworkProxyUserEdit, NetworkProxyPassEdit})
        widget->setEnabled(on);
}

void TPreferencesForm::LanguageSelectBoxChange()
{
    if (Updating())
        return;
    BeginUpdate();
    // Has to come before ShowLanguageDetails, which reads the active entry. This changes the
    // dialog's own language manager; the choice is stored by StoreSelection in ApplyPreferences.
    m_Languages->SetActiveIndex(LanguageSelectBox->currentIndex());
    ShowLanguageDetails();
    EndUpdate();
    ShowRestartHint();
}

void TPreferencesForm::RedrawChecker()
{
    // The size index is the power of two of the cell size: index 3, "8 Pixel", gives cells of 1 <<
    // 3 = 8 pixels.
    DrawCheckerPreview(m_CheckerImage, TransUnitSquaresSizeBox->currentIndex(), TransUnitSquaresColorBox->currentIndex());
    TransUnitSquaresPreview->setPixmap(QPixmap::fromImage(m_CheckerImage));
}

void TPreferencesForm::TransUnitSquaresBoxChange()
{
    // Runs without a test for the update lock, as redrawing is harmless while the page is being
    // filled; the hint makes that test itself.
    RedrawChecker();
    ShowRestartHint();
}

void TPreferencesForm::BrowseInto(QLineEdit* edit)
{
    // The browser starts in the folder typed so far if it exists, else it gets an empty start
    // path.
    const QString start = QFileInfo(edit->text()).isDir() ? edit->text() : QString();
    const QString folder = PreferencesServices.BrowseFolder
                               ? PreferencesServices.BrowseFolder(this, start)
                               : QFileDialog::getExistingDirectory(this, QString(), start);
    // An empty answer means the choice was cancelled, and the edit keeps its text. Whether the
    // folder is acceptable is decided later, in ApplyPreferences.
    if (!folder.isEmpty())
        edit->setText(folder);
}

// Watches the port edit and the two colour panels, on which the form was installed as filter.
// Answering true swallows the event; whatever is not handled here goes on to QDialog.
bool TPreferencesForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == NetworkProxyPortEdit && event->type() == QEvent::KeyPress) {
        // The cast relies on the KeyPress test above. Only key presses are filtered, so text that
        // gets into the edit another way is first checked by ProxyPortFromText when the page is
        // applied.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Digits, Backspace, Enter and Esc pass; any other typed key is dropped.
        const bool passes = text.isEmpty() || (text.size() == 1 && text[0] >= u'0' && text[0] <= u'9')
                            || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return
                            || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
        if (!passes)
            return true;
    }
    // Reacts to the release of any mouse button over a panel.
    if ((watched == GuidesGridColorPanel || watched == GuidesGridLineColorPanel)
        && event->type() == QEvent::MouseButtonRelease) {
        if (watched == GuidesGridColorPanel)
            GuidesGridColorPanelClick();
        else
            GuidesGridLineColorPanelClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPreferencesForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Sent after the base class has handled the event, and again each time the dialog is shown.
    Broadcast(NotifyPreferencesShown);
}

void TPreferencesForm::hideEvent(QHideEvent* event)
{
    // Sent before the base class handles the event, in mirror order to showEvent.
    Broadcast(NotifyPreferencesHidden);
    QDialog::hideEvent(event);
}

void TPreferencesForm::done(int result)
{
    // accept and reject both end here, so the position is saved for a cancelled dialog too. It is
    // read before the base class hides the window.
    SaveDialogPosition(this, DialogSection);
    QDialog::done(result);
}

// ---- Applying

void TPreferencesForm::ApplyPreferences()
{
    // Copies the pages into the live preferences object and passes some values on to the tools,
    // the input controllers and the open documents. Without a preferences object none of the steps
    // is done, not even those that do not use it.
    TCVPreferences* o = Prefs();
    if (o == nullptr)
        return;
    // 1. General
    o->MainWindowClick = uint8_t(std::max(0, GeneralMainClickBox->currentIndex()));
    // Entry 0, the built-in selector, is stored as an empty name, and FillPages selects entry 0
    // again for a name it does not find.
    o->ColorSelectorName = GeneralColorSelectorBox->currentIndex() <= 0 ? QString() : GeneralColorSelectorBox->currentText();
    // A box without a selection answers -1, which would turn into 255 in a byte; it is stored as 0
    // instead. The other boxes below are treated the same way.
    o->ResampleQuality = uint8_t(std::max(0, GeneralInterpolationBox->currentIndex()));
    o->SavePalettePosition = GeneralPalettePosBox->isChecked();
    o->ShowFontPreviews = GeneralFontPreviewBox->isChecked();
    o->ExportClipboard = GeneralExportClipboardBox->isChecked();
    o->ZoomWithMouseWheel = GeneralZoomWheelBox->isChecked();
    o->UseThirdMouseButton = GeneralThirdMouseBtnBox->isChecked();
    o->ScaleNewImages = GeneralScaleImgBox->isChecked();
    o->InvertMouseWheel = GeneralInvertWheelBox->isChecked();
    o->ImageViewOversize = GeneralViewportOversizeBox->isChecked();

    // 2. Painting
    o->BrushToolCursor = uint8_t(std::max(0, PaintingCursorBox->currentIndex()));
    o->ShowBrushOutline = PaintingShowOutlineBox->isChecked();
    o->BrushOutlineStyle = uint8_t(std::max(0, PaintingBrushOutlineBox->currentIndex()));
    o->IgnoreFirstPaintingPoint = PaintingIgnoreFirstPointBox->isChecked();
    o->ShowCloneSource = PaintingShowCloneSrcBox->isChecked();
    // The reverse of the shift in FillPages: indexes 0 to 2 are stored as 1 to 3.
    o->InterpolateStrength = uint8_t(std::max(0, PaintingInterpolationBox->currentIndex()) + 1);
    // The running brush tool gets its cursor at once, without a restart. The count is tested
    // before the tool is fetched, and the cast answers null if another kind of tool has that
    // place.
    if (ToolManager != nullptr && ToolManager->Count() > tiBrush)
        if (auto* brush = dynamic_cast<TCVBrushTool*>(ToolManager->Tool(tiBrush)))
            brush->SetCursorMode(BrushCursorModeOfOption(o->BrushToolCursor));

    // 3. Calibration
    if (InputControllerManager != nullptr) {
        // Must be a reference: the values are written into the manager's own calibration, and a
        // copy would be lost.
        TCVPressureCalibration& calibration = InputControllerManager->GetCalibration();
        // The curve value goes up to 1000 and needs 16 bits; the two percentages end at 100 and
        // fit a byte.
        calibration.CurveValue = uint16_t(CalibrationValueEdit->Value());
        calibration.MinPercent = uint8_t(CalibrationMinEdit->Value());
        calibration.MaxPercent = uint8_t(CalibrationMaxEdit->Value());
        // Called after the three values are in place, so that the rebuild works with the complete
        // new set.
        InputControllerManager->RebuildCalibration();
    }

    // 4. File handling
    o->UseLowerFileExt = FileHandlingFileExtBox->currentIndex() == 0;
    o->FileMRUCount = int32_t(FileHandlingMRUCountBox->GetRoundedValue());
    // Shared by both checks, which write it only when they accept the text. A typed "/data/" is
    // stored as "/data", an empty text clears the default, and a path that is not a folder leaves
    // the old setting.
    QString folder;
    if (AcceptDefaultFolder(FileHandlingOpenDirEdit->text(), folder))
        o->DefaultOpenDir = folder;
    if (AcceptDefaultFolder(FileHandlingSaveDirEdit->text(), folder))
        o->DefaultSaveDir = folder;
    o->CVDCompatibility = uint8_t(std::max(0, FileHandlingCVDModeBox->currentIndex()));

    // 5. Speed: the swap folder only when it is a real folder of this user.
    o->UndoHistoryCount = int32_t(SpeedHistoryCountEdit->GetRoundedValue());
    o->MaxMemoryUsage = SpeedMemUsageEdit->Value();
    // An empty or refused text leaves the former swap folder in force, so it cannot be cleared
    // here. The check removes trailing slashes only for its own test; the text is stored as typed.
    if (AcceptSwapFolder(SpeedTempDirEdit->text()))
        o->TempDir = SpeedTempDirEdit->text();
    o->ImageViewUseLevels = SpeedUseLevelsBox->isChecked();

    // 6. Guides and grid
    o->GuidesColor = PanelColor(GuidesGridLineColorPanel);
    o->GridColor = PanelColor(GuidesGridColorPanel);
    o->GridSize = GuidesGridSizeBar->Value();

    // 7. Network: the password is kept in the desktop's secret store when
    // the options are saved; only a typed password replaces it.
    o->UseProxy = NetworkUseProxyBox->isChecked();
    if (o->UseProxy) {
        o->ProxyServer = NetworkProxyServerEdit->text();
        o->ProxyPort = ProxyPortFromText(NetworkProxyPortEdit->text());
        o->ProxyUser = NetworkProxyUserEdit->text();
        if (m_PasswordChanged)
            o->ProxyPassword = NetworkProxyPassEdit->text();
    } else {
        // Switching the proxy off also drops the server, user and password, and the port returns
        // to 3128. The edits are not read in this case.
        o->ProxyServer.clear();
        o->ProxyUser.clear();
        o->ProxyPassword.clear();
        o->ProxyPort = 3128;
    }
    o->AutoUpdateEnabled = NetworkAutoUpdateBox->isChecked();

    // 8. Language: the caches built in the old language go.
    if (m_Languages->GetCount() > 0) {
        // Stores the active language even when it is the one the dialog opened with; the
        // comparison below concerns the caches alone.
        m_Languages->StoreSelection();
        // Changing the language and returning to the first one before OK deletes nothing. An empty
        // base folder skips the deletion as well, since the paths built below would otherwise be
        // relative.
        if (m_Languages->ActiveIndex() != m_IndexAtOpening && !AppEnvironment.ProfileBaseFolder.isEmpty()) {
            // The two parts are joined without a separator, so ProfileBaseFolder has to end with a
            // slash.
            const QString profile = AppEnvironment.ProfileBaseFolder + QStringLiteral("Corvenna Studio/2.0");
            for (const QString& name : {QStringLiteral("Plug-In Cache"), BrushSettingsCacheFileName,
                                        PresetPreviewCacheFileName})
                DeleteFileChecked(JoinPath(profile, name));
        }
    }

    // 9. Units: the checker options are written at once and read at the next start.
    if (PreferencesManager != nullptr) {
        // What is written is the index and not the pixel count: "4 Pixel" is stored as 2, and
        // FillPages reads it back as the index.
        PreferencesManager->WriteInteger(SettingsSection, QStringLiteral("TransparentSquareSize"),
                                         std::max(0, TransUnitSquaresSizeBox->currentIndex()));
        PreferencesManager->WriteInteger(SettingsSection, QStringLiteral("TransparentSquareColor"),
                                         std::max(0, TransUnitSquaresColorBox->currentIndex()));
    }
    o->DefaultUnit = std::max(0, TransUnitDefaultUnitBox->currentIndex());

    // 10. The open documents' grids and guides.
    if (PreferencesServices.ApplyGridToDocuments)
        PreferencesServices.ApplyGridToDocuments();
}

// Answers true when the user accepted and the pages were applied, and false after a cancelled
// dialog, whose entries vanish with the form. An exception from applying reaches the caller.
bool ShowPreferencesDialog(QWidget* owner)
{
    TPreferencesForm form(owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        form.ApplyPreferences();
    } catch (...) {
        // Qt keeps override cursors on a stack, so the one set above needs its own restore on this
        // path too; without it the wait cursor would remain after the exception.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return true;
}
