/*
 * Checks how an export preset is written as XML, read back from a preset file, and how its size
 * and format settings depend on each other. One helper returns the XML element as text for direct
 * comparison, the other sends a preset through a temporary file and hands back what the reader
 * made of it. Each test builds its own presets, so they can run in any order. Within a test the
 * order of the setters matters, because choosing a constrain type also replaces the dimension
 * unit.
 */
#include "presets/ExportPreset.h"

#include "app/AppController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The level sets the indentation at two spaces per step: level 1 puts two spaces before the preset
// tag and four before its children.
QString elementText(const ExportPreset& p, unsigned level = 1)
{
    QString xml;
    p.appendPresetToXML(xml, level);
    return xml;
}

// Returns null when the file cannot be read, holds other than one item, or holds another kind of
// preset, so callers must assert on the result before using it. The checks in here are EXPECT
// because gtest's ASSERT macros need a function that returns void.
std::shared_ptr<ExportPreset> roundTrip(const ExportPreset& p)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ExportPresets.glepr");
    // The writer takes shared pointers, while p may live on the caller's stack, hence the heap
    // copy. This puts copyFrom on the tested path too: a field it dropped would be missing from
    // the result.
    auto original = std::make_shared<ExportPreset>();
    original->copyFrom(p);
    EXPECT_TRUE(ExportPreset::writePresets({ PresetItem(XMLPresetPtr(original)) }, path));
    int code = 0;
    auto tree = ExportPreset::readPresetsFromFile(path, &code);
    EXPECT_EQ(code, PresetsFileReadSuccess);
    // A failed EXPECT does not stop the function, so the tree is checked again before first() is
    // called.
    if (!tree || tree->size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<ExportPreset>(std::get<XMLPresetPtr>(tree->first()));
}

TEST(ExportPreset, DefaultPresetElement)
{
    ExportPreset p;
    // The whole text is compared, so child order and indentation count as well. With the size
    // constraint off, no dimension, unit or resolution elements are written.
    EXPECT_EQ(elementText(p),
        "  <preset>\n"
        "    <name>New Preset</name>\n"
        "    <filename>\n"
        "      <token>filename</token>\n"
        "      <token>-enhanced</token>\n"
        "    </filename>\n"
        "    <fileBaseNameCase>do not change</fileBaseNameCase>\n"
        "    <fileExtensionCase>lower case</fileExtensionCase>\n"
        "    <imageFormat>JPEG</imageFormat>\n"
        "    <jpegQuality>80</jpegQuality>\n"
        "    <constrainImageSize>NO</constrainImageSize>\n"
        "  </preset>\n");
    // Valid because an unconstrained size has nothing to check.
    EXPECT_TRUE(p.isSizeConfigurationValid());
}

TEST(ExportPreset, ConstrainTypeMovesTheUnit)
{
    ExportPreset p;
    // Must be attached before the first type change, since the count at the end covers all four of
    // them.
    QSignalSpy units(&p, &ExportPreset::supportedDimensionUnitsChanged);
    EXPECT_EQ(p.dimensionUnit(), "pixels");
    // The unit is not set by hand here: pixels does not fit a file size, so the setter itself
    // moves the unit to megabyte.
    p.setConstrainType(QString("file size"));
    EXPECT_EQ(p.dimensionUnit(), "megabyte");
    p.setConstrainType(QString("long edge"));
    EXPECT_EQ(p.dimensionUnit(), "pixels");
    p.setConstrainType(QString("megapixel count"));
    EXPECT_EQ(p.dimensionUnit(), "megapixels");
    p.setConstrainType(QString("dimensions"));
    EXPECT_EQ(p.dimensionUnit(), "pixels");
    // One signal for each of the four type changes.
    EXPECT_EQ(units.count(), 4);
}

TEST(ExportPreset, SizeValidity)
{
    struct Case {
        const char* type;
        // Number can be empty, which differs from zero. Types with a single value use d2; d1
        // counts only for the two types that take a width and a height.
        Number d1, d2;
        const char* unit;
        Number resolution;
        bool valid;
    };
    const Number none;
    // Most rows sit in pairs around a limit. In pixels 4 is too small, 5 passes and 5.5 fails for
    // not being whole. In inches 0.1 passes at a resolution of 300, but fails at 0 and at 299.5.
    // "width and/or height" accepts either value alone, yet rejects 800 with 3, so a value that is
    // present must itself be acceptable. "dimensions" needs both. Megapixels may be fractional,
    // but not negative or NaN.
    const Case cases[] = {
        { "file size", none, Decimal(0.4), "kilobyte", Decimal(300), false },
        { "file size", none, Decimal(0.5), "kilobyte", Decimal(300), true },
        { "file size", none, Decimal(0), "megabyte", Decimal(300), false },
        { "long edge", none, Decimal(4), "pixels", Decimal(300), false },
        { "long edge", none, Decimal(5), "pixels", Decimal(300), true },
        { "long edge", none, Decimal(5.5), "pixels", Decimal(300), false },
        { "long edge", none, Decimal(0.1), "in", Decimal(300), true },
        { "long edge", none, Decimal(0.1), "in", Decimal(0), false },
        { "long edge", none, Decimal(0.1), "in", Decimal(299.5), false },
        { "short edge", none, none, "pixels", Decimal(300), false },
        { "width and/or height", Decimal(800), none, "pixels", Decimal(300), true },
        { "width and/or height", none, Decimal(800), "pixels", Decimal(300), true },
        { "width and/or height", none, none, "pixels", Decimal(300), false },
        { "width and/or height", Decimal(800), Decimal(3), "pixels", Decimal(300), false },
        { "dimensions", Decimal(800), none, "pixels", Decimal(300), false },
        { "dimensions", Decimal(800), Decimal(600), "cm", Decimal(118), true },
        { "megapixel count", none, Decimal(0.5), "megapixels", Decimal(300), true },
        { "megapixel count", none, Decimal(-1), "megapixels", Decimal(300), false },
        { "megapixel count", none, Decimal::notANumber(), "megapixels", Decimal(300), false },
    };
    for (const Case& c : cases) {
        ExportPreset p;
        // Without this every row would come out valid.
        p.setConstrainImageSize(true);
        p.setConstrainType(QString(c.type));
        // Has to follow setConstrainType, which would otherwise overwrite the unit from the table.
        p.setDimensionUnit(QString(c.unit));
        p.setImageResolution(c.resolution);
        p.setDimension1(c.d1);
        p.setDimension2(c.d2);
        // A missing second dimension is printed as -1 in the failure message.
        EXPECT_EQ(p.isSizeConfigurationValid(), c.valid)
            << c.type << " " << (c.d2 ? c.d2->toDouble() : -1) << " " << c.unit;
        // The same values, bad ones included, must pass once the constraint is off.
        p.setConstrainImageSize(false);
        EXPECT_TRUE(p.isSizeConfigurationValid());
    }
}

TEST(ExportPreset, FileSizeInBytes)
{
    ExportPreset p;
    p.setConstrainType(QString("file size"));
    p.setDimension2(Decimal(1.5));
    // 1.5 × 1,000,000. The limit is computed although the size constraint was never switched on.
    EXPECT_EQ(p.maximumFileSizeInBytes(), 1500000u);
    p.setDimensionUnit(QString("mebibyte"));
    // The binary unit uses 1,048,576 bytes: 1.5 × 1,048,576 = 1,572,864.
    EXPECT_EQ(p.maximumFileSizeInBytes(), 1572864u);
    p.setDimensionUnit(QString("byte"));
    // 1.5 bytes become 1: the fraction is dropped, not rounded up.
    EXPECT_EQ(p.maximumFileSizeInBytes(), 1u);
    p.setDimension2(Decimal(-20));
    // The result is unsigned, so a negative size has to end at 0 instead of wrapping to a huge
    // limit. A missing size gives 0 as well.
    EXPECT_EQ(p.maximumFileSizeInBytes(), 0u);
    p.setDimension2(std::nullopt);
    EXPECT_EQ(p.maximumFileSizeInBytes(), 0u);
}

TEST(ExportPreset, FormatsAndExtensions)
{
    ExportPreset p;
    // "Original" takes the format from the source file's extension. The alternative steps in when
    // that format cannot be written, as for cr2 below, while png stays png.
    p.setImageFormat(QString("Original"));
    p.setAlternativeImageFormat(QString("TIFF"));
    EXPECT_EQ(p.imageFormatUTI(QString("/photos/x.png")), "image/png");
    EXPECT_EQ(p.filenameExtensions(QString("/photos/x.png")), QStringList { "png" });
    EXPECT_EQ(p.imageFormatUTI(QString("/photos/x.cr2")), "image/tiff");
    EXPECT_EQ(p.filenameExtensions(QString("/photos/x.cr2")), (QStringList { "tif", "tiff" }));
    // The extension is matched without regard to case.
    EXPECT_EQ(p.imageFormatUTI(QString("/photos/X.JPEG")), "image/jpeg");
    const QString xml = elementText(p);
    // The settings written follow the formats in use: TIFF as the alternative brings its
    // compression flag, and with no JPEG chosen the quality is left out.
    EXPECT_TRUE(xml.contains("<alternativeImageFormat>TIFF</alternativeImageFormat>"));
    EXPECT_TRUE(xml.contains("<tiffCompressionLZW>YES</tiffCompressionLZW>"));
    EXPECT_FALSE(xml.contains("jpegQuality"));

    // An unsupported format yields no type and no extensions, not a fallback to JPEG.
    p.setImageFormat(QString("WEBP"));
    EXPECT_EQ(p.imageFormatUTI(std::nullopt), std::nullopt);
    EXPECT_EQ(p.filenameExtensions(std::nullopt), std::nullopt);
    EXPECT_FALSE(ExportPreset::isUtiSupported(std::nullopt));
    EXPECT_TRUE(ExportPreset::isUtiSupported(QString("image/gif")));
    EXPECT_EQ(ExportPreset::utiForFileExtension(QString("BMP")), "image/bmp");
    EXPECT_EQ(ExportPreset::utiForFileExtension(QString("jpg")), "image/jpeg");
}

TEST(ExportPreset, FileRoundTripOfTheSizeFields)
{
    ExportPreset p;
    // Holds characters that XML reserves, so the name survives only if it is escaped on writing
    // and unescaped on reading.
    p.setName(QString("Web & <print>"));
    p.setFilenameTokens({ "  lead", "filename", "   " });
    p.setImageFormat(QString("PNG"));
    p.setConstrainImageSize(true);
    p.setConstrainType(QString("dimensions"));
    p.setDimension1(Decimal(12.5));
    p.setDimension2(Decimal(8));
    // Set after the type, which would have put the unit back to its own default.
    p.setDimensionUnit(QString("cm"));
    p.setImageResolution(Decimal(118));
    p.setImageResolutionUnit(QString("pixels per cm"));
    auto read = roundTrip(p);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name(), "Web & <print>");
    EXPECT_EQ(read->imageFormat(), "PNG");
    EXPECT_EQ(read->constrainType(), "dimensions");
    EXPECT_EQ(read->dimension1(), Number(Decimal(12.5)));
    EXPECT_EQ(read->dimension2(), Number(Decimal(8)));
    EXPECT_EQ(read->dimensionUnit(), "cm");
    EXPECT_EQ(read->imageResolution(), Number(Decimal(118)));
    EXPECT_EQ(read->imageResolutionUnit(), "pixels per cm");
    EXPECT_TRUE(read->isSizeConfigurationValid());
    // Tokens keep their blanks through the file.
    EXPECT_EQ(read->filenameTokens(), (QStringList { "  lead", "filename", "   " }));

    ExportPreset mp;
    mp.setConstrainImageSize(true);
    mp.setConstrainType(QString("megapixel count"));
    mp.setDimension2(Decimal(2));
    // The unit is left out of the file because it follows from the type; the reader gets
    // megapixels back by setting the type.
    EXPECT_FALSE(elementText(mp).contains("dimensionUnit"));
    auto readMp = roundTrip(mp);
    ASSERT_TRUE(readMp);
    EXPECT_EQ(readMp->dimensionUnit(), "megapixels");
    EXPECT_EQ(readMp->dimension1(), Number(Decimal(1000))); // not read: default stays
}

TEST(ExportPreset, ReaderRejectsWhatIsNotAPreset)
{
    // The file must carry the application name as the program itself reports it, so it is asked
    // for here and not spelled out.
    const QString app = AppController::applicationName(true, false);
    QTemporaryDir dir;
    const QString path = dir.filePath("p.glepr");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first preset has no filename element and is dropped; the second has an empty one and is
    // kept with no tokens. One dropped preset does not fail the file: the code stays at success.
    f.write(
        QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<exportPresets application=\"%1\" fileVersion=\"1.0\">\n"
                "  <preset><name>no file name</name></preset>\n"
                "  <preset><name>empty</name><filename></filename><imageFormat>GIF</imageFormat></preset>\n"
                "</exportPresets>\n")
            .arg(app)
            .toUtf8());
    // Flushes the buffered text to disk before the reader opens the same path.
    f.close();
    int code = 0;
    auto tree = ExportPreset::readPresetsFromFile(path, &code);
    ASSERT_TRUE(tree);
    EXPECT_EQ(code, PresetsFileReadSuccess);
    ASSERT_EQ(tree->size(), 1);
    auto p = std::dynamic_pointer_cast<ExportPreset>(std::get<XMLPresetPtr>(tree->first()));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name(), "empty");
    EXPECT_TRUE(p->filenameTokens().isEmpty());

    XMLParser parser;
    char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<other><filename></filename></other>\n";
    // The size leaves out the terminating zero of the array, which is not part of the XML.
    ASSERT_TRUE(parser.parse(text, sizeof(text) - 1));
    // Makes sure the null below comes from refusing the element and not from a missing root. A
    // filename child alone does not make an element a preset.
    ASSERT_NE(parser.root(), nullptr);
    EXPECT_EQ(ExportPreset::createPresetFromXMLElement(parser.root()), nullptr);
}

} // namespace
