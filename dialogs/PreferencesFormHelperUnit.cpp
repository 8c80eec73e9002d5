/*
 * Works out and paints the parts of the options dialog that need no form, and keeps no state
 * between calls. The two previews draw into an image owned by the caller and return at once when
 * it is null; the pressure preview takes its curve step by step from PressureCurveHeight. The
 * folder checks change nothing on disk and answer whether the typed text may be used, so a caller
 * can keep its old setting after a refusal.
 */
#include "dialogs/PreferencesFormHelperUnit.h"

#include "engine/FGE_Utils.h"
#include "foundation/LanguageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>

#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

// Red goes into the lowest byte and blue into the third, so Rgb(74, 132, 255) gives 0xFF844A.
TColor Rgb(int r, int g, int b)
{
    return TColor(r | (g << 8) | (b << 16));
}

} // namespace

const std::array<TColor, 10> GridColorItems = {TColor(0),          Rgb(74, 132, 255), Rgb(255, 74, 74),
                                               Rgb(74, 255, 74),   Rgb(74, 74, 255),  Rgb(255, 255, 74),
                                               Rgb(255, 74, 255),  Rgb(74, 255, 255), Rgb(230, 230, 230),
                                               Rgb(0, 0, 0)};

// The search starts at 1 because item 0 holds the same value as black in item 9; black therefore
// answers 9, and 0 is left to mean no match.
int32_t GridColorItemOf(TColor colour)
{
    for (int32_t i = 1; i < int32_t(GridColorItems.size()); ++i)
        if (GridColorItems[size_t(i)] == colour)
            return i;
    return 0;
}

int32_t PressureCurveHeight(int32_t i, int32_t value, int32_t minimum, int32_t maximum)
{
    // Both bounds are kept in bytes.
    const uint8_t lo = uint8_t(std::lrint(minimum / 100.0 * 168));
    // 100 percent is 168 steps, which still fits a byte; 50 percent becomes 84.
    const uint8_t hi = uint8_t(std::lrint(maximum / 100.0 * 168));
    const float e = float(value) / 100.0f;
    // With value 200 the exponent is 2, so step 84 gives 0.5 * 0.5 * 168 + 0.5 = 42.5 and is cut
    // to 42. Value 100 gives a straight line.
    const float g = std::pow(float(i) / 168.0f, e) * 168.0f + 0.5f;
    if (g < lo)
        return lo;
    if (g >= hi)
        return hi;
    return int32_t(g);
}

void DrawPressureCurvePreview(QImage& image, int32_t value, int32_t minimum, int32_t maximum)
{
    if (image.isNull())
        return;
    QPainter painter(&image);
    const QColor face = QColor(240, 240, 240);
    painter.fillRect(image.rect(), face);
    painter.setPen(QColor(128, 128, 128));
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(QPoint(20, 0), QPoint(image.width() - 20 - 1, image.height() - 40 - 1)));
    painter.setPen(QColor(192, 192, 192));
    // The lines quarter the 180-pixel box that starts at x 20: 20 + 45 = 65, then 110 and 155.
    for (int x : {65, 110, 155})
        painter.drawLine(x, 1, x, 178);
    for (int y : {45, 90, 135})
        painter.drawLine(21, y, 198, y);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QString horizontal = TranslateText(QStringLiteral("Stiftdruck: 0% - 100%"));
    const int wh = painter.fontMetrics().horizontalAdvance(horizontal);
    painter.drawText(20 + (180 - wh) / 2, 184 + painter.fontMetrics().ascent(), horizontal);
    const QString vertical = TranslateText(QStringLiteral("Umsetzung: 0% - 100%"));
    const int wv = painter.fontMetrics().horizontalAdvance(vertical);
    painter.save();
    // After the turn by -90 degrees the text runs upwards, so its start is placed below the middle
    // of the box by half its width.
    painter.translate(2, 180 - (180 - wv) / 2);
    painter.rotate(-90);
    painter.drawText(0, painter.fontMetrics().ascent(), vertical);
    painter.restore();
    // The curve starts 6 pixels inside the box's lower left corner, which leaves 180 - 12 = 168
    // pixels for its steps.
    QPoint last(26, 174);
    for (int32_t i = 1; i <= 168; ++i) {
        const QPoint next(26 + i, 174 - PressureCurveHeight(i, value, minimum, maximum));
        painter.drawLine(last, next);
        last = next;
    }
}

void DrawCheckerPreview(QImage& image, int32_t size, int32_t style)
{
    if (image.isNull())
        return;
    FillCheckerboard(image, size, style);
    QPainter painter(&image);
    painter.setPen(QColor(129, 129, 129));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
}

uint64_t GetTotalPhysicalMemory()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // The kernel counts totalram in units of mem_unit bytes; both factors are widened first so
    // that the product is formed in 64 bits.
    return uint64_t(info.totalram) * uint64_t(info.mem_unit);
}

QString MemoryUsageLabel(uint64_t totalBytes, int32_t percent, uint64_t maxAllowedBytes)
{
    const int64_t total = std::llrint(double(totalBytes) / 1024.0 / 1024.0);
    const int64_t limit = std::llrint(double(maxAllowedBytes) / 1024.0 / 1024.0);
    // With 8192 MB in total, 50 percent and a limit of 2048 MB, the 4096 MB worked out are cut to
    // 2048.
    const int64_t used = std::min<int64_t>(std::llrint(double(total) * percent / 100.0), limit);
    QString text = TranslateText(QStringLiteral("%%  (%d MB von insgesamt %d MB)"));
    // The doubled percent sign is parked as character 1 so that the searches for "%d" cannot hit
    // part of it.
    text.replace(QStringLiteral("%%"), QStringLiteral("\x01"));
    text = text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(used));
    text = text.replace(text.indexOf(QStringLiteral("%d")), 2, QString::number(total));
    text.replace(QChar(1), QChar(u'%'));
    return text;
}

uint16_t ProxyPortFromText(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return 3128;
    return uint16_t(std::clamp<qlonglong>(value, 20, 65535));
}

bool AcceptDefaultFolder(const QString& text, QString& folder)
{
    QString path = text;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (!path.isEmpty() && !QFileInfo(path).isDir())
        return false;
    // Reached only for an accepted path; after a refusal the caller's folder string is unchanged.
    folder = path;
    return true;
}

bool AcceptSwapFolder(const QString& text)
{
    if (text.isEmpty())
        return false;
    // The trailing slash has to go before lstat, which would otherwise follow a link to its target
    // and see a folder.
    QString path = text;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}
