/*
 * Edits one brush variant through nine pages of controls and shows a tip and a stroke preview. The
 * working copy m_Settings is the centre: the constructor fills it from the library's current
 * brush, ShowSettings carries it to the controls, and the control handlers write fields back and
 * call Changed. Changed redraws the previews when asked and, in live mode, copies the settings to
 * the library; otherwise they leave the frame only through ApplyToBrushLibrary. Lock and Unlock
 * enclose updates made by code, and the handlers return early while Locked is true, so such
 * updates are not mistaken for user input.
 */
#include "dialogs/BrushEditorFrameUnit.h"

#include "CVControls/CVAngleEdit.h"
#include "CVControls/CVInvertBox.h"
#include "CVControls/CVMiniResourceBtn.h"
#include "CVControls/CVResourceBtn.h"
#include "CVControls/CVSpeedButton.h"
#include "CVControls/CVTrackbarEdit.h"
#include "dialogs/DialogControls.h"
#include "engine/FGE_Utils.h"
#include "foundation/HashLib.h"
#include "foundation/LanguageManager.h"
#include "foundation/PreferencesManager.h"
#include "foundation/ui/FormTranslation.h"
#include "foundation/ui/GUIHelpersLib.h"
#include "paintcore/PaintCore.h"
#include "paintcore/PaintCore_Types.h"
#include "presets/BrushLib.h"
#include "presets/CapturedLib.h"
#include "presets/ColorManager.h"
#include "presets/PaperLib.h"
#include "presets/PresetPreviewCacheLib.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <numbers>

// Hooks the frame calls for lists, preview images and the busy state. An entry may stay empty,
// because the calls in this unit go through Ask.
TBrushEditorServices BrushEditorServices;

namespace {

const QString EditorSection = QStringLiteral("BrushEditorDialog");

// Calls a hook if it is set and otherwise returns an empty result: an empty list, a null image
// list, or false for SessionBusy, which then counts as not busy. The return type must be one that
// can be made from empty braces, so a hook returning void does not fit.
template <typename F, typename... A>
auto Ask(const F& f, A&&... args) -> decltype(f(std::forward<A>(args)...))
{
    if (f)
        return f(std::forward<A>(args)...);
    return {};
}

// Selects the entry, or none when the index lies outside the list: with four entries, 4 and -1
// both give -1. The index handlers ignore negative values, so an unknown stored value shows an
// empty box and stays in m_Settings as it was.
void SetComboIndex(QComboBox* box, int32_t index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

// The section list's rows: the current section on the active-caption colour
// in the highlight text colour, the others on the window colour; the caption
// 4 pixels from the left and 2 below the row's top; a line in the button
// face colour closes each row.
class TSectionListDelegate final : public QStyledItemDelegate
{
public:
    // The list owns the delegate as its parent. The current row is held by reference, so the
    // delegate sees each later change of the frame's m_SectionIndex without being told; the
    // variable must therefore live as long as the list can paint.
    TSectionListDelegate(QListWidget* list, const int32_t& current) : QStyledItemDelegate(list), m_Current(current) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& p = option.palette;
        const bool current = index.row() == m_Current;
        const QRect r = option.rect;
        painter->fillRect(r, current ? p.color(QPalette::Highlight) : p.color(QPalette::Base));
        painter->setPen(current ? p.color(QPalette::HighlightedText) : p.color(QPalette::Text));
        // drawText takes the baseline as y, so the ascent is added to bring the top of the text 2
        // pixels below the row's top.
        painter->drawText(r.left() + 4, r.top() + 2 + option.fontMetrics.ascent(), index.data().toString());
        painter->setPen(p.color(QPalette::Button));
        painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The 4 extra pixels leave room for the offset above the caption and the closing line
        // below it.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, 4);
    }

private:
    const int32_t& m_Current;
};

// The frame's background: an outline in grey 128 and the line between the
// section list and the pages at x = 111.
class TBackgroundBevel final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QColor(128, 128, 128));
        // A rectangle drawn with a one-pixel pen covers one pixel more than the given width and
        // height, so both are reduced by 1 to keep the right and bottom edges inside the widget.
        painter.drawRect(0, 0, width() - 1, height() - 1);
        painter.drawLine(111, 1, 111, height() - 2);
    }
};

} // namespace

// ---- Stroke preview

int32_t StrokePreviewStep(int32_t size, int32_t spacing, int32_t minSpacing)
{
    // Distance between two stamps in pixels: half the size times the spacing in percent, rounded
    // with halves to even. Size 40 with spacing 25 gives 5; size 10 with spacing 10 gives 0.5,
    // which rounds to 0 and is lifted to 1. The result must not be 0, because DrawStrokePreview
    // takes a remainder by it.
    int32_t step = std::max<int32_t>(1, int32_t(std::lrint(double(size) * double(spacing) / 200.0)));
    if (step < minSpacing)
        step = minSpacing;
    return step;
}

int32_t StrokePreviewWeight(int32_t i, int32_t n, int32_t alpha)
{
    // Fades the stroke in over steps 0 to 50 and out over the last 51. With n = 300 and alpha =
    // 255, step 0 gives 0, step 25 gives 127.5 rounded to 128, steps 50 to 249 give 255 and step
    // 299 gives 0 again. In a stroke shorter than 102 steps the ramps overlap and the fade-in
    // wins: with n = 60, step 50 still gives full alpha and step 51 drops to 8/50 of it.
    if (i >= 0 && i <= 50)
        return int32_t(std::lrint(double(i) / 50.0 * alpha));
    if (i >= n - 51 && i <= n - 1)
        return int32_t(std::lrint(double(n - i - 1) / 50.0 * alpha));
    return alpha;
}

void DrawStrokePreview(QImage& bitmap, const TFGETipImage& tip, const TCVBrushSettings& settings,
                       const TRGBTriple& foreground, int32_t checkerSize, int32_t checkerStyle)
{
    // The bitmap holds a square of its own height on the left for the tip and the stroke strip to
    // the right of it; the two share one column. A bitmap of 440 by 104 gives a strip 337 wide,
    // drawn into columns 103 to 439. A bitmap narrower than its height leaves no strip and is
    // returned untouched.
    const int32_t h = bitmap.height();
    const int32_t w = bitmap.width() - h + 1;
    if (h <= 0 || w <= 0)
        return;
    if (bitmap.format() != QImage::Format_BGR888)
        bitmap = bitmap.convertToFormat(QImage::Format_BGR888);
    QImage work(w, h, QImage::Format_BGR888);
    FillCheckerboard(work, checkerSize, checkerStyle);
    // The stroke takes about three quarters of the strip and makes one full sine wave. In a strip
    // of 337 by 104, n is 253, the wave swings 13 pixels up and down, and the first stamp is
    // centred near x = 42, y = 52.
    const int32_t n = w - w / 4;
    const int32_t amplitude = h / 8;
    const int32_t x0 = w / 8 - tip.Width / 2;
    const int32_t y0 = h / 2 - tip.Height / 2;
    const double phaseStep = n > 0 ? 2.0 * std::numbers::pi / n : 0.0;
    const int32_t step = StrokePreviewStep(settings.Size, settings.Spacing, settings.MinSpacing);
    const int32_t alpha = int32_t(std::lrint(settings.Opacity * 2.55));
    // Blue comes first to match the byte order of a Format_BGR888 row, so one loop over k serves
    // the three channels.
    const uint8_t f[3] = {foreground.Blue, foreground.Green, foreground.Red};
    double phase = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t dy = int32_t(std::lrint(std::sin(phase) * amplitude));
        const int32_t weight = StrokePreviewWeight(i, n, alpha);
        // Only positions divisible by the step get a stamp, but the phase advances at each i, so
        // the spacing changes the density of the stamps and not the shape of the wave.
        if (tip.Valid && tip.Pixels != nullptr && i % step == 0) {
            const int32_t left = x0 + i;
            const int32_t top = y0 + dy;
            for (int32_t ty = 0; ty < tip.Height; ++ty) {
                const int32_t y = top + ty;
                // A stamp may reach beyond the strip. The parts outside are left out, since
                // writing them would hit a neighbouring row or memory outside the image.
                if (y < 0 || y >= h)
                    continue;
                uint8_t* row = work.scanLine(y);
                const uint8_t* src = tip.Pixels + size_t(ty) * size_t(tip.Width);
                for (int32_t tx = 0; tx < tip.Width; ++tx) {
                    const int32_t x = left + tx;
                    if (x < 0 || x >= w)
                        continue;
                    // The tip's coverage scaled by the stroke weight, at most 255 * 255 >> 8 =
                    // 254. The blend starts from the pixel's present value, so overlapping stamps
                    // build up.
                    const int32_t m = (weight * src[tx]) >> 8;
                    for (int32_t k = 0; k < 3; ++k) {
                        const int32_t c = row[x * 3 + k];
                        // The old value is scaled by 256 but divided by 255, so the result can
                        // exceed a byte: c = 255 with m = 0 gives 65280 / 255 = 256, which would
                        // wrap to 0 without the clamp. Black on white with m = 254 gives (65280 -
                        // 64770) / 255 = 2.
                        row[x * 3 + k] = uint8_t(std::clamp((c * 256 + (f[k] - c) * m) / 255, 0, 255));
                    }
                }
            }
        }
        phase += phaseStep;
    }
    {
        // The inner block ends this painter before work is drawn into the bitmap, so the image is
        // not used as a source while a painter is still active on it.
        QPainter painter(&work);
        painter.setPen(QColor(129, 129, 129));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(0, 0, w - 1, h - 1);
    }
    QPainter target(&bitmap);
    target.drawImage(h - 1, 0, work);
}

int32_t AngleFromText(const QString& text, int32_t current)
{
    // Surrounding blanks are dropped and the number is limited to 0..360: "400" gives 360 and "-5"
    // gives 0. Text that is no whole number, such as an empty field, or a number too large for 64
    // bits keeps the current angle.
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::clamp(current, 0, 360);
    return int32_t(std::clamp<qlonglong>(value, 0, 360));
}

// ---- The frame

struct TBrushEditorFrame::TEditRow
{
    // Ties one trackbar edit to the settings field it shows. ShowSettings runs through these rows
    // with Get, so an edit made by AddEdit needs no line of its own there.
    TCVTrackbarEdit* Edit;
    std::function<int32_t(const TCVBrushSettings&)> Get;
    std::function<void(TCVBrushSettings&, int32_t)> Set;
};

TBrushEditorFrame::TBrushEditorFrame(QWidget* parent, bool live) : TCVFrame(parent)
{
    setObjectName(QStringLiteral("BrushEditorFrame"));
    // The defaults come first, so the frame has settings to show without a library or a selected
    // variant; otherwise the variant's values replace them. From here on the frame works on this
    // copy.
    InitBrushSettings(m_Settings);
    if (BrushLibrary != nullptr && BrushLibrary->CurrentBrush() != nullptr)
        CopyBrushSettings(*BrushLibrary->CurrentBrush(), m_Settings);
    BuildControls();
    TranslateForm(this);
    m_Live = live;

    // A QComboBox makes the first item added to it current and reports index 0. The handlers are
    // already connected, so without the lock filling the category and method boxes would set
    // BrushType and Method to 0.
    Lock();
    if (PaintCore != nullptr) {
        // The two objects start from PaintCore's present category and method. Later choices in the
        // boxes look them up by the index in m_Settings.
        m_Category = PaintCore->Category;
        m_Method = PaintCore->Method;
        if (m_Method != nullptr)
            m_Method->SelectSubmethod(m_Settings.Submethod);
    }
    m_PaperIndex = PaperLibrary != nullptr ? PaperLibrary->GetActiveIndex() : -1;
    BrshCategoryBox->addItems(Ask(BrushEditorServices.CategoryNames));
    BrshMethodBox->addItems(Ask(BrushEditorServices.MethodNames));
    FillSubmethods();
    const TCVPresetImageList* controllers = Ask(BrushEditorServices.ImageList, QStringLiteral("BrushControllerPreviewList"));
    for (TCVMiniResourceBtn* button : ControllerButtons)
        InitInputControllerButton(*button, controllers);
    QStringList profiles;
    ListBrushProfileNames(profiles);
    for (TCVMiniResourceBtn* button : {BrshProfileSelector, BrshHairyBrushBristleProfileSelector}) {
        button->SetListImageList(Ask(BrushEditorServices.ImageList, QStringLiteral("BrushProfilePreviewList")));
        button->SetListViewCursor(Qt::OpenHandCursor);
        button->SetItems(profiles);
        button->SetActiveItem(0);
    }
    // Both bitmaps are made at their label's size, 104 by 104 and 440 by 104. RebuildPreviews
    // paints into them on each call, so they must exist before its first one.
    m_TipBitmap = QImage(BrshPreviewImage->size(), QImage::Format_BGR888);
    m_TipBitmap.fill(palette().color(QPalette::Button));
    m_StrokeBitmap = QImage(PreviewImg->size(), QImage::Format_BGR888);
    m_StrokeBitmap.fill(Qt::white);
    // The two pickers differ only in their image list, their items and the key of their popup
    // height. If no height is stored, the picker's own height is the default.
    struct TPicker { TCVResourceBtn* Button; const char* List; const char* Key; QStringList Items; };
    for (const TPicker& p : {TPicker {CapturedSelector, "CapturedPreviewList", "CapturedPopupHeight",
                                      Ask(BrushEditorServices.CapturedItems)},
                             TPicker {BrshGrainPaperSelector, "PaperPreviewList", "PaperPopupHeight",
                                      Ask(BrushEditorServices.PaperItems)}}) {
        p.Button->SetListImageList(Ask(BrushEditorServices.ImageList, QString::fromLatin1(p.List)));
        p.Button->SetListViewCursor(Qt::OpenHandCursor);
        if (PreferencesManager != nullptr)
            p.Button->SetPopupHeight(
                PreferencesManager->ReadInteger(EditorSection, QString::fromLatin1(p.Key), p.Button->PopupHeight()));
        p.Button->SetItems(p.Items);
    }
    if (BrushLibrary != nullptr)
        PresetNameEdit->setText(BrushLibrary->GetVariantName(BrushLibrary->CategoryIndex(),
                                                             BrushLibrary->GetActiveVariantIndex()));
    Unlock();

    // By now the boxes hold their entries, which ShowSettings needs, because SetComboIndex selects
    // nothing in an empty list. The previews follow once the settings are shown and the groups are
    // set.
    UpdateRangeLabels();
    ShowSettings();
    UpdateGroups();
    Lock();
    RebuildPreviews();
    Unlock();
    SelectSection(0);
    AfterConstruction();
}

TBrushEditorFrame::~TBrushEditorFrame()
{
    BeforeDestruction();
}

QLabel* TBrushEditorFrame::AddCaption(QWidget* page, const char* name, const char* caption, int32_t y)
{
    // Captions are read as UTF-8 because some of them hold umlauts; the object names are plain
    // ASCII.
    auto* label = new QLabel(QString::fromUtf8(caption), page);
    label->setObjectName(QString::fromLatin1(name));
    label->move(8, y);
    label->adjustSize();
    return label;
}

TCVTrackbarEdit* TBrushEditorFrame::AddEdit(QWidget* page, const char* name, const char* caption, int32_t y,
                                             int32_t low, int32_t high,
                                             std::function<int32_t(const TCVBrushSettings&)> get,
                                             std::function<void(TCVBrushSettings&, int32_t)> set, bool rebuild)
{
    // The label takes the edit's name with "Edit" replaced by "Lab", so BrshSizeEdit gets
    // BrshSizeLab. BuildControls and UpdateImpastoControls look some labels up by these names, so
    // renaming such an edit needs a change there too.
    const QString base = QString::fromLatin1(name);
    QLabel* label = new QLabel(QString::fromUtf8(caption), page);
    label->setObjectName(QString(base).replace(QStringLiteral("Edit"), QStringLiteral("Lab")));
    label->move(8, y + 4);
    label->adjustSize();
    auto* edit = new TCVTrackbarEdit(page);
    edit->setObjectName(base);
    edit->setGeometry(110, y, 200, 22);
    // The range is set before OnChange is assigned, so if the edit adjusts its value to the range,
    // that cannot reach m_Settings.
    edit->SetMinValue(low);
    edit->SetMaxValue(high);
    m_Rows.push_back({edit, get, set});
    edit->OnChange = [this, edit, get, set, rebuild](QObject*) {
        if (Locked())
            return;
        // The field is compared before and after the setter, not the edit's value, so the test
        // sees what was really stored. Changed runs in either case, which lets a live frame pass
        // the value on without redrawing the previews.
        const int32_t old = get(m_Settings);
        set(m_Settings, edit->Value());
        // "When changed": the previews follow only a real change.
        Changed(rebuild && get(m_Settings) != old);
    };
    return edit;
}

void TBrushEditorFrame::BuildControls()
{
    setFixedSize(560, 400);
    // Created first, so the siblings that follow lie above it. The list covers columns 2 to 109
    // and the pages begin at 116, which leaves the line at 111 visible.
    auto* bevel = new TBackgroundBevel(this);
    bevel->setObjectName(QStringLiteral("BackgroundBevel"));
    bevel->setGeometry(0, 0, 560, 258);
    SelectorView = new QListWidget(this);
    SelectorView->setObjectName(QStringLiteral("SelectorView"));
    SelectorView->viewport()->setCursor(Qt::OpenHandCursor);
    SelectorView->setFrameShape(QFrame::NoFrame);
    SelectorView->setItemDelegate(new TSectionListDelegate(SelectorView, m_SectionIndex));
    for (const char* caption :
         {"Allgmein", "Größe", "Abstand", "Farbe", "Zufall", "Klonen", "Impasto", "Airbrush", "Borsten"}) {
        // The first section is known to language files by its old misspelt
        // name; untranslated it shows the right word.
        const QString source = QString::fromUtf8(caption);
        const QString shown = TranslateText(source);
        SelectorView->addItem(shown == QLatin1String("Allgmein") ? QStringLiteral("Allgemein") : shown);
    }
    // The signal also fires for the setCurrentRow in SelectSection; the lock held there keeps it
    // from calling back. A row of -1 means that no row is current.
    connect(SelectorView, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!Locked() && row >= 0)
            SelectSection(row);
    });
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setGeometry(116, 4, 440, 250);
    SelectorView->setGeometry(2, 2, 108, 252);
    std::vector<QWidget*> pages;
    // The pages follow the order of the section captions above, because the row number of the list
    // is used directly as the page index. A new section needs its caption and its page at the same
    // position.
    for (int32_t i = 0; i < 9; ++i) {
        auto* page = new QWidget(Notebook);
        Notebook->addWidget(page);
        pages.push_back(page);
    }
    using S = TCVBrushSettings;
    // Derives the label's name from the box as AddEdit does from the edit: BrshImpastoMethodBox
    // gets BrshImpastoMethodLab, which is looked up further down and in UpdateImpastoControls.
    auto combo = [this](QWidget* page, const char* name, const char* caption, int32_t y) {
        QLabel* label = new QLabel(QString::fromUtf8(caption), page);
        label->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("Box"), QStringLiteral("Lab")));
        label->move(8, y + 4);
        label->adjustSize();
        QComboBox* box = MakeComboBox(page, name, QRect(110, y, 200, 22));
        return box;
    };
    auto check = [](QWidget* page, const char* name, const char* caption, int32_t y) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), page);
        box->setObjectName(QString::fromLatin1(name));
        box->move(110, y);
        box->adjustSize();
        return box;
    };
    auto invert = [](QWidget* page, const char* name, int32_t x, int32_t y) {
        auto* box = new TCVInvertBox(page);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(x, y, 22, 22);
        return box;
    };

    // General
    QWidget* p = pages[0];
    BrshCategoryBox = combo(p, "BrshCategoryBox", "Kategorie:", 8);
    BrshMethodBox = combo(p, "BrshMethodBox", "Methode:", 36);
    BrshSubmethodBox = combo(p, "BrshSubmethodBox", "Variante:", 64);
    BrshPluginSettingsBtn = new TCVSpeedButton(p);
    BrshPluginSettingsBtn->setObjectName(QStringLiteral("BrshPluginSettingsBtn"));
    BrshPluginSettingsBtn->setGeometry(316, 64, 22, 22);
    // The setters narrow the value to the field's type, so the upper limit has to fit it: the 200
    // of Spacing fits a byte, while the 500 of Size and the 3000 of Dryout go into 16 bits. A
    // limit above 255 on a byte field would wrap, 256 becoming 0.
    BrshOpacityEdit = AddEdit(p, "BrshOpacityEdit", "Deckkraft:", 92, 1, 100,
                              [](const S& s) { return int32_t(s.Opacity); },
                              [](S& s, int32_t v) { s.Opacity = uint8_t(v); }, true);
    BrshGrainEdit = AddEdit(p, "BrshGrainEdit", "Papierstruktur:", 120, 0, 100,
                            [](const S& s) { return int32_t(s.Grain); },
                            [](S& s, int32_t v) { s.Grain = uint8_t(v); }, false);
    BrshGrainPaperSelector = new TCVResourceBtn(p);
    BrshGrainPaperSelector->setObjectName(QStringLiteral("BrshGrainPaperSelector"));
    BrshGrainPaperSelector->setGeometry(316, 120, 60, 24);
    BrshAntiAliasBox = check(p, "BrshAntiAliasBox", "Kantenglättung", 150);
    CapturedSelectorLab = new QLabel(QStringLiteral("Pinselspitze:"), p);
    CapturedSelectorLab->setObjectName(QStringLiteral("CapturedSelectorLab"));
    CapturedSelectorLab->move(8, 182);
    CapturedSelector = new TCVResourceBtn(p);
    CapturedSelector->setObjectName(QStringLiteral("CapturedSelector"));
    CapturedSelector->setGeometry(110, 178, 60, 24);
    PresetNameEdit = new QLineEdit(p);
    PresetNameEdit->setObjectName(QStringLiteral("PresetNameEdit"));
    PresetNameEdit->setGeometry(110, 210, 200, 22);
    AddCaption(p, "PresetNameLab", "Name:", 214);

    // Size and shape
    p = pages[1];
    BrshSizeEdit = AddEdit(p, "BrshSizeEdit", "Größe:", 8, 1, 500, [](const S& s) { return int32_t(s.Size); },
                           [](S& s, int32_t v) { s.Size = uint16_t(v); }, true);
    BrshMinSizeEdit = AddEdit(p, "BrshMinSizeEdit", "Min. Größe:", 36, 0, 100,
                              [](const S& s) { return int32_t(s.MinSize); },
                              [](S& s, int32_t v) { s.MinSize = uint8_t(v); }, false);
    BrshShapeEdit = AddEdit(p, "BrshShapeEdit", "Form:", 64, 1, 100, [](const S& s) { return int32_t(s.AngleRatio); },
                            [](S& s, int32_t v) { s.AngleRatio = uint8_t(v); }, true);
    BrshShapeAngleControl = new TCVAngleEdit(p);
    BrshShapeAngleControl->setObjectName(QStringLiteral("BrshShapeAngleControl"));
    BrshShapeAngleControl->move(110, 92);
    BrshShapeAngleControl->SetMinAngle(0);
    BrshShapeAngleControl->SetMaxAngle(360);
    BrshShapeAngleEdit = new QLineEdit(p);
    BrshShapeAngleEdit->setObjectName(QStringLiteral("BrshShapeAngleEdit"));
    BrshShapeAngleEdit->setGeometry(160, 96, 50, 22);
    // Lets the frame's eventFilter see key presses before the edit does.
    BrshShapeAngleEdit->installEventFilter(this);
    // The dial and the text field show the same angle and update each other. Here the dial sets
    // the text; in BrshShapeAngleEditChange the text turns the dial, under the lock, so this
    // handler then returns at once.
    BrshShapeAngleControl->AngleChanged = [this](QObject*) {
        if (Locked())
            return;
        const int32_t old = m_Settings.Angle;
        m_Settings.Angle = uint16_t(std::clamp(BrshShapeAngleControl->Angle(), 0, 360));
        Lock();
        BrshShapeAngleEdit->setText(QString::number(m_Settings.Angle));
        Unlock();
        Changed(m_Settings.Angle != old);
    };
    // textEdited reports user input only, not setText, so writing the number back into the field
    // does not start the handler again.
    connect(BrshShapeAngleEdit, &QLineEdit::textEdited, this, [this] { BrshShapeAngleEditChange(); });
    // The dial is 38 pixels high: the rows below it start under it.
    BrshFeatureEdit = AddEdit(p, "BrshFeatureEdit", "Merkmal:", 136, 0, 20, [](const S& s) { return int32_t(s.Feature); },
                              [](S& s, int32_t v) { s.Feature = uint8_t(v); }, true);
    BrshProfileSelector = new TCVMiniResourceBtn(p);
    BrshProfileSelector->setObjectName(QStringLiteral("BrshProfileSelector"));
    BrshProfileSelector->setGeometry(110, 166, 40, 24);
    AddCaption(p, "BrshProfileLab", "Profil:", 170);
    AddCaption(p, "BrshShapeAngleLab", "Winkel:", 104);
    // Only items 0 to 4 can be stored. ShowSettings selects item 5 for an unknown value, and
    // closing the panel with that item still active leaves the stored value alone.
    BrshProfileSelector->OnHidePanel = [this](QObject*) {
        if (Locked() || BrshProfileSelector->ActiveItem() < 0 || BrshProfileSelector->ActiveItem() > 4)
            return;
        m_Settings.Profile = uint8_t(BrshProfileSelector->ActiveItem());
        Changed(true);
    };

    // Spacing
    p = pages[2];
    BrshSpacingEdit = AddEdit(p, "BrshSpacingEdit", "Abstand:", 8, 1, 200, [](const S& s) { return int32_t(s.Spacing); },
                              [](S& s, int32_t v) { s.Spacing = uint8_t(v); }, true);
    BrshSpacingMinEdit = AddEdit(p, "BrshSpacingMinEdit", "Min. Abstand:", 36, 1, 20,
                                 [](const S& s) { return int32_t(s.MinSpacing); },
                                 [](S& s, int32_t v) { s.MinSpacing = uint8_t(v); }, true);
    BrshContinousBox = check(p, "BrshContinousBox", "Kontinuierlich zeichnen", 66);

    // Colour
    p = pages[3];
    BrshResatEdit = AddEdit(p, "BrshResatEdit", "Nachfüllen:", 8, 0, 100,
                            [](const S& s) { return int32_t(s.Resaturation); },
                            [](S& s, int32_t v) { s.Resaturation = uint8_t(v); }, false);
    BrshBleedEdit = AddEdit(p, "BrshBleedEdit", "Verlaufen:", 36, 0, 100, [](const S& s) { return int32_t(s.Bleed); },
                            [](S& s, int32_t v) { s.Bleed = uint8_t(v); }, false);
    BrshDryoutEdit = AddEdit(p, "BrshDryoutEdit", "Austrocknen:", 64, 1, 3000,
                             [](const S& s) { return int32_t(s.Dryout); },
                             [](S& s, int32_t v) { s.Dryout = uint16_t(v); }, false);
    BrshColorVariationBox = combo(p, "BrshColorVariationBox", "Farbvariation:", 92);
    // The entries are added before the handler is connected below, so the automatic selection of
    // the first one changes no setting. The position in this list is the value stored in
    // ColorVariation, so the order must not change.
    for (const char* item : {"HSL", "RGB", "RGB (Pinselstrich)", "Verlauf"})
        BrshColorVariationBox->addItem(QString::fromUtf8(item));
    // The labels of these three edits start empty; UpdateRangeLabels gives them their text, which
    // depends on the chosen colour variation.
    BrshColorVariationAEdit = AddEdit(p, "BrshColorVariationAEdit", "", 120, 0, 100,
                                      [](const S& s) { return int32_t(s.ColorRange1); },
                                      [](S& s, int32_t v) { s.ColorRange1 = uint8_t(v); }, false);
    BrshColorVariationBEdit = AddEdit(p, "BrshColorVariationBEdit", "", 148, 0, 100,
                                      [](const S& s) { return int32_t(s.ColorRange2); },
                                      [](S& s, int32_t v) { s.ColorRange2 = uint8_t(v); }, false);
    BrshColorVariationCEdit = AddEdit(p, "BrshColorVariationCEdit", "", 176, 0, 100,
                                      [](const S& s) { return int32_t(s.ColorRange3); },
                                      [](S& s, int32_t v) { s.ColorRange3 = uint8_t(v); }, false);
    BrshColorVariationALab = p->findChild<QLabel*>(QStringLiteral("BrshColorVariationALab"));
    BrshColorVariationBLab = p->findChild<QLabel*>(QStringLiteral("BrshColorVariationBLab"));
    BrshColorVariationCLab = p->findChild<QLabel*>(QStringLiteral("BrshColorVariationCLab"));
    connect(BrshColorVariationBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.ColorVariation = uint8_t(index);
        UpdateRangeLabels();
        Changed(false);
    });

    // Jitter
    p = pages[4];
    BrshJitterEdit = AddEdit(p, "BrshJitterEdit", "Zufall:", 8, 0, 50, [](const S& s) { return int32_t(s.JitterRate); },
                             [](S& s, int32_t v) { s.JitterRate = uint8_t(v); }, false);

    // Cloning
    p = pages[5];
    BrshCloneBox = check(p, "BrshCloneBox", "Klonfarbe verwenden", 8);
    BrshCloneSettingsModeBox = combo(p, "BrshCloneSettingsModeBox", "Klonmodus:", 36);
    for (const char* item : {"Standard", "Kanten wiederholen", "Quelle wiederholen"})
        BrshCloneSettingsModeBox->addItem(QString::fromUtf8(item));
    BrshCloneSettingsColorModeBox = combo(p, "BrshCloneSettingsColorModeBox", "Farbmodus:", 64);
    for (const char* item : {"Ohne Farbe", "Quellfarbe", "Aktuelle Farbe"})
        BrshCloneSettingsColorModeBox->addItem(QString::fromUtf8(item));
    // clicked reports a user's click only; the setChecked in ShowSettings does not raise it.
    connect(BrshCloneBox, &QCheckBox::clicked, this, [this] { BrshCloneBoxClick(); });
    connect(BrshCloneSettingsModeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.CloneMode = uint8_t(index);
        Changed(false);
    });
    connect(BrshCloneSettingsColorModeBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.CloneColorMode = uint8_t(index);
        Changed(false);
    });

    // Impasto
    p = pages[6];
    BrshImpastoDrawToBox = combo(p, "BrshImpastoDrawToBox", "Zeichnen auf:", 8);
    for (const char* item : {"Nur Farbe", "Farbe und Tiefe", "Nur Tiefe"})
        BrshImpastoDrawToBox->addItem(QString::fromUtf8(item));
    BrshImpastoMethodBox = combo(p, "BrshImpastoMethodBox", "Methode:", 36);
    for (const char* item : {"Einheitlich", "Papier", "Original"})
        BrshImpastoMethodBox->addItem(QString::fromUtf8(item));
    BrshImpastoMethodLab = p->findChild<QLabel*>(QStringLiteral("BrshImpastoMethodLab"));
    BrshImpastoDepthEdit = AddEdit(p, "BrshImpastoDepthEdit", "Tiefe:", 64, 0, 100,
                                   [](const S& s) { return int32_t(s.ImpastoDepth); },
                                   [](S& s, int32_t v) { s.ImpastoDepth = uint8_t(v); }, false);
    BrshImpastoDepthLab = p->findChild<QLabel*>(QStringLiteral("BrshImpastoDepthLab"));
    BrshImpastoSmoothEdit = AddEdit(p, "BrshImpastoSmoothEdit", "Glättung:", 92, 0, 100,
                                    [](const S& s) { return int32_t(s.ImpastoSmoothing); },
                                    [](S& s, int32_t v) { s.ImpastoSmoothing = uint8_t(v); }, false);
    BrshImpastoSmoothLab = p->findChild<QLabel*>(QStringLiteral("BrshImpastoSmoothLab"));
    BrshImpastoInvertBox = invert(p, "BrshImpastoInvertBox", 316, 64);
    BrshImpastoInvertBox->OnClick = [this](QObject*) {
        if (Locked())
            return;
        m_Settings.ImpastoInvert = BrshImpastoInvertBox->GetChecked() ? 1 : 0;
        Changed(false);
    };
    connect(BrshImpastoDrawToBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.ImpastoDrawTo = uint8_t(index);
        Lock();
        UpdateImpastoControls();
        Unlock();
        Changed(false);
    });
    connect(BrshImpastoMethodBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        if (Ask(BrushEditorServices.SessionBusy)) {
            // A stroke is being painted: the method stays; the box shows it again.
            Lock();
            SetComboIndex(BrshImpastoMethodBox, m_Settings.ImpastoMethod);
            Unlock();
            return;
        }
        m_Settings.ImpastoMethod = uint8_t(index);
        Changed(false);
    });

    // Airbrush
    p = pages[7];
    BrshFlowEdit = AddEdit(p, "BrshFlowEdit", "Fluss:", 8, 1, 100, [](const S& s) { return int32_t(s.AirbrushFlow); },
                           [](S& s, int32_t v) { s.AirbrushFlow = uint8_t(v); }, false);
    BrshFlowMinEdit = AddEdit(p, "BrshFlowMinEdit", "Min. Fluss:", 36, 0, 100,
                              [](const S& s) { return int32_t(s.AirbrushMinFlow); },
                              [](S& s, int32_t v) { s.AirbrushMinFlow = uint8_t(v); }, false);

    // Bristles
    p = pages[8];
    BrshHairyBrushBristleSizeEdit = AddEdit(p, "BrshHairyBrushBristleSizeEdit", "Borstengröße:", 8, 2, 50,
                                            [](const S& s) { return int32_t(s.BristleSize); },
                                            [](S& s, int32_t v) { s.BristleSize = uint16_t(v); }, true);
    BrshHairyBrushBristleClumpinessEdit = AddEdit(p, "BrshHairyBrushBristleClumpinessEdit", "Verklumpung:", 36, 0, 50,
                                                  [](const S& s) { return int32_t(s.BristleClumpiness); },
                                                  [](S& s, int32_t v) { s.BristleClumpiness = uint16_t(v); }, true);
    BrshHairyBrushBristleProfileSelector = new TCVMiniResourceBtn(p);
    BrshHairyBrushBristleProfileSelector->setObjectName(QStringLiteral("BrshHairyBrushBristleProfileSelector"));
    BrshHairyBrushBristleProfileSelector->setGeometry(110, 64, 40, 24);
    AddCaption(p, "BrshHairyBrushBristleProfileLab", "Borstenprofil:", 68);
    BrshHairyBrushBristleProfileSelector->OnHidePanel = [this](QObject*) {
        const int32_t item = BrshHairyBrushBristleProfileSelector->ActiveItem();
        if (Locked() || item < 0 || item > 4)
            return;
        m_Settings.BristleProfile = uint8_t(item);
        Changed(true);
    };

    // The controllers: a picker and an invert box beside the setting they drive.
    struct TControllerRow
    {
        const char* Name;
        QWidget* Page;
        int32_t Y;
        uint8_t S::*Controller;
        uint8_t S::*Invert;
    };
    // The order of these rows fixes the positions in ControllerButtons and ControllerInvertBoxes.
    // ShowSettings lists the controller and invert fields in the same order, so a row added or
    // moved here must be added or moved there too, or a button would show another setting's
    // controller.
    const TControllerRow controllers[] = {
        {"BrshSizeController", pages[1], 8, &S::SizeController, &S::SizeInvert},
        {"BrshAngleController", pages[1], 92, &S::AngleController, &S::AngleInvert},
        {"BrshFeatureController", pages[1], 136, &S::FeatureController, &S::FeatureInvert},
        {"BrshJitterController", pages[4], 8, &S::JitterController, &S::JitterInvert},
        {"BrshImpastoController", pages[6], 120, &S::ImpastoController, &S::ImpastoControllerInvert},
        {"BrshFlowController", pages[7], 8, &S::FlowController, &S::FlowInvert},
        {"BrshOpacityController", pages[0], 92, &S::OpacityController, &S::OpacityInvert},
        {"BrshGrainController", pages[0], 120, &S::GrainController, &S::GrainInvert},
    };
    for (const TControllerRow& row : controllers) {
        auto* button = new TCVMiniResourceBtn(row.Page);
        button->setObjectName(QString::fromLatin1(row.Name));
        button->setGeometry(380, row.Y, 30, 22);
        TCVInvertBox* box = invert(row.Page, (std::string(row.Name) + "InvertBox").c_str(), 412, row.Y);
        // Copied out of the row because the handlers outlive the local table. The member pointers
        // let one pair of handlers serve all the rows.
        const auto field = row.Controller;
        const auto flag = row.Invert;
        button->OnHidePanel = [this, button, field](QObject*) {
            // Items 0 to 7 can be stored. Item 8 is what ShowSettings selects for any other value,
            // and it is not written back.
            if (Locked() || button->ActiveItem() < 0 || button->ActiveItem() > 7)
                return;
            m_Settings.*field = uint8_t(button->ActiveItem());
            Changed(false);
        };
        box->OnClick = [this, box, flag](QObject*) {
            if (Locked())
                return;
            m_Settings.*flag = box->GetChecked() ? 1 : 0;
            Changed(false);
        };
        ControllerButtons.push_back(button);
        ControllerInvertBoxes.push_back(box);
    }
    auto* impastoControllerLab = new QLabel(QStringLiteral("Steuerung:"), pages[6]);
    impastoControllerLab->setObjectName(QStringLiteral("BrshImpastoControllerLab"));
    impastoControllerLab->move(300, 124);

    connect(BrshCategoryBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        // The category object is looked up before UpdateGroups, which works out the enabled
        // controls from it.
        m_Settings.BrushType = index;
        SelectCategoryObject();
        UpdateGroups();
        Changed(true);
    });
    connect(BrshMethodBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.Method = index;
        // The new method's object first receives the present submethod number. Then the submethod
        // box is refilled under the lock, because clearing and filling it reports new indexes that
        // would overwrite Submethod. A number beyond the new list leaves the box without a
        // selection.
        SelectMethodObject();
        Lock();
        FillSubmethods();
        SetComboIndex(BrshSubmethodBox, m_Settings.Submethod);
        Unlock();
        UpdateGroups();
        Changed(true);
    });
    connect(BrshSubmethodBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (Locked() || index < 0)
            return;
        m_Settings.Submethod = index;
        // The submethod is selected before UpdateGroups, because the capability masks are worked
        // out from m_Method.
        if (m_Method != nullptr)
            m_Method->SelectSubmethod(index);
        UpdateGroups();
        Changed(true);
    });
    connect(BrshContinousBox, &QCheckBox::clicked, this, [this](bool on) {
        if (Locked())
            return;
        m_Settings.ContinuousDraw = on ? 1 : 0;
        Changed(false);
    });
    connect(BrshAntiAliasBox, &QCheckBox::clicked, this, [this](bool on) {
        if (Locked())
            return;
        m_Settings.AntiAlias = on ? 1 : 0;
        Changed(false);
    });
    BrshGrainPaperSelector->OnHidePanel = [this](QObject*) {
        if (Locked() || PaperLibrary == nullptr || PaperLibrary->GetCount() == 0)
            return;
        // The paper is not part of the brush settings. Its index is kept in the frame and handed
        // to PaperLibrary by ApplyToBrushLibrary.
        m_PaperIndex = BrshGrainPaperSelector->ActiveItem();
        Changed(false);
    };
    CapturedSelector->OnHidePanel = [this](QObject*) {
        if (Locked() || CapturedLibrary == nullptr || CapturedLibrary->GetCount() == 0)
            return;
        const int32_t item = CapturedSelector->ActiveItem();
        if (item < 0 || item >= CapturedLibrary->GetCount())
            return;
        // The item's id is stored, not its position in the list; ShowSettings turns it back into a
        // position with IndexOfId.
        m_Settings.Captured = int32_t(CapturedLibrary->GetItemId(item));
        Changed(true);
    };

    BrshPreviewImage = new QLabel(this);
    BrshPreviewImage->setObjectName(QStringLiteral("BrshPreviewImage"));
    BrshPreviewImage->setGeometry(4, 262, 104, 104);
    PreviewImg = new QLabel(this);
    PreviewImg->setObjectName(QStringLiteral("PreviewImg"));
    PreviewImg->setGeometry(116, 262, 440, 104);
}

bool TBrushEditorFrame::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the key before the edit sees it. Only key presses are looked at, so
    // text that arrives another way, such as a paste from the context menu, is left to
    // AngleFromText.
    if (watched == BrshShapeAngleEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Typed characters other than digits never reach the edit, Backspace
        // included; keys that type nothing (arrows, Delete) still work.
        if (key->key() == Qt::Key_Backspace)
            return true;
        // Delete is named because its key event can carry a control character as text, which would
        // otherwise count as a character other than a digit.
        if (!text.isEmpty() && key->key() != Qt::Key_Delete && !(text.size() == 1 && text[0] >= u'0' && text[0] <= u'9'))
            return true;
    }
    return TCVFrame::eventFilter(watched, event);
}

void TBrushEditorFrame::BrshShapeAngleEditChange()
{
    if (Locked())
        return;
    // The text is corrected while the user types: "400" becomes 360, "045" becomes 45, and an
    // emptied field gets the previous angle back.
    const int32_t old = m_Settings.Angle;
    m_Settings.Angle = uint16_t(AngleFromText(BrshShapeAngleEdit->text(), m_Settings.Angle));
    Lock();
    BrshShapeAngleControl->SetAngle(m_Settings.Angle);
    // setText moves the cursor to the end, so the field is rewritten only when its text differs
    // from the number.
    if (BrshShapeAngleEdit->text() != QString::number(m_Settings.Angle))
        BrshShapeAngleEdit->setText(QString::number(m_Settings.Angle));
    Unlock();
    Changed(m_Settings.Angle != old);
}

void TBrushEditorFrame::BrshCloneBoxClick()
{
    if (Locked())
        return;
    m_Settings.CloneColor = BrshCloneBox->isChecked() ? 1 : 0;
    // UpdateGroups turns the clone settings on through the static SetWidgetGroupValue, without
    // going through this cache object. The cache is therefore reset before the groups are worked
    // out again, so that switching the clone colour off does not rest on an outdated record.
    m_GroupCache.Reset();
    UpdateGroups();
    Changed(false);
}

void TBrushEditorFrame::SelectSection(int32_t index)
{
    if (index < 0 || index >= Notebook->count())
        return;
    // The index is set first because the delegate reads it while painting. The lock keeps the row
    // change from calling this method again, and the update at the end repaints the whole list, so
    // the row left behind loses its highlight too.
    m_SectionIndex = index;
    Lock();
    SelectorView->setCurrentRow(index);
    Unlock();
    Notebook->setCurrentIndex(index);
    SelectorView->viewport()->update();
}

void TBrushEditorFrame::SelectCategoryObject()
{
    // An index outside PaintCore's list leaves the former category object in place. Only the
    // frame's pointer changes; PaintCore's own current category is not set here.
    if (PaintCore != nullptr && m_Settings.BrushType >= 0 && m_Settings.BrushType < PaintCore->GetCategoryCount())
        m_Category = PaintCore->Categories[size_t(m_Settings.BrushType)];
}

void TBrushEditorFrame::SelectMethodObject()
{
    if (PaintCore != nullptr && m_Settings.Method >= 0 && m_Settings.Method < PaintCore->GetMethodCount()) {
        m_Method = PaintCore->Methods[size_t(m_Settings.Method)];
        // The object may still have another submethod selected, so it is given the one from the
        // settings at once.
        m_Method->SelectSubmethod(m_Settings.Submethod);
    }
}

void TBrushEditorFrame::FillSubmethods()
{
    QStringList names;
    // If the call returns false, the box keeps its old entries. Both callers hold the lock,
    // because clear and addItems report index changes.
    if (ListMethodSubmethods(m_Settings.Method, &names)) {
        BrshSubmethodBox->clear();
        BrshSubmethodBox->addItems(names);
    }
}

void TBrushEditorFrame::ShowSettings()
{
    // The lock covers the whole transfer. Without it the first setters could start handlers that
    // write to m_Settings and redraw the previews while other controls still show old values.
    Lock();
    const TCVBrushSettings& s = m_Settings;
    SetComboIndex(BrshCategoryBox, s.BrushType);
    SetComboIndex(BrshMethodBox, s.Method);
    SetComboIndex(BrshSubmethodBox, s.Submethod);
    for (const TEditRow& row : m_Rows)
        row.Edit->SetValue(row.Get(s));
    const uint8_t controllers[] = {s.SizeController,   s.AngleController, s.FeatureController, s.JitterController,
                                   s.ImpastoController, s.FlowController, s.OpacityController, s.GrainController};
    const uint8_t inverts[] = {s.SizeInvert,   s.AngleInvert, s.FeatureInvert, s.JitterInvert,
                               s.ImpastoControllerInvert, s.FlowInvert, s.OpacityInvert, s.GrainInvert};
    for (size_t i = 0; i < ControllerButtons.size(); ++i) {
        // An unknown value selects the item just past the storable ones: a controller of 9 shows
        // item 8 here, and a profile of 7 shows item 5 below. The stored value stays as it is
        // until the user picks another item.
        ControllerButtons[i]->SetActiveItem(controllers[i] <= 7 ? controllers[i] : 8);
        ControllerInvertBoxes[i]->SetChecked(inverts[i] != 0);
    }
    BrshProfileSelector->SetActiveItem(s.Profile <= 4 ? s.Profile : 5);
    BrshHairyBrushBristleProfileSelector->SetActiveItem(s.BristleProfile <= 4 ? s.BristleProfile : 5);
    BrshShapeAngleControl->SetAngle(s.Angle);
    BrshShapeAngleEdit->setText(QString::number(s.Angle));
    BrshContinousBox->setChecked(s.ContinuousDraw != 0);
    BrshAntiAliasBox->setChecked(s.AntiAlias != 0);
    SetComboIndex(BrshColorVariationBox, s.ColorVariation);
    BrshCloneBox->setChecked(s.CloneColor != 0);
    SetComboIndex(BrshCloneSettingsModeBox, CloneColorModeToIndex(s.CloneMode));
    SetComboIndex(BrshCloneSettingsColorModeBox, CloneColorModeToIndex(s.CloneColorMode));
    SetComboIndex(BrshImpastoDrawToBox, s.ImpastoDrawTo);
    SetComboIndex(BrshImpastoMethodBox, s.ImpastoMethod);
    BrshImpastoInvertBox->SetChecked(s.ImpastoInvert != 0);
    int32_t captured = -1;
    if (CapturedLibrary != nullptr) {
        // An id that is not in the library shows the library's active item instead, but only on
        // the button; m_Settings.Captured keeps its value. Without a library the index stays -1.
        captured = CapturedLibrary->IndexOfId(uint32_t(s.Captured));
        if (captured < 0)
            captured = CapturedLibrary->GetActiveIndex();
    }
    CapturedSelector->SetActiveItem(captured);
    BrshGrainPaperSelector->SetActiveItem(m_PaperIndex);
    Unlock();
}

void TBrushEditorFrame::UpdateRangeLabels()
{
    // Variation 0 has the labels H, S and L; the others share R, G and B. The texts are translated
    // here because they are set anew after TranslateForm has run, and the labels are resized
    // because their text began empty.
    const bool hsl = m_Settings.ColorVariation == 0;
    BrshColorVariationALab->setText(TranslateText(QString::fromUtf8(hsl ? "± H:" : "± R:")));
    BrshColorVariationBLab->setText(TranslateText(QString::fromUtf8(hsl ? "± S:" : "± G:")));
    BrshColorVariationCLab->setText(TranslateText(QString::fromUtf8(hsl ? "± L:" : "± B:")));
    for (QLabel* label : {BrshColorVariationALab, BrshColorVariationBLab, BrshColorVariationCLab})
        label->adjustSize();
}

void TBrushEditorFrame::UpdateImpastoControls()
{
    // With the draw-to box disabled, the dependent controls stay as they are. Its state comes from
    // the group masks, so UpdateGroups calls this method after Apply.
    if (!BrshImpastoDrawToBox->isEnabled())
        return;
    // Entry 0 paints colour only, so method, depth, smoothing and controller are disabled. The
    // draw-to box itself is not in the list, which lets the user switch back.
    const bool on = m_Settings.ImpastoDrawTo != 0;
    for (const char* name : {"BrshImpastoMethodLab", "BrshImpastoMethodBox", "BrshImpastoDepthLab", "BrshImpastoDepthEdit",
                             "BrshImpastoSmoothLab", "BrshImpastoSmoothEdit", "BrshImpastoInvertBox",
                             "BrshImpastoControllerLab", "BrshImpastoController", "BrshImpastoControllerInvertBox"})
        if (QWidget* widget = findChild<QWidget*>(QString::fromLatin1(name)))
            widget->setEnabled(on);
}

void TBrushEditorFrame::UpdateGroups()
{
    Lock();
    // The order is fixed: the cache sets the groups from the masks, the draw-to choice then
    // narrows the impasto controls, and an active clone colour turns its settings on whatever the
    // masks say. Running Apply later could undo the other two.
    m_GroupCache.Apply(this, BrushCapabilityMasks(m_Category, m_Method));
    UpdateImpastoControls();
    if (m_Settings.CloneColor != 0) {
        // The prefix matches the two clone mode boxes and their labels but not BrshCloneBox, whose
        // name lacks "Settings".
        for (QWidget* widget : findChildren<QWidget*>())
            if (widget->objectName().startsWith(QStringLiteral("BrshCloneSettings"), Qt::CaseInsensitive))
                TBrushSettingGroupCache::SetWidgetGroupValue(widget, true);
    }
    // The tip picker is enabled only for the category whose key is CAPTURED in any letter case.
    // Without a category object it is disabled.
    const bool captured = m_Category != nullptr && UpperCaseUnits(m_Category->Key) == QLatin1String("CAPTURED");
    CapturedSelector->setEnabled(captured);
    CapturedSelectorLab->setEnabled(captured);
    UpdateRangeLabels();
    Unlock();
}

bool TBrushEditorFrame::BuildTip(const TCVBrushSettings& settings, TCVBrushTip& tip) const
{
    if (PaintCore == nullptr || PaintCore->Generator == nullptr)
        return false;
    TCVPaintCoreBrushGenerator& generator = *PaintCore->Generator;
    // Notification is switched off while the preview tip is built and then put back to its former
    // value. The catch keeps an exception from skipping that step, which would leave the shared
    // generator silent.
    const uint8_t notify = generator.NotifyEnabled.exchange(0);
    bool built = false;
    try {
        // Pixels decide the result: a build that returns false but leaves pixels counts as built,
        // while one that reports success without pixels is turned down by the return below. After
        // an exception the result is false in any case.
        built = generator.BuildTipNow(settings, tip, 1) || tip.HasPixels();
    } catch (...) {
        built = false;
    }
    generator.NotifyEnabled.store(notify);
    return built && tip.HasPixels();
}

void TBrushEditorFrame::RebuildPreviews()
{
    TCVBrushTip tip;
    const bool built = BuildTip(m_Settings, tip);
    std::vector<uint8_t> coverage;
    TFGETipImage image;
    if (built && TipCoverageImage(tip, coverage, image)) {
        m_TipBitmap.fill(palette().color(QPalette::Button));
        PaintImageCentredInBitmap(m_TipBitmap, image);
    } else {
        // After a failed build the former tip must not stay visible, so the plain background
        // replaces it.
        FillPreviewBackground(m_TipBitmap);
    }
    // QPixmap::fromImage copies the image, so painting into the bitmap alone does not change the
    // label; the pixmap is set again each time.
    BrshPreviewImage->setPixmap(QPixmap::fromImage(m_TipBitmap));

    // The stroke is painted with a tip of at most size 40.
    TCVBrushTip small;
    // Up to the limit the tip built above is used again. A larger size, say 200, needs a second
    // build from a copy of the settings with the size cut to 40; m_Settings itself stays
    // unchanged.
    TCVBrushTip* strokeTip = &tip;
    bool strokeBuilt = built;
    m_StrokeTipSize = 0;
    if (m_Settings.Size > StrokePreviewMaxTipSize) {
        TCVBrushSettings limited;
        CopyBrushSettings(m_Settings, limited);
        limited.Size = StrokePreviewMaxTipSize;
        strokeBuilt = BuildTip(limited, small);
        strokeTip = &small;
    }
    std::vector<uint8_t> strokeCoverage;
    TFGETipImage strokeImage;
    if (strokeBuilt && TipCoverageImage(*strokeTip, strokeCoverage, strokeImage)) {
        // Set only when the stroke is drawn: size 200 gives 40 and size 12 gives 12. After a
        // failed build the 0 from above remains.
        m_StrokeTipSize = std::min<int32_t>(m_Settings.Size, StrokePreviewMaxTipSize);
        const int32_t h = m_StrokeBitmap.height();
        // The tip goes into the square at the left end; DrawStrokePreview then adds the strip
        // beside it.
        PaintImageCentred(m_StrokeBitmap, TFGERect {0, 0, h, h}, strokeImage);
        // Without a colour manager the stroke is black, and without preferences the checkerboard
        // gets size 2 and style 0.
        const TRGBTriple foreground = ColorManager != nullptr ? ColorManager->Foreground() : TRGBTriple {0, 0, 0};
        const TCVPreferences* prefs = PreferencesManager != nullptr ? PreferencesManager->GetPreferences() : nullptr;
        DrawStrokePreview(m_StrokeBitmap, strokeImage, m_Settings, foreground,
                          prefs != nullptr ? prefs->TransparentSquareSize : 2,
                          prefs != nullptr ? prefs->TransparentSquareColor : 0);
    } else {
        FillPreviewBackground(m_StrokeBitmap);
    }
    PreviewImg->setPixmap(QPixmap::fromImage(m_StrokeBitmap));
}

void TBrushEditorFrame::Changed(bool rebuild)
{
    // The lock stays on while OnVariantChange runs, so a listener that alters these controls does
    // not start their handlers. Listeners are told only of changes that rebuild the previews; the
    // others reach the library without a call.
    Lock();
    if (rebuild)
        RebuildPreviews();
    if (m_Live && BrushLibrary != nullptr && BrushLibrary->CurrentBrush() != nullptr) {
        CopyBrushSettings(m_Settings, *BrushLibrary->CurrentBrush());
        if (rebuild && BrushLibrary->OnVariantChange)
            BrushLibrary->OnVariantChange(nullptr);
    }
    Unlock();
}

void TBrushEditorFrame::ApplyToBrushLibrary()
{
    if (BrushLibrary == nullptr)
        return;
    if (BrushLibrary->CurrentBrush() != nullptr)
        CopyBrushSettings(m_Settings, *BrushLibrary->CurrentBrush());
    const int32_t category = BrushLibrary->CategoryIndex();
    const int32_t variant = BrushLibrary->GetActiveVariantIndex();
    const QString current = BrushLibrary->GetVariantName(category, variant);
    // If nothing remains of the text after SanitizeBrushName, the current name is taken, which
    // makes the comparison below skip the renaming.
    QString name = SanitizeBrushName(PresetNameEdit->text());
    if (name.isEmpty())
        name = current;
    // A failed rename leaves the file and the name; the settings are in
    // the library all the same.
    if (name != current && BrushLibrary->GetVariant(category, variant) != nullptr)
        BrushLibrary->RenameVariant(category, variant, name);
    // With no paper chosen (-1) or an index past the end, the library's active paper stays as it
    // is.
    if (PaperLibrary != nullptr && m_PaperIndex >= 0 && m_PaperIndex < PaperLibrary->GetCount())
        PaperLibrary->SetActiveIndex(m_PaperIndex);
    // Called last, so that listeners find the settings, the name and the paper already in place.
    if (BrushLibrary->OnVariantChange)
        BrushLibrary->OnVariantChange(nullptr);
}

void TBrushEditorFrame::SavePopupHeights()
{
    if (PreferencesManager == nullptr)
        return;
    // The constructor reads these two keys back, so a key changed here must be changed there as
    // well.
    PreferencesManager->WriteInteger(EditorSection, QStringLiteral("CapturedPopupHeight"), CapturedSelector->PopupHeight());
    PreferencesManager->WriteInteger(EditorSection, QStringLiteral("PaperPopupHeight"),
                                     BrshGrainPaperSelector->PopupHeight());
}

