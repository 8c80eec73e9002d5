/*
 * Builds gradient files byte by byte and checks how TCVGradientLibrary reads, repairs, rejects and
 * writes them back. Two further tests need no file: one makes gradients out of the pixels of a
 * selection, the other recolours a layer through a gradient. Both reach their input through global
 * hooks, which the tests fill with lambdas that refer to local objects. GradientBytes makes one
 * item, GradientFile puts the header in front of the items, and the library under test then loads
 * the result with Reload.
 */
#include "presets/GradientLib.h"

#include "PresetTestSupport.h"

#include "engine/AreaIteratorLib.h"
#include "engine/FGE_BitmapLayer.h"
#include "engine/FGE_Layers.h"
#include "engine/FGE_Selection.h"

#include <climits>
#include <cmath>
#include <memory>

namespace {

// Fixes the byte order to little-endian, so the test files are the same on every host.
QByteArray FloatBytes(float v)
{
    char b[4];
    qToLittleEndian<float>(v, b);
    return QByteArray(b, 4);
}

// Holds only what the cases vary; GradientBytes gives each segment the same two colours.
struct TTestSegment {
    uint8_t Blend;
    float Start, Middle, End;
};

// One stored gradient: head, name, preview, segments.
QByteArray GradientBytes(uint8_t type, int16_t angle, uint8_t kind, const QString& name,
                         const std::vector<TTestSegment>& segments, int32_t storedCount = INT32_MIN)
{
    QByteArray data;
    data.append(static_cast<char>(type));
    char a[2];
    qToLittleEndian<int16_t>(angle, a);
    data.append(a, 2);
    data.append(static_cast<char>(kind));
    // INT32_MIN stands for "count the segments", which leaves other negative numbers free as
    // damaged counts: -5 is stored as it is, and 1000 can be stored with a single segment.
    data += Int32Bytes(storedCount != INT32_MIN ? storedCount : static_cast<int32_t>(segments.size()));
    data += MakePresetNameField(name);
    data += QByteArray(GradientPreviewBytes, '\x40');
    for (const TTestSegment& s : segments) {
        data.append(static_cast<char>(s.Blend));
        data += FloatBytes(s.Start) + FloatBytes(s.Middle) + FloatBytes(s.End);
        // Left colour, then right colour, four floats each with alpha last. A segment thus takes 1
        // + 3 * 4 + 8 * 4 = 45 bytes.
        for (float c : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f})
            data += FloatBytes(c);
    }
    return data;
}

QByteArray GradientFile(const std::vector<QByteArray>& items)
{
    QByteArray data = MakePresetFileHeader("GRD", 30, static_cast<int32_t>(items.size()));
    for (const QByteArray& item : items)
        data += item;
    return data;
}

class GradientLibTest : public PresetFolders
{
protected:
    QString DefaultFile() { return Factory("Gradients") + "/Default Gradients.grd"; }
};

TEST_F(GradientLibTest, ItemsReadWithTheirFieldsMappedAndWriteBackTheSame)
{
    WriteBytes(DefaultFile(), GradientFile({
                                  GradientBytes(2, -90, 0, "Plain", {}),
                                  GradientBytes(9, 370, 1, "Odd type", {}),
                                  GradientBytes(5, 45, 2, "Two", {{200, 0.0f, 0.25f, 0.5f}, {1, 0.5f, 0.75f, 1.0f}}),
                                  GradientBytes(3, 0, 5, "Odd kind", {}),
                              }));
    TCVGradientLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 4);
    struct Case {
        uint8_t type;
        int32_t angle;
        uint8_t kind;
        int32_t segments;
    };
    // Unknown values fall back to 0: type 9 and kind 5 both read as 0. The angle is not brought
    // into a circle, so 370 and -90 stay.
    const Case expected[] = {{2, -90, 0, 0}, {0, 370, 1, 0}, {5, 45, 2, 2}, {3, 0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        const TCVGradientItem* g = library.GetGradientItem(i);
        EXPECT_EQ(g->GradientType, expected[i].type) << i;
        EXPECT_EQ(g->Angle, expected[i].angle) << i;
        EXPECT_EQ(g->Kind, expected[i].kind) << i;
        EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*g), expected[i].segments) << i;
        // Offset points just past the name field, at the first preview byte. Searching for the
        // name field works because no two items here share a name.
        EXPECT_EQ(g->Offset, ReadBytes(DefaultFile()).indexOf(MakePresetNameField(g->Name)) + PresetNameFieldSize) << i;
    }
    const TCVGradientItem* two = library.GetGradientItem(2);
    EXPECT_EQ(two->FirstSegment->Blend, 0);  // 200 reads as linear
    EXPECT_EQ(two->FirstSegment->Next->Blend, 1);
    EXPECT_EQ(two->FirstSegment->Next->RightColor.Alpha, 0.5f);
    EXPECT_EQ(library.PreviewImages().Images.size(), 4u);
    // The preview is taken from the stored bytes, all 0x40, and not drawn anew from the segments;
    // the mask drops the alpha byte.
    EXPECT_EQ(library.PreviewImages().Images[0].pixel(3, 3) & 0xFFFFFF, 0x404040u);

    // Written back: the kinds' items keep their head; a negative angle keeps its low 16 bits.
    for (int i = 0; i < 4; ++i) {
        // The copies are new items without a file, so AddItem puts them into the user's "Custom
        // Gradients.grd". A second library then reads them from disk, behind the four factory
        // items.
        auto copy = TCVGradientLibrary::CreateItem("Copy " + QString::number(i), library.GetGradientItem(i));
        ASSERT_TRUE(library.AddItem(std::move(copy)));
    }
    TCVGradientLibrary reread;
    reread.Reload();
    ASSERT_EQ(reread.GetCount(), 8);
    for (int i = 0; i < 4; ++i) {
        const TCVGradientItem* g = reread.GetGradientItem(4 + i);
        EXPECT_EQ(g->GradientType, expected[i].type) << i;
        EXPECT_EQ(g->Angle, expected[i].angle) << i;
        EXPECT_EQ(g->Kind, expected[i].kind) << i;
        EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*g), expected[i].segments) << i;
    }
    // A kind 0 item stores a count of 0 and nothing after its preview.
    const QByteArray user = ReadBytes(User("Gradients") + "/Custom Gradients.grd");
    // Skips the 8 bytes of the file header and the 4 of type, angle and kind, which leads to the
    // first item's segment count.
    EXPECT_EQ(user.mid(8 + 4, 4), Int32Bytes(0));
    // Each item has 8 bytes of head, the name and the preview; only the copy of "Two" adds
    // segments, two of them.
    EXPECT_EQ(user.size(), 8 + 4 * (8 + PresetNameFieldSize + GradientPreviewBytes) + 2 * GradientSegmentSize);
}

TEST_F(GradientLibTest, SegmentsStoredWithAPlainOrColourKindArePassedOver)
{
    // Kinds 0 and 1 have no segments; bytes stored for them, even ones that
    // would not pass as segments, are skipped and the next item reads whole.
    const std::vector<TTestSegment> stray = {{0, 0.7f, 0.1f, 5.0f}, {0, 0.0f, 0.5f, 1.0f}};
    WriteBytes(DefaultFile(), GradientFile({
                                  GradientBytes(0, 10, 0, "Plain", stray),
                                  GradientBytes(0, 20, 1, "Colour", {stray[0]}),
                                  GradientBytes(0, 30, 2, "After", {{1, 0.0f, 0.5f, 1.0f}}),
                              }));
    TCVGradientLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 3);
    EXPECT_TRUE(UnknownErrors.empty());
    EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*library.GetGradientItem(0)), 0);
    EXPECT_EQ(TCVGradientLibrary::GetSegmentCount(*library.GetGradientItem(1)), 0);
    // A skip of the wrong length would start this item inside the stray bytes, so its name, angle
    // and segment all have to come out right.
    const TCVGradientItem* after = library.GetGradientItem(2);
    EXPECT_EQ(after->Name, QStringLiteral("After"));
    EXPECT_EQ(after->Angle, 30);
    ASSERT_EQ(TCVGradientLibrary::GetSegmentCount(*after), 1);
    EXPECT_EQ(after->FirstSegment->Blend, 1);
}

TEST_F(GradientLibTest, DamagedFilesKeepTheWholeGradientsBeforeTheDamage)
{
    const QByteArray good = GradientBytes(0, 0, 2, "Good", {{0, 0.0f, 0.5f, 1.0f}});
    // The field "kept" is the number of gradients that must survive, counted from the start of the
    // file.
    struct Case {
        const char* what;
        QByteArray bytes;
        int32_t kept;
    };
    // Segments must follow each other without a gap, hold their middle between start and end, and
    // reach 1.0. The truncated file ends 100 bytes into its second gradient. In the last case the
    // third gradient is whole but lost too, since reading stops at the first damage.
    const std::vector<Case> damaged = {
        {"count beyond the file", GradientFile({GradientBytes(0, 0, 2, "Big", {{0, 0.0f, 0.5f, 1.0f}}, 1000)}), 0},
        {"negative count", GradientFile({GradientBytes(0, 0, 2, "Neg", {}, -5)}), 0},
        {"gap between segments", GradientFile({GradientBytes(0, 0, 2, "Gap", {{0, 0.0f, 0.2f, 0.4f}, {0, 0.6f, 0.8f, 1.0f}})}), 0},
        {"middle outside", GradientFile({GradientBytes(0, 0, 2, "Mid", {{0, 0.0f, 1.5f, 1.0f}})}), 0},
        {"not a number", GradientFile({GradientBytes(0, 0, 2, "NaN", {{0, 0.0f, std::nanf(""), 1.0f}})}), 0},
        {"short of the end", GradientFile({GradientBytes(0, 0, 2, "Short", {{0, 0.0f, 0.2f, 0.9f}})}), 0},
        {"truncated", GradientFile({good, good}).left(8 + good.size() + 100), 1},
        {"bad second", GradientFile({good, GradientBytes(0, 0, 2, "Mid", {{0, 0.0f, 1.5f, 1.0f}}), good}), 1},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.what);
        // The fixture collects errors over the whole test, so without clearing the next case would
        // see those of the one before.
        UnknownErrors.clear();
        UnknownErrorFiles.clear();
        WriteBytes(DefaultFile(), c.bytes);
        TCVGradientLibrary library;
        // Loads as if the program were starting, where the damage still must not end it, as
        // EndedTheProgram checks below.
        library.SetStartupFlag(true);
        library.Reload();
        ASSERT_EQ(library.GetCount(), c.kept);
        if (c.kept > 0) {
            EXPECT_EQ(library.GetItem(0)->Name, "Good");
        }
        // Previews stay in step with the items: the gradient that failed leaves no image behind.
        EXPECT_EQ(library.PreviewImages().Images.size(), size_t(c.kept));
        EXPECT_EQ(UnknownErrors, std::vector<int32_t>{26});
        EXPECT_EQ(UnknownErrorFiles, QStringList {"Default Gradients.grd"});
        EXPECT_FALSE(EndedTheProgram);
        EXPECT_FALSE(library.LastError().isEmpty());
    }
}

TEST_F(GradientLibTest, AddFromSelectionKeepsEveryRunsColour)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> row;  // 0xAARRGGBB
        int bytesPerPixel;
        std::vector<std::pair<float, uint32_t>> segments;  // end, colour at both ends
    };
    const uint32_t A = 0xFF102030, B = 0x80405060;
    // The inner ends fit the pixels so far divided by the width plus one: 2 / 5 = 0.4 for A A B B,
    // and 1 / 4 and 2 / 4 for A B A. The last segment is drawn out to 1.0.
    const std::vector<Case> cases = {
        {"equal", {A, A, A, A}, 3, {{1.0f, A}}},
        {"A A B B", {A, A, B, B}, 4, {{0.4f, A}, {1.0f, B}}},
        {"A B A", {A, B, A}, 3, {{0.25f, A}, {0.5f, B | 0xFF000000}, {1.0f, A}}},
    };
    TCVSelectedPixels selected;
    // Stands in for copying from a layer and ignores its first argument, which is why
    // AddFromSelection can be given a null layer. It refers to "selected", so each case only has
    // to refill that.
    PresetServices.CopySelectedLayerPixels = [&](void*, TCVSelectedPixels& out) {
        out = selected;
        return true;
    };
    TCVGradientLibrary library;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selected = {};
        selected.Width = static_cast<int32_t>(c.row.size());
        selected.Height = 2;
        selected.BytesPerPixel = c.bytesPerPixel;
        // The second row holds the inverted colours, so a gradient made from anything but the
        // first row fails. Bytes go in lowest first: 0xFF102030 becomes 30 20 10, plus FF when
        // there are four.
        for (int r = 0; r < 2; ++r)
            for (uint32_t p : c.row)
                for (int i = 0; i < c.bytesPerPixel; ++i)
                    selected.Pixels.push_back(static_cast<uint8_t>((r == 0 ? p : ~p) >> (8 * i)));
        ASSERT_TRUE(library.AddFromSelection(c.name, nullptr));
        const TCVGradientItem* g = library.GetGradientItem(library.IndexOfName(c.name));
        ASSERT_EQ(TCVGradientLibrary::GetSegmentCount(*g), static_cast<int32_t>(c.segments.size()));
        const TCVGradientSegment* s = g->FirstSegment;
        float start = 0.0f;
        for (const auto& [end, colour] : c.segments) {
            // Pixels of three bytes carry no alpha, so their colours come back opaque.
            const uint32_t expected = c.bytesPerPixel == 3 ? colour | 0xFF000000 : colour;
            // Compared exactly: a segment has to start on the very float at which the one before
            // ended, which is why "start" is taken from the segment and not from the table.
            EXPECT_EQ(s->Start, start);
            EXPECT_FLOAT_EQ(s->End, end);
            EXPECT_FLOAT_EQ(s->Middle, (start + end) / 2);
            EXPECT_EQ(GradientColorToColor(s->LeftColor), expected);
            EXPECT_EQ(GradientColorToColor(s->RightColor), expected);
            start = s->End;
            s = s->Next;
        }
    }
    // The first case already added a gradient of this name, so a second one is refused although
    // the pixels are still there.
    EXPECT_FALSE(library.AddFromSelection("equal", nullptr));
}

TEST_F(GradientLibTest, GradientMapRecoloursTheSelectedPixelsByLuminance)
{
    TFGELayerCollection layers;
    TFGESelection selection;
    // The mask covers x 0 to 2 of a layer four pixels wide, which leaves the last pixel outside
    // the selection.
    selection.SetMaskSize(3, 1, 0, 0);
    selection.Mask()->FillGray(255);
    ActiveAreaIteratorFormHook = [&] {
        TCVAreaIteratorForm form;
        form.Selection = &selection;
        form.HasViewer = true;
        return form;
    };
    // From red to green: entry 0 red, entry 255 green.
    TCVGradientRecord gradient;
    GradientInitSegments(gradient, gkSegments);
    GradientAddSegment(gradient, {1, 0, 0, 1}, 0.0f, 0.5f, 1.0f, {0, 1, 0, 1}, gbLinear);
    for (uint8_t format : {pfRGB, pfRGBA}) {
        SCOPED_TRACE(int(format));
        auto* layer = layers.Add<TFGEBitmapLayer>();
        layer->Bitmap()->SetSize(4, 1, format);
        layer->SetLocation({0, 0, 4, 1});
        // white, black, transparent white, white outside the selection
        const uint32_t pixels[4] = {0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0xFFFFFFFF};
        const int bpp = FormatBytesPerPixel(format);
        std::vector<uint8_t> bytes;
        for (uint32_t p : pixels)
            for (int i = 0; i < bpp; ++i)
                bytes.push_back(static_cast<uint8_t>(p >> (8 * i)));
        // The corners are inclusive, so 0 to 3 means four pixels, and the last argument is the
        // length of a row in bytes.
        TileManagerWriteRect(layer->Bitmap()->TileManager(), 0, 0, 3, 0, bytes.data(), 4 * bpp);
        TCVGradientLibrary::ApplyGradientMap(layer, &gradient);
        TileManagerReadRect(layer->Bitmap()->TileManager(), 0, 0, 3, 0, bytes.data(), 4 * bpp);
        // Puts the three colour bytes together and leaves alpha out, so one set of expected values
        // serves both formats.
        auto at = [&](int x) {
            uint32_t v = 0;
            for (int i = 0; i < 3; ++i)
                v |= uint32_t(bytes[x * bpp + i]) << (8 * i);
            return v;
        };
        // White has luminance 255 and takes the green end; black has 0 and takes the red one.
        EXPECT_EQ(at(0), 0x00FF00u);
        EXPECT_EQ(at(1), 0xFF0000u);
        // Without an alpha channel this pixel is plain white and is mapped to green; with one it
        // is fully transparent and keeps its colour.
        EXPECT_EQ(at(2), format == pfRGB ? 0x00FF00u : 0xFFFFFFu);
        EXPECT_EQ(at(3), 0xFFFFFFu);
        // Mapping replaces the colour and keeps alpha. Byte 3 is the first pixel's alpha only with
        // four bytes a pixel; otherwise it belongs to the second pixel.
        if (format == pfRGBA)
            EXPECT_EQ(bytes[3], 0xFF);
    }
    // The hook is global and refers to the local selection, so it must not outlive this test.
    ActiveAreaIteratorFormHook = nullptr;
}

}  // namespace
