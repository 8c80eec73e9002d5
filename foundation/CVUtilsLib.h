#pragma once

// Small helpers shared by the user interface and the engine: clamping and range
// tests, file-name text clean-up, the program's user-interface font, text
// measuring and drawing on a painter, and the keyboard state.

#include <QFont>
#include <QPoint>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>

class QFontMetrics;
class QPainter;

// ---- Numbers

// Raised to low first, then cut to high (high wins when low > high).
int32_t ClampInt(int32_t value, int32_t low, int32_t high);
// Cut to high first, then raised to low (low wins when low > high).
int32_t ClampIntMaxFirst(int32_t value, int32_t low, int32_t high);
float ClampSingle(float value, float low, float high);
// trunc(x) when low <= x <= high, else high above the range, else low.
int32_t ClampSingleToInt(int32_t low, int32_t high, float x);
constexpr uint8_t ClampByte(int32_t value) noexcept
{
    return value < 0 ? 0 : (value > 255 ? 255 : static_cast<uint8_t>(value));
}
bool IsBetween(int32_t low, int32_t value, int32_t high);
bool IsBetweenSingle(float low, float value, float high);
// Whether the squared distance of the points is below distance squared.
bool PointsWithinDistance(const QPoint& a, const QPoint& b, int32_t distance);

// ---- Texts and file names

// Without every '<', '>', '?', '"', '|', '*', ':', '\' and '/', then trimmed.
QString RemoveInvalidFileNameChars(const QString& text);
// Without one final path delimiter "/"; the root "/" stays as it is.
QString StripTrailingBackslash(const QString& text);
// Cut before the last "." when no "/", "\" or ":" follows it; unchanged otherwise.
QString RemoveFileExtension(const QString& fileName);
// Every pair of path delimiters "//" replaced by one, in one pass from the left.
QString FoldDoubleBackslashes(const QString& text);
// Index of the last element equal to text (case-sensitive), searching from
// highIndex down; 2147483647 when there is none.
int32_t IndexOfExactText(const QString& text, const QStringList& texts, int32_t highIndex);

// The format with each "%s" and "%d" replaced, in order, by the next argument
// (a translated format keeps its markers); a marker without an argument
// becomes empty.
QString FormatMessageText(const QString& format, const QStringList& args);

// Whether the installed-font list of the program environment holds the name
// (compared upper-cased); the same test as IsFontInstalled.
bool IsFontInUse(const QString& name);

// ---- Plug-in string ring

// The slot provider of the plug-in string ring: returns a buffer of at least
// charCount UTF-16 characters that stays valid until the ring reuses it. The
// plug-in host sets it when it starts; without it texts for plug-ins cannot be
// handed out.
using TCVStringBufferProvider = std::function<char16_t*(int32_t charCount)>;
extern TCVStringBufferProvider StringBufferProvider;

// A zero-terminated copy of the text in the next slot of the ring; nullptr when
// no provider is set or it gave no buffer.
char16_t* CopyToStringBuffer(const QString& text);

// ---- UI font and text

// Keeps the font's size and gives it the program's user-interface face (the
// desktop's general font).
void SetDefaultGUIFont(QFont& font);

// Width and height of the text in the font; (0, 0) for an empty text.
QSize GetTextSize(const QFontMetrics& metrics, const QString& text);
// Width of the text in the painter's current font.
int32_t CanvasTextWidth(const QPainter& painter, const QString& text);
int32_t GetCanvasTextWidth(const QPainter& painter, const QString& text);
// Draws the text with its top-left corner at (x, y) (shifted right by the text
// width + 1 when the painter lays out right to left) and returns the new pen
// position (x + text width, y).
QPoint CanvasTextOut(QPainter& painter, int32_t x, int32_t y, const QString& text);

// ---- Graphics and keyboard

// A 256-entry grey colour table, entry i = (i, i, i).
QVector<QRgb> CreateGrayscalePalette();

enum : uint8_t {
    mkShift = 1,
    mkAlt = 2,
    mkCtrl = 4,
};
// The modifier keys held now: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
uint8_t GetModifierKeys();
