/*
 * Checks the conversion between Windows-1252 bytes and Unicode, for single characters and for
 * whole strings.
 */
#include "platform/Win1252Codec.h"

#include <gtest/gtest.h>

TEST(Win1252Codec, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes(1, char(b));
        const QString text = Win1252Codec::Decode(bytes);
        // Stops at the first byte that does not decode to exactly one UTF-16 unit.
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(Win1252Codec::Encode(text), bytes) << "byte " << b;
    }
}

TEST(Win1252Codec, HighControlRangeMapsAsWindows)
{
    struct Case { uint8_t byte; char16_t unicode; };
    const Case cases[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x85, 0x2026}, {0x88, 0x02C6},
        {0x8A, 0x0160}, {0x8C, 0x0152}, {0x8E, 0x017D}, {0x91, 0x2018}, {0x93, 0x201C},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x99, 0x2122}, {0x9C, 0x0153}, {0x9F, 0x0178},
        // the five bytes the code page leaves undefined pass through as C1 controls
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D},
        {0xA0, 0x00A0}, {0xC4, 0x00C4}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win1252Codec::ByteToUnicode(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(Win1252Codec::UnicodeToByte(c.unicode), int(c.byte)) << int(c.byte);
    }
}

TEST(Win1252Codec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    const QString text = QStringLiteral("a\u0080b\u0101c\u4E2D") + QString::fromUcs4(U"\U0001F600") + QChar(0xD800) + "z";
    // U+0080 has no byte, since 0x80 stands for the euro sign. The three marks after c are U+4E2D,
    // the emoji and the lone surrogate, so a surrogate pair gives one mark, not two.
    EXPECT_EQ(Win1252Codec::Encode(text), QByteArray("a?b?c???z"));
    // Characters above U+00FF still encode if the code page has them: U+20AC becomes 0x80 and
    // U+0178 becomes 0x9F.
    EXPECT_EQ(Win1252Codec::Encode(QStringLiteral("\u20AC\u00E9\u0178")), QByteArray("\x80\xE9\x9F"));
}
