/*
 * Small free functions for clamping, cleaning up file names and message texts, measuring and
 * drawing text, and reading the modifier keys. They work on their arguments and keep no state
 * between calls. The exception is StringBufferProvider, a global that has to be set before
 * CopyToStringBuffer can hand out a buffer. The text functions build a new string and leave their
 * input unchanged.
 */
#include "foundation/CVUtilsLib.h"

#include "foundation/AppEnvironment.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

// With crossed bounds the last step decides: ClampInt(5, 10, 3) goes from 5 to 10 to 3, while
// ClampIntMaxFirst(5, 10, 3) goes from 5 to 3 to 10.
int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

int32_t ClampIntMaxFirst(int32_t value, int32_t low, int32_t high)
{
    // Cut to high first, then raise to low, so that low wins when the bounds cross.
    if (value > high)
        value = high;
    if (value < low)
        value = low;
    return value;
}

// NaN fails both comparisons and is returned unchanged.
float ClampSingle(float value, float low, float high)
{
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    return value;
}

// The fraction is cut toward zero, so -2.7 gives -2 within the range -5 to 5. NaN fails both tests
// and ends at low.
int32_t ClampSingleToInt(int32_t low, int32_t high, float x)
{
    if (float(low) <= x && x <= float(high))
        return int32_t(std::trunc(x));
    if (x > float(high))
        return high;
    return low;
}

bool IsBetween(int32_t low, int32_t value, int32_t high)
{
    return low <= value && value <= high;
}

bool IsBetweenSingle(float low, float value, float high)
{
    return low <= value && value <= high;
}

bool PointsWithinDistance(const QPoint& a, const QPoint& b, int32_t distance)
{
    // The differences are taken in 64 bits, since two far-apart int coordinates could overflow an
    // int. The test is strict: offsets 3 and 4 give 25, which is not within distance 5.
    const int64_t dx = int64_t(a.x()) - b.x();
    const int64_t dy = int64_t(a.y()) - b.y();
    return dx * dx + dy * dy < int64_t(distance) * distance;
}

QString RemoveInvalidFileNameChars(const QString& text)
{
    static const QString invalid = QStringLiteral("<>?\"|*:\\/");
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!invalid.contains(c))
            result.append(c);
    // Trimming comes last because removing characters can expose blanks: "?: name" first becomes "
    // name", then "name". The result can be empty.
    return result.trimmed();
}

QString StripTrailingBackslash(const QString& text)
{
    if (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        return text.left(text.size() - 1);
    return text;
}

QString RemoveFileExtension(const QString& fileName)
{
    // Searching from the end finds the last dot first: "a.tar.gz" gives "a.tar". In "dir.x/file"
    // the "/" stops the search before the folder's dot is reached. A name such as ".profile"
    // becomes empty.
    for (qsizetype i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName.at(i);
        if (c == QLatin1Char('.'))
            return fileName.left(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            break;
    }
    return fileName;
}

QString FoldDoubleBackslashes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        result.append(text.at(i));
        // The second delimiter of a pair is skipped and not compared again, so "///" becomes "//"
        // and not "/".
        if (text.at(i) == QLatin1Char('/') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('/'))
            ++i;
    }
    return result;
}

QString FormatMessageText(const QString& format, const QStringList& args)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) == QLatin1Char('%') && i + 1 < format.size()
            && (format.at(i + 1) == QLatin1Char('s') || format.at(i + 1) == QLatin1Char('d'))) {
            // Inserted arguments are not scanned for markers, so a "%s" inside an argument stays
            // as text. With the single argument "A", "%s-%s" gives "A-".
            if (next < args.size())
                result += args.at(next);
            ++next;
            ++i;
            continue;
        }
        result += format.at(i);
    }
    return result;
}

int32_t IndexOfExactText(const QString& text, const QStringList& texts, int32_t highIndex)
{
    // The start is held to the last element, so a highIndex past the end is allowed; an empty list
    // starts at -1 and skips the loop.
    for (int32_t i = std::min<int64_t>(highIndex, texts.size() - 1); i >= 0; --i)
        if (texts.at(i) == text)
            return i;
    return 2147483647;
}

bool IsFontInUse(const QString& name)
{
    return IsFontInstalled(name);
}

TCVStringBufferProvider StringBufferProvider;

char16_t* CopyToStringBuffer(const QString& text)
{
    // Calling an empty std::function would throw, so a missing provider is reported as nullptr
    // instead.
    if (!StringBufferProvider)
        return nullptr;
    // One unit more than the text for the closing zero, which is written separately after the
    // copy.
    char16_t* buffer = StringBufferProvider(int32_t(text.size()) + 1);
    if (buffer == nullptr)
        return nullptr;
    std::memcpy(buffer, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    buffer[text.size()] = u'\0';
    return buffer;
}

void SetDefaultGUIFont(QFont& font)
{
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // pointSizeF() is not positive when the font was sized in pixels, so the branch keeps the unit
    // the font was set up with.
    if (font.pointSizeF() > 0) {
        const qreal size = font.pointSizeF();
        font.setFamilies(system.families());
        font.setFamily(system.family());
        font.setPointSizeF(size);
    } else {
        const int size = font.pixelSize();
        font.setFamilies(system.families());
        font.setFamily(system.family());
        font.setPixelSize(size);
    }
}

QSize GetTextSize(const QFontMetrics& metrics, const QString& text)
{
    // The font's height does not depend on the text, so without this test an empty text would
    // still get a height.
    if (text.isEmpty())
        return {0, 0};
    return {metrics.horizontalAdvance(text), metrics.height()};
}

int32_t CanvasTextWidth(const QPainter& painter, const QString& text)
{
    return painter.fontMetrics().horizontalAdvance(text);
}

int32_t GetCanvasTextWidth(const QPainter& painter, const QString& text)
{
    return CanvasTextWidth(painter, text);
}

QPoint CanvasTextOut(QPainter& painter, int32_t x, int32_t y, const QString& text)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int32_t width = metrics.horizontalAdvance(text);
    int32_t drawX = x;
    if (painter.layoutDirection() == Qt::RightToLeft)
        drawX += width + 1;
    // drawText takes the baseline, so the ascent is added to make y the top edge: y = 10 with an
    // ascent of 12 draws at 22. The returned position leaves out the right-to-left shift.
    painter.drawText(QPoint(drawX, y + metrics.ascent()), text);
    return {x + width, y};
}

QVector<QRgb> CreateGrayscalePalette()
{
    QVector<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(i, i, i);
    return table;
}

uint8_t GetModifierKeys()
{
    // Asks for the keys held at this moment, not the state left by the last event received. Shift
    // with Ctrl gives 1 | 4 = 5.
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    uint8_t keys = 0;
    if (held & Qt::ShiftModifier)
        keys |= mkShift;
    if (held & Qt::AltModifier)
        keys |= mkAlt;
    if (held & Qt::ControlModifier)
        keys |= mkCtrl;
    return keys;
}
