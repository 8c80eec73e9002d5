// The captured-tip, custom-shape and image-stamp libraries.

#include "presets/CapturedLib.h"
#include "presets/CustomShapeLib.h"
#include "presets/ImagestampLib.h"
#include "presets/PresetJpegLib.h"

#include "PresetTestSupport.h"

#include <QFile>

#include <cmath>

namespace {

// Writes the float's bits least significant byte first on any host. No value is checked or
// changed, so a NaN reaches the file as it is, which one of the damage cases relies on.
QByteArray FloatBytes(float v)
{
    char b[4];
    qToLittleEndian<float>(v, b);
    return QByteArray(b, 4);
}

// Puts the height before the width, then the name, then the tip's bytes. The number of bytes isn't
// compared with width * height, so a file can declare a 40 x 40 tip and carry four bytes. The
// count in the header is the number of tips given.
QByteArray TipFile(const std::vector<std::pair<QString, std::vector<int>>>& tips, int32_t width, int32_t height)
{
    QByteArray data = MakePresetFileHeader("CBR", 30, static_cast<int32_t>(tips.size()));
    for (const auto& [name, bytes] : tips) {
        data += Int32Bytes(height) + Int32Bytes(width) + MakePresetNameField(name);
        for (int b : bytes)
            data.append(static_cast<char>(b));
    }
    return data;
}

// A negative count stands for the true number of points. Any other count is written as given, so a
// file may claim 99999 points and hold one.
QByteArray ShapeFile(const QString& name, const std::vector<std::pair<float, float>>& points, int32_t count = -1)
{
    QByteArray data = MakePresetFileHeader("CVH", 1, 1) + MakePresetNameField(name);
    data += Int32Bytes(count >= 0 ? count : static_cast<int32_t>(points.size()));
    for (const auto& [x, y] : points)
        data += FloatBytes(x) + FloatBytes(y);
    return data;
}

// Height comes before width, for the sheet and then for the frame. The five numbers take 20 bytes;
// with the name field the tests count 530 bytes for the whole head.
QByteArray StampHead(const QString& name, int32_t h, int32_t w, int32_t fh, int32_t fw, int32_t frames)
{
    return MakePresetNameField(name) + Int32Bytes(h) + Int32Bytes(w) + Int32Bytes(fh) + Int32Bytes(fw) +
           Int32Bytes(frames);
}

// Fills the sheet with h * w * 4 equal bytes, four for a pixel. The cast to qsizetype comes first,
// so the product is worked out in the wide type. Tag and version can be replaced to test the check
// of the file kind.
QByteArray StampFile(int32_t h, int32_t w, int32_t fh, int32_t fw, int32_t frames, const char* tag = "IMS",
                     uint8_t version = 20)
{
    return MakePresetFileHeader(tag, version, 1) + StampHead("Sheet", h, w, fh, fw, frames) +
           QByteArray(static_cast<qsizetype>(h) * w * 4, '\x7F');
}

class PresetKindsTest : public PresetFolders
{
};

TEST_F(PresetKindsTest, CapturedTipsLoadPreviewAndNameTheirIds)
{
    // Both tips are 4 x 4, so each has 16 bytes, one per pixel.
    WriteBytes(Factory("Captured") + "/Default Captured.cbr", TipFile({{"Full", std::vector<int>(16, 255)},
                                                                       {"Empty", std::vector<int>(16, 0)}}, 4, 4));
    TCVCapturedLibrary library;
    EXPECT_EQ(library.GetItemId(0), 0u);  // empty: no item -1 to read
    library.Reload();
    ASSERT_EQ(library.GetCount(), 2);
    // The two ends differ: an index below the list gives 0, one past its end gives the last item's
    // id. With two items, index 7 therefore means "Empty".
    EXPECT_EQ(library.GetItemId(-1), 0u);
    EXPECT_EQ(library.GetItemId(7), PresetId("Empty"));
    EXPECT_EQ(library.GetItemId(0), PresetId("Full"));
    // The preview's palette index runs against the tip's value: a tip of 255 shows as index 0 and
    // a tip of 0 as index 255.
    EXPECT_EQ(library.PreviewImages().Images[0].pixelIndex(5, 5), 0);
    EXPECT_EQ(library.PreviewImages().Images[1].pixelIndex(5, 5), 255);
    library.SetActiveIndex(0);
    ASSERT_EQ(library.GetTipBuffer().Width, 4);
    EXPECT_EQ(library.GetTipBuffer().Pixels[0], 255);
    // The same index again does not reload: a vanished file leaves the tip as it was.
    QFile::remove(Factory("Captured") + "/Default Captured.cbr");
    library.SetActiveIndex(0);
    EXPECT_EQ(library.GetTipBuffer().Width, 4);
    // A new index does try to load. The file is gone by now, so the buffer is emptied instead of
    // keeping the tip of item 0.
    library.SetActiveIndex(1);
    EXPECT_EQ(library.GetTipBuffer().Width, 0);
}

TEST_F(PresetKindsTest, ImportedPicturesGetNumberedCopies)
{
    // 6 wide, 5 high, one channel, hence 30 bytes. The sides differ so that a swap of width and
    // height would show in the loaded tip.
    TCVJpegPicture picture{6, 5, 1, std::vector<uint8_t>(30, 200)};
    const QString file = m_Dir.path() + "/Grain Tip.jpg";
    WriteBytes(file, EncodeJpeg(picture, 95));
    TCVCapturedLibrary library;
    // The same file is imported three times. The first copy keeps the plain file name, and the
    // numbering starts at 1 with the second.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(library.ImportPicture(file)) << i;
    ASSERT_EQ(library.GetCount(), 3);
    EXPECT_EQ(library.GetItem(0)->Name, "Grain Tip");
    EXPECT_EQ(library.GetItem(1)->Name, "Grain Tip (Kopie-1)");
    EXPECT_EQ(library.GetItem(2)->Name, "Grain Tip (Kopie-2)");
    TCVTipBuffer tip;
    library.LoadTip(2, tip);
    ASSERT_EQ(tip.Width, 6);
    ASSERT_EQ(tip.Height, 5);
    // Index 14 is column 2 of row 2, as 2 * 6 + 2 = 14. JPEG is lossy, so the grey value may be
    // off by up to 2.
    EXPECT_NEAR(tip.Pixels[14], 200, 2);
    // A damaged picture adds nothing.
    const QString broken = m_Dir.path() + "/Broken.jpg";
    // Forty bytes can't hold a complete picture, so decoding has to fail. The three earlier
    // imports must survive the failure.
    WriteBytes(broken, EncodeJpeg(picture, 95).left(40));
    EXPECT_FALSE(library.ImportPicture(broken));
    EXPECT_EQ(library.GetCount(), 3);
}

TEST_F(PresetKindsTest, ShapePreviewAndPointsAreKept)
{
    WriteBytes(Factory("Custom Shapes") + "/Default Custom Shapes.cvh",
               ShapeFile("Square", {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}));
    TCVCustomShapeLibrary library;
    // In a preview of 32 pixels the coordinates -1 and 1 land on 2 and 30, that is 14 pixels to
    // either side of the centre at 16.
    library.SetPreviewSize({32, 32});
    library.Reload();
    ASSERT_EQ(library.GetCount(), 1);
    EXPECT_EQ(library.GetShapeItem(0)->Points.size(), 4u);
    const QImage& preview = library.PreviewImages().Images[0];
    // The outline runs from (2, 2) to (30, 30); inside and outside stay white.
    EXPECT_LT(qGray(preview.pixel(16, 2)), 200);
    EXPECT_LT(qGray(preview.pixel(2, 16)), 200);
    EXPECT_LT(qGray(preview.pixel(30, 16)), 200);
    EXPECT_LT(qGray(preview.pixel(16, 30)), 200);
    EXPECT_EQ(qGray(preview.pixel(16, 16)), 255);
    EXPECT_EQ(qGray(preview.pixel(0, 0)), 255);
    EXPECT_EQ(qGray(preview.pixel(31, 31)), 255);

    // A shape without points is valid and stays in the list as an item. The count remains 1 after
    // the second Reload because the items read before are replaced, not added to.
    WriteBytes(Factory("Custom Shapes") + "/Default Custom Shapes.cvh", ShapeFile("None", {}));
    library.Reload();
    ASSERT_EQ(library.GetCount(), 1);
    EXPECT_TRUE(library.GetShapeItem(0)->Points.empty());
}

TEST_F(PresetKindsTest, DamagedFilesOfEachKindAreRefused)
{
    // The load function builds its library when it is called, which is after the case's file has
    // been written.
    struct Case {
        const char* what;
        QString folder, file;
        QByteArray bytes;
        std::function<int32_t()> load;  // items after loading
    };
    // Each file breaks one rule. The 40 x 40 tip would need 1600 bytes and has 4. The tip of width
    // 0 needs no bytes at all, so a check of the length alone would let it pass. The frame of
    // width 16 doesn't fit a sheet 8 wide. The cut stamp file has 600 of its 8 + 530 + 256 = 794
    // bytes.
    const std::vector<Case> cases = {
        {"tip larger than the file", "Captured", "Default Captured.cbr", TipFile({{"T", std::vector<int>(4, 1)}}, 40, 40),
         [] { TCVCapturedLibrary l; l.Reload(); return l.GetCount(); }},
        {"tip of no size", "Captured", "Default Captured.cbr", TipFile({{"T", {}}}, 0, 5),
         [] { TCVCapturedLibrary l; l.Reload(); return l.GetCount(); }},
        {"shape points beyond the file", "Custom Shapes", "Default Custom Shapes.cvh", ShapeFile("S", {{0, 0}}, 99999),
         [] { TCVCustomShapeLibrary l; l.Reload(); return l.GetCount(); }},
        {"shape point no number", "Custom Shapes", "Default Custom Shapes.cvh", ShapeFile("S", {{std::nanf(""), 0}}),
         [] { TCVCustomShapeLibrary l; l.Reload(); return l.GetCount(); }},
        {"stamp frame of 0", "Imagestamp", "Default Imagestamps.ims", StampFile(8, 8, 0, 4, 0),
         [] { TCVImageStampLibrary l; l.Reload(); return l.GetCount(); }},
        {"stamp frame beyond the sheet", "Imagestamp", "Default Imagestamps.ims", StampFile(8, 8, 4, 16, 0),
         [] { TCVImageStampLibrary l; l.Reload(); return l.GetCount(); }},
        {"stamp pixels cut", "Imagestamp", "Default Imagestamps.ims", StampFile(8, 8, 4, 4, 0).left(600),
         [] { TCVImageStampLibrary l; l.Reload(); return l.GetCount(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder of this kind is cleared first, so that the load sees no file but the one of
        // this case. WriteBytes creates the folder again.
        QDir(Factory(c.folder)).removeRecursively();
        WriteBytes(Factory(c.folder) + "/" + c.file, c.bytes);
        EXPECT_EQ(c.load(), 0);
    }
}

TEST_F(PresetKindsTest, StampFramesAndFileKinds)
{
    // Sizes are in file order, height before width. "stored" is the frame count written in the
    // file, "expected" the one the library reports after loading.
    struct Case {
        int32_t h, w, fh, fw, stored, expected;
    };
    // A stored count of 0 means that the frames are counted from the sizes, whole frames only: 100
    // x 130 with frames of 64 gives 1 row of 2, so 2. A stored 9 is lowered to the 2 frames that
    // fit a sheet 128 wide and 64 high, while a stored 1 is kept although 2 would fit.
    for (const Case& c : {Case{64, 256, 64, 64, 0, 4}, Case{128, 128, 64, 64, 0, 4}, Case{100, 130, 64, 64, 0, 2},
                          Case{64, 128, 64, 64, 9, 2}, Case{64, 128, 64, 64, 1, 1}}) {
        WriteBytes(Factory("Imagestamp") + "/Default Imagestamps.ims", StampFile(c.h, c.w, c.fh, c.fw, c.stored));
        TCVImageStampLibrary library;
        library.Reload();
        library.SetActiveIndex(0);
        EXPECT_EQ(library.GetSheetBuffer().FrameCount, c.expected) << c.w << "x" << c.h << " " << c.stored;
        // The buffer holds the whole sheet, including the margin that no frame covers in the 100 x
        // 130 case.
        EXPECT_EQ(library.GetSheetBuffer().Pixels.size(), size_t(c.w) * c.h * 4);
    }
    const QString file = m_Dir.path() + "/kind.ims";
    // Starts as true, so that the false expected below proves that the check has written it.
    bool packed = true;
    // The check of the kind accepts version 21, but loading the same file fails. A positive answer
    // from CheckFileKind is therefore no promise that LoadFromFile succeeds.
    WriteBytes(file, StampFile(4, 4, 4, 4, 1, "IMS", 21));
    EXPECT_TRUE(TCVImageStampLibrary::CheckFileKind(file, packed));
    EXPECT_FALSE(packed);
    TCVImageStampLibrary library;
    EXPECT_FALSE(library.LoadFromFile(file));  // loads only version 20
    // The tag and version are right here, but the header declares no items, and that is enough for
    // a refusal.
    WriteBytes(file, MakePresetFileHeader("IMS", 20, 0) + QByteArray(4, 0));
    EXPECT_FALSE(TCVImageStampLibrary::CheckFileKind(file, packed));
}

TEST_F(PresetKindsTest, PackedStampsAreUnpackedOnceInPlace)
{
    // A 16 x 8 sheet of one colour with a left-to-right alpha ramp.
    TCVJpegPicture picture{16, 8, 3, {}};
    for (int i = 0; i < 16 * 8; ++i)
        picture.Pixels.insert(picture.Pixels.end(), {200, 100, 50});
    const QByteArray jpeg = EncodeJpeg(picture, 100);
    QByteArray packed = MakePresetFileHeader("IMP", 20, 1) + StampHead("Packed", 8, 16, 8, 8, 0);
    // The offset of the alpha bytes counts from the start of the file: what has been written so
    // far, plus 4 for the offset field itself, plus the JPEG data.
    const int32_t alphaAt = packed.size() + 4 + jpeg.size();
    packed += Int32Bytes(alphaAt) + jpeg;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            packed.append(static_cast<char>(x * 16));
    const QString file = User("Imagestamp") + "/Packed.ims";
    WriteBytes(file, packed);
    TCVImageStampLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 1);
    // Reload alone has rewritten the packed file in the user's folder: the tag went from IMP to
    // IMS.
    EXPECT_EQ(ReadBytes(file).left(3), "IMS");
    // 8 bytes of header, 530 of head and 16 * 8 * 4 = 512 of RGBA pixels make 1050.
    EXPECT_EQ(ReadBytes(file).size(), 8 + 530 + 16 * 8 * 4);
    library.SetActiveIndex(0);
    const TCVStampSheet& sheet = library.GetSheetBuffer();
    EXPECT_EQ(sheet.FrameCount, 2);
    // The colours come from the JPEG part and may be off by a little; the alpha below must be
    // exact, since it is stored as plain bytes.
    EXPECT_NEAR(sheet.Pixels[0], 200, 3);
    EXPECT_NEAR(sheet.Pixels[2], 50, 3);
    // Byte 3 of pixel 5 is its alpha. The ramp gives 5 * 16 = 80 there.
    EXPECT_EQ(sheet.Pixels[4 * 5 + 3], 80);

    // A picture of another size than the sheet is refused, the file kept.
    QByteArray wrong = MakePresetFileHeader("IMP", 20, 1) + StampHead("Wrong", 8, 17, 8, 8, 0);
    // The head claims a width of 17 while the JPEG is 16 wide. The alpha part has 17 * 8 bytes and
    // so agrees with the head, which leaves the picture's size as the one thing that differs.
    // wrong.size() is taken before the append, so the offset is worked out as above.
    wrong += Int32Bytes(wrong.size() + 4 + jpeg.size()) + jpeg + QByteArray(17 * 8, '\x10');
    WriteBytes(file, wrong);
    // The item of the earlier Reload goes as well, because the list is built anew from the files.
    library.Reload();
    EXPECT_EQ(library.GetCount(), 0);
    EXPECT_EQ(ReadBytes(file), wrong);
}

TEST_F(PresetKindsTest, PackedFactoryStampsAreUnpackedIntoTheUsersCache)
{
    TCVJpegPicture picture{8, 8, 3, {}};
    for (int i = 0; i < 8 * 8; ++i)
        picture.Pixels.insert(picture.Pixels.end(), {30, 60, 90});
    const QByteArray jpeg = EncodeJpeg(picture, 100);
    QByteArray packed = MakePresetFileHeader("IMP", 20, 1) + StampHead("Packed", 8, 8, 8, 8, 0);
    packed += Int32Bytes(packed.size() + 4 + jpeg.size()) + jpeg + QByteArray(8 * 8, '\x20');
    // The factory folder can be written (as in a build tree) and still stays as it is.
    const QString file = Factory("Imagestamp") + "/Default Imagestamps.ims";
    WriteBytes(file, packed);
    TCVImageStampLibrary library;
    library.Reload();
    ASSERT_EQ(library.GetCount(), 1);
    EXPECT_EQ(ReadBytes(file), packed);
    // The cache is a folder beside the user's stamp folder, with " Cache" added to its name, and
    // the file keeps its own name in it.
    const QString unpacked = User("Imagestamp") + " Cache/Default Imagestamps.ims";
    // The item refers to the unpacked copy, so later loads read that and not the packed factory
    // file.
    EXPECT_EQ(library.GetItem(0)->FileName, unpacked);
    EXPECT_EQ(ReadBytes(unpacked).size(), 8 + 530 + 8 * 8 * 4);
    library.SetActiveIndex(0);
    EXPECT_NEAR(library.GetSheetBuffer().Pixels[0], 30, 3);
}

TEST_F(PresetKindsTest, StampFromSelectionIsOneFrameOfRgba)
{
    TCVImageStampLibrary library;
    TCVSelectedPixels pixels;
    pixels.Width = 10;
    pixels.Height = 20;
    pixels.BytesPerPixel = 4;
    for (int i = 0; i < 200; ++i)
        pixels.Pixels.insert(pixels.Pixels.end(), {1, 2, 3, 4});  // blue, green, red, alpha
    // The lambda holds pixels by reference, so the change to three bytes per pixel further down
    // reaches the second call. It ignores its first argument, which is why the test can pass
    // nullptr for the layer.
    PresetServices.CopySelectedLayerPixels = [&](void*, TCVSelectedPixels& out) {
        out = pixels;
        return true;
    };
    ASSERT_TRUE(library.AddFromSelection("Cut", nullptr));
    const TCVImageStampItem* item = library.GetStampItem(0);
    EXPECT_EQ(item->SheetHeight, 20);
    EXPECT_EQ(item->SheetWidth, 10);
    EXPECT_EQ(item->FrameHeight, 20);
    EXPECT_EQ(item->FrameWidth, 10);
    EXPECT_EQ(item->FrameCount, 1);
    library.SetActiveIndex(0);
    // The selection has blue first, as 1, 2, 3, 4; the sheet has red first. Its first byte must
    // therefore be the 3.
    EXPECT_EQ(library.GetSheetBuffer().Pixels[0], 3);  // red first
    // 10 * 20 * 3 = 600 bytes, so the selection is consistent in itself and is refused for its
    // pixel format, not for its length.
    pixels.BytesPerPixel = 3;
    pixels.Pixels.resize(600);
    EXPECT_FALSE(library.AddFromSelection("Flat", nullptr));
}

}  // namespace
