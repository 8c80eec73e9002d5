/*
 * Pins the edge behaviour of small helpers for clamping, file name text, list lookup, text
 * measuring and a grey palette. The tests share no data, but the buffer copy test swaps the global
 * StringBufferProvider and must leave it null. The font test needs a QGuiApplication to exist
 * before it runs.
 */
#include "foundation/CVUtilsLib.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(CVUtilsLib, ClampsResolveCrossedBoundsDifferently)
{
    // With minimum 10 above maximum 3 the bound applied last wins: 3 here, 10 in ClampIntMaxFirst.
    EXPECT_EQ(ClampInt(5, 10, 3), 3);
    EXPECT_EQ(ClampIntMaxFirst(5, 10, 3), 10);
    EXPECT_EQ(ClampInt(-4, 0, 9), 0);
    EXPECT_EQ(ClampIntMaxFirst(12, 0, 9), 9);
    // The bounds come first here and the value last. Fractions are cut toward zero, so -2.9 gives
    // -2, not the floor -3.
    EXPECT_EQ(ClampSingleToInt(0, 100, 99.7f), 99);
    EXPECT_EQ(ClampSingleToInt(0, 100, 150.f), 100);
    EXPECT_EQ(ClampSingleToInt(0, 100, -3.f), 0);
    EXPECT_EQ(ClampSingleToInt(-10, 10, -2.9f), -2);
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(300), 255);
    EXPECT_TRUE(PointsWithinDistance({0, 0}, {3, 4}, 6));
    // The distance is exactly 5, so the limit itself counts as outside.
    EXPECT_FALSE(PointsWithinDistance({0, 0}, {3, 4}, 5));
}

TEST(CVUtilsLib, FileNameTexts)
{
    EXPECT_EQ(RemoveInvalidFileNameChars(QStringLiteral("  a<b>c?d\"e|f*g:h\\i/j  ")), QStringLiteral("abcdefghij"));
    EXPECT_EQ(StripTrailingBackslash(QStringLiteral("/home/x/")), QStringLiteral("/home/x"));
    EXPECT_EQ(StripTrailingBackslash(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(StripTrailingBackslash(QString()), QString());
    // A dot in a folder name starts no extension, with either kind of separator.
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("/a.b/file")), QStringLiteral("/a.b/file"));
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("/a.b/file.tar.gz")), QStringLiteral("/a.b/file.tar"));
    EXPECT_EQ(RemoveFileExtension(QStringLiteral("C:\\x.y\\name")), QStringLiteral("C:\\x.y\\name"));
    // Pairs fold in one pass without rescanning: three slashes become one for the pair plus the
    // one left over.
    EXPECT_EQ(FoldDoubleBackslashes(QStringLiteral("a//b///c")), QStringLiteral("a/b//c"));
}

TEST(CVUtilsLib, IndexOfExactTextFindsTheLastMatchAtOrBelowTheHighIndex)
{
    const QStringList texts {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("c")};
    EXPECT_EQ(IndexOfExactText(QStringLiteral("a"), texts, 3), 2);
    EXPECT_EQ(IndexOfExactText(QStringLiteral("a"), texts, 1), 0);
    // The comparison is case-sensitive, and a miss gives the largest 32-bit integer rather than
    // -1.
    EXPECT_EQ(IndexOfExactText(QStringLiteral("b"), texts, 3), 2147483647);
    EXPECT_EQ(IndexOfExactText(QStringLiteral("c"), texts, 99), 3);
}

TEST(CVUtilsLib, CopyToStringBufferNeedsTheRing)
{
    StringBufferProvider = nullptr;
    EXPECT_EQ(CopyToStringBuffer(QStringLiteral("x")), nullptr);
    std::vector<char16_t> slot;
    StringBufferProvider = [&](int32_t n) {
        // The '#' fill exposes a missing terminator; two characters plus the zero need 3 units.
        slot.assign(size_t(n), u'#');
        return slot.data();
    };
    const char16_t* copy = CopyToStringBuffer(QStringLiteral("Ab"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"Ab");
    EXPECT_EQ(slot.size(), 3u);
    // The lambda refers to the local slot, so it must go before slot does.
    StringBufferProvider = nullptr;
}

TEST(CVUtilsLib, TextSizeAndPenPosition)
{
    QFont font;
    font.setPointSize(17);
    SetDefaultGUIFont(font);
    EXPECT_EQ(font.pointSize(), 17);
    const QFontMetrics metrics(font);
    EXPECT_EQ(GetTextSize(metrics, QString()), QSize(0, 0));
    EXPECT_EQ(GetTextSize(metrics, QStringLiteral("Hallo")).width(), metrics.horizontalAdvance(QStringLiteral("Hallo")));

    QImage image(200, 50, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    const int32_t width = CanvasTextWidth(painter, QStringLiteral("Hallo"));
    EXPECT_GT(width, 0);
    EXPECT_EQ(CanvasTextOut(painter, 5, 7, QStringLiteral("Hallo")), QPoint(5 + width, 7));
}

TEST(CVUtilsLib, GrayscalePalette)
{
    const QVector<QRgb> table = CreateGrayscalePalette();
    ASSERT_EQ(table.size(), 256);
    EXPECT_EQ(table[0], qRgb(0, 0, 0));
    EXPECT_EQ(table[200], qRgb(200, 200, 200));
}
