// The factory brushes painted through the paint core by the contact-sheet
// program, and the figures a painter's first strokes need, per variant.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <map>


namespace {

struct SheetFigures {
    QString Kind;
    std::map<QString, double> Values;
    // at() throws for a name that is not in the table. Plain indexing would insert 0, and a
    // misspelt figure would then pass the checks that set an upper limit.
    double operator[](const char* name) const { return Values.at(QString::fromLatin1(name)); }
};

class BrushContactSheet : public ::testing::Test {
protected:
    // Runs once for the suite, because painting the sheet is slow enough to be given two minutes.
    // Both tests read the same Folder and Variants and must leave them unchanged.
    static void SetUpTestSuite()
    {
        Folder = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(Folder->isValid());
        QProcess program;
        program.start(QStringLiteral(CORVENNA_CONTACT_SHEET),
                      {QStringLiteral(CORVENNA_PROGRAM_FOLDER "/Standard"), Folder->filePath(QStringLiteral("sheet.png")),
                       Folder->filePath(QStringLiteral("figures.txt"))});
        // This is false when the time runs out and also when the program could not be started.
        ASSERT_TRUE(program.waitForFinished(120000));
        // Checked before the exit code, which has a meaning only after a normal exit.
        ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        QFile text(Folder->filePath(QStringLiteral("figures.txt")));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        // Skipping empty parts removes the one behind the final line break, which would fail the
        // cell count below.
        const QStringList lines = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_GT(lines.size(), 1);
        const QStringList header = lines.front().split(QLatin1Char('\t'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList cells = lines[i].split(QLatin1Char('\t'));
            // The equal count makes header[c] valid for each cell. Column 0 is the name of the
            // variant, column 1 its kind, and the figures follow.
            ASSERT_EQ(cells.size(), header.size()) << lines[i].toStdString();
            SheetFigures figures;
            figures.Kind = cells[1];
            for (qsizetype c = 2; c < cells.size(); ++c)
                figures.Values[header[c]] = cells[c].toDouble();
            Variants[cells[0]] = figures;
        }
    }
    static void TearDownTestSuite()
    {
        // Releasing the pointer deletes the temporary folder with the sheet when the suite ends,
        // not at the end of the program.
        Variants.clear();
        Folder.reset();
    }

    static inline std::unique_ptr<QTemporaryDir> Folder;
    static inline std::map<QString, SheetFigures> Variants;
};

TEST_F(BrushContactSheet, PaintsEveryFactoryVariantOntoOneSheet)
{
    int files = 0;
    QDirIterator it(QStringLiteral(CORVENNA_PROGRAM_FOLDER "/Standard/Brushes"), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++files;
    }
    EXPECT_GT(files, 20);
    // Variants is keyed by display name, so two variants with the same name would collapse into
    // one entry and show up here as a difference.
    EXPECT_EQ(size_t(files), Variants.size());
    const QImage sheet(Folder->filePath(QStringLiteral("sheet.png")));
    ASSERT_FALSE(sheet.isNull());
    // Allows more than 40 pixels of height for each variant, so a sheet that breaks off early is
    // too short.
    EXPECT_GT(sheet.height(), 40 * files);
    // Display names, not the translation keys of the files.
    for (const auto& [name, figures] : Variants)
        EXPECT_FALSE(name.contains(QLatin1Char('!'))) << name.toStdString();
    EXPECT_EQ(Variants.count(QStringLiteral("Bleistifte / Bleistift")), 1u);
    EXPECT_EQ(Variants.count(QStringLiteral("Radierer / Radiergummi")), 1u);
}

TEST_F(BrushContactSheet, EveryVariantMeetsTheFiguresOfItsKind)
{
    // Counts the variants per kind. The closing loop indexes the map, which yields 0 for a kind
    // that did not occur and so fails the check. The kind effect has no figures of its own and is
    // tested for presence alone.
    std::map<QString, int> kinds;
    for (const auto& [name, f] : Variants) {
        // The checks print bare numbers; the trace adds the variant and its kind to a failure.
        SCOPED_TRACE(name.toStdString() + " (" + f.Kind.toStdString() + ")");
        ++kinds[f.Kind];
        if (f.Kind == QLatin1String("cover") || f.Kind == QLatin1String("soft")) {
            // Full coverage along the centre of a straight stroke, per the
            // variant's opacity, and no dark one-pixel line down its middle.
            EXPECT_GE(f["cover"], 0.97);
            EXPECT_LE(f["core"], 0.03);
        }
        // Soft brushes pass through the cover checks above as well as this one.
        if (f.Kind == QLatin1String("soft"))
            EXPECT_LE(f["ripple"], 0.03);  // no string of beads
        if (f.Kind == QLatin1String("grain")) {
            EXPECT_GE(f["high"], 0.80);     // the paper's high points take the paint
            EXPECT_GE(f["texture"], 0.15);  // and its low points show
            EXPECT_LE(f["period"], 0.75);   // without a regular pattern
        }
        if (f.Kind == QLatin1String("airbrush")) {
            EXPECT_GE(f["hold"], 0.50);
            EXPECT_EQ(f["continuous"], 1.0);
        }
        // An eraser must clear the paint and also reach a minimum width; for a grain eraser,
        // handled below, only the clearing is checked.
        if (f.Kind == QLatin1String("eraser")) {
            EXPECT_GE(f["clear"], 0.97);
            EXPECT_GE(f["width"], 0.60);
        }
        if (f.Kind == QLatin1String("grain-eraser"))
            EXPECT_GE(f["clear"], 0.97);
        if (f.Kind == QLatin1String("smear"))
            EXPECT_GE(f["moved"], 0.50);
    }
    // Each kind the factory promises is on the sheet.
    for (const char* kind : {"cover", "soft", "grain", "airbrush", "eraser", "grain-eraser", "smear", "effect"})
        EXPECT_GT(kinds[QString::fromLatin1(kind)], 0) << kind;
}

}  // namespace
