/*
 * Tests how preset trees are written to XML files and read back, with a small preset class as the
 * template argument of the file functions. The tests take two routes: whole files go through
 * writePresets and readPresetsFromFile in a temporary folder, while single elements are appended
 * to a string, parsed in memory and read by type. Expected texts are compared byte for byte, so
 * indentation, escaping and the wording of warnings are part of what is pinned down. The header
 * check fixes the result codes that the later tests rely on.
 */
#include "presets/XMLPreset.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// A preset class of its own for the file layer: a "preset" element with a name.
class NamedPreset : public XMLPreset {
public:
    explicit NamedPreset(const QString& name)
        : m_name(name)
    {
    }
    // A missing name child gives null, and the reader then warns and skips the element. An empty
    // name element still makes a preset, because readStringProperty returns a value for it.
    static std::shared_ptr<NamedPreset> createPresetFromXMLElement(XMLParser::Element* element)
    {
        const std::optional<QString> name = readStringProperty("name", element);
        return name ? std::make_shared<NamedPreset>(*name) : nullptr;
    }
    // The level counts steps of two spaces. A preset inside a top-level group is written at level
    // 2, so its tag gets four spaces and its name element six.
    void appendPresetToXML(QString& xml, unsigned level) const override
    {
        appendTag(QStringLiteral("preset"), false, xml, level);
        appendObject(m_name, "name", xml, level + 1);
        appendTag(QStringLiteral("preset"), true, xml, level);
    }
    QString m_name;
};

// Adds nothing to the base: only its type differs from NamedPreset, which is enough to make it a
// foreign item for a writer of NamedPreset.
class OtherPreset : public XMLPreset { };

// A file that can't be opened gives a null string, which QString compares equal to an empty one,
// so callers compare with text that isn't empty.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opening with WriteOnly alone truncates, so a short case fully replaces a longer one under the
// same name. A partial write counts as failure, and the file is closed on return, before anything
// reads it.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The "group " prefix keeps a group from being mistaken for a preset of the same name.
QString nameOf(const PresetItem& item)
{
    if (const auto* group = std::get_if<PresetGroupPtr>(&item))
        return QStringLiteral("group ") + (*group)->name;
    // The cast is unchecked: the item must hold a NamedPreset, so this must not be called on a
    // tree containing an OtherPreset.
    return static_cast<NamedPreset&>(*std::get<XMLPresetPtr>(item)).m_name;
}

// GoogleTest builds a new fixture for each test, so each has its own folder, removed with the
// fixture, and file names can repeat between tests.
class XMLPresetTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

TEST_F(XMLPresetTest, HeaderCheck)
{
    const char* const ok = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Results: 1 is read, 0 is a file version above the 1.0 asked for, and -1 is a header that
    // isn't accepted. So 0.9 gives 1, 1.1 gives 0 and an empty version gives -1, while the word
    // "new" still gives 1. Attribute order is free, but names, their number and the case of UTF-8
    // are not.
    const struct {
        std::string text;
        int result;
    } cases[] = {
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"1.0\">\n</things>\n", 1 },
        { "<?xml encoding=\"UTF-8\" version=\"1.0\"?><things fileVersion=\"1.0\" "
          "application=\"Glimmora\"></things>",
            1 },
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"0.9\"></things>", 1 },
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"new\"></things>", 1 },
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"1.1\"></things>", 0 },
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"\"></things>", -1 },
        { std::string(ok) + "<things application=\"Glimmora\" other=\"1.0\"></things>", -1 },
        { std::string(ok) + "<things application=\"Glimmora\"></things>", -1 },
        { std::string(ok) + "<things application=\"Other\" fileVersion=\"1.0\"></things>", -1 },
        { std::string(ok) + "<things app=\"Glimmora\" fileVersion=\"1.0\"></things>", -1 },
        { std::string(ok) + "<things application=\"Glimmora\" fileVersion=\"1.0\" x=\"1\"></things>", -1 },
        { std::string(ok) + "<others application=\"Glimmora\" fileVersion=\"1.0\"></others>", -1 },
        { "<?xml version=\"1.0\"?><things application=\"Glimmora\" fileVersion=\"1.0\"></things>", -1 },
        { "<?xml version=\"1.1\" encoding=\"UTF-8\"?><things application=\"Glimmora\" "
          "fileVersion=\"1.0\"></things>",
            -1 },
        { "<?xml version=\"1.0\" encoding=\"utf-8\"?><things application=\"Glimmora\" "
          "fileVersion=\"1.0\"></things>",
            -1 },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><things application=\"Glimmora\" "
          "fileVersion=\"1.0\"></things>",
            -1 },
        { "<things application=\"Glimmora\" fileVersion=\"1.0\"></things>", -1 },
    };
    testing::internal::CaptureStderr();
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(path("f.xml"), QByteArray::fromStdString(c.text)));
        // 99 is none of the expected codes, so a read that left the code untouched would fail the
        // check.
        int code = 99;
        const auto tree = XMLPreset::readPresetsFromFile<NamedPreset>(path("f.xml"), &code, "things", 1.0f);
        EXPECT_EQ(code, c.result) << c.text;
        // Both 0 and -1 must come without a tree; only 1 brings one.
        EXPECT_EQ(tree.has_value(), c.result == 1) << c.text;
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Parse problems carry the application's name as context.
    EXPECT_NE(errors.find("ERRORGlimmora  (line 1"), std::string::npos) << errors;
}

TEST_F(XMLPresetTest, TreeWrittenAndReadBack)
{
    // No parent links are set here. The writer works from the nesting alone, and the checks after
    // reading show that the reader sets the links itself.
    auto outer = std::make_shared<PresetGroup>();
    outer->name = QStringLiteral("A & <B> \"C\"");
    outer->expand = true;
    auto inner = std::make_shared<PresetGroup>();
    inner->name = QStringLiteral("inner");
    inner->items = { std::make_shared<NamedPreset>(QStringLiteral("  spaced\t")) };
    outer->items = { std::make_shared<NamedPreset>(QStringLiteral("one")), inner };
    const PresetsTree tree = { outer, std::make_shared<NamedPreset>(QStringLiteral("top")) };

    ASSERT_TRUE(XMLPreset::writePresets<NamedPreset>(tree, path("p.xml"), "things", 1.0f));
    // The expand attribute appears only when it is true, so the inner group has none. The spaces
    // and the tab around "spaced" are written as character references, and they must come back
    // unchanged below.
    EXPECT_EQ(readFile(path("p.xml")),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<things application=\"Glimmora\" fileVersion=\"1.0\">\n"
                       "  <group name=\"A &amp; &lt;B&gt; &quot;C&quot;\" expand=\"YES\">\n"
                       "    <preset>\n"
                       "      <name>one</name>\n"
                       "    </preset>\n"
                       "    <group name=\"inner\">\n"
                       "      <preset>\n"
                       "        <name>&#32;&#32;spaced&#9;</name>\n"
                       "      </preset>\n"
                       "    </group>\n"
                       "  </group>\n"
                       "  <preset>\n"
                       "    <name>top</name>\n"
                       "  </preset>\n"
                       "</things>\n"));

    int code = 0;
    const auto read = XMLPreset::readPresetsFromFile<NamedPreset>(path("p.xml"), &code, "things", 1.0f);
    // This has to stop the test on failure, since the optional is dereferenced right after it.
    ASSERT_EQ(code, 1);
    ASSERT_EQ(read->size(), 2);
    const PresetGroupPtr g = std::get<PresetGroupPtr>(read->at(0));
    EXPECT_EQ(g->name, outer->name);
    EXPECT_TRUE(g->expand);
    // A top-level item has no parent. The link upwards is weak, so a group and its children don't
    // keep each other alive.
    EXPECT_EQ(g->parentGroup.lock(), nullptr);
    ASSERT_EQ(g->items.size(), 2);
    EXPECT_EQ(nameOf(g->items[0]), QStringLiteral("one"));
    EXPECT_EQ(std::get<XMLPresetPtr>(g->items[0])->parentGroup(), g);
    const PresetGroupPtr gi = std::get<PresetGroupPtr>(g->items[1]);
    EXPECT_FALSE(gi->expand);
    EXPECT_EQ(gi->parentGroup.lock(), g);
    EXPECT_EQ(nameOf(gi->items[0]), QStringLiteral("  spaced\t"));
    EXPECT_EQ(nameOf(read->at(1)), QStringLiteral("top"));
    EXPECT_EQ(std::get<XMLPresetPtr>(read->at(1))->parentGroup(), nullptr);
}

TEST_F(XMLPresetTest, EmptyTreeAndForeignItems)
{
    ASSERT_TRUE(XMLPreset::writePresets<NamedPreset>({}, path("e.xml"), "things", 1.0f));
    EXPECT_EQ(readFile(path("e.xml")),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<things application=\"Glimmora\" fileVersion=\"1.0\">\n"
                       "</things>\n"));
    int code = 0;
    // An empty tree is a successful read: the comparison holds only if the optional has a value,
    // so it also rules out a missing result.
    EXPECT_EQ(
        XMLPreset::readPresetsFromFile<NamedPreset>(path("e.xml"), &code, "things", 1.0f), PresetsTree());
    EXPECT_EQ(code, 1);

    auto group = std::make_shared<PresetGroup>();
    group->name = QStringLiteral("g");
    // The foreign item stands between two good ones to show where writing stops: "a" is kept, and
    // "lost" after it is dropped although its type is right.
    group->items = { std::make_shared<NamedPreset>(QStringLiteral("a")), std::make_shared<OtherPreset>(),
        std::make_shared<NamedPreset>(QStringLiteral("lost")) };
    const PresetsTree tree = { group, std::make_shared<NamedPreset>(QStringLiteral("after")) };
    // True here means the file was written, not that each item is in it. The damage stays inside
    // the group: "after" and the closing root tag still follow.
    ASSERT_TRUE(XMLPreset::writePresets<NamedPreset>(tree, path("f.xml"), "things", 1.0f));
    const QString text = readFile(path("f.xml"));
    EXPECT_TRUE(text.contains(QStringLiteral("<name>a</name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("lost")));
    EXPECT_TRUE(text.contains(QStringLiteral("<name>after</name>")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("</things>\n")));
    QString xml;
    // Called directly, appendItems does report the foreign item, which writePresets above did not
    // turn into a failure.
    EXPECT_FALSE(XMLPreset::appendItems<NamedPreset>(group->items, xml, 0));

    // The folder doesn't exist and isn't created, so writing fails.
    EXPECT_FALSE(XMLPreset::writePresets<NamedPreset>(tree, path("missing/f.xml"), "things", 1.0f));
}

TEST_F(XMLPresetTest, ItemsThatCannotBeReadAreSkippedWithAWarning)
{
    // In order: a preset without a name, a group without attributes, a group with attributes but
    // no name, a valid group, an unknown element and a valid preset. The preset "inside" is lost
    // with its group and gets no warning of its own.
    ASSERT_TRUE(writeFile(path("w.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<things application=\"Glimmora\" fileVersion=\"1.0\">\n"
        "  <preset><other>x</other></preset>\n"
        "  <group><preset><name>inside</name></preset></group>\n"
        "  <group expand=\"YES\"></group>\n"
        "  <group name=\"lower\" expand=\"yes\"></group>\n"
        "  <thing></thing>\n"
        "  <preset><name>kept</name></preset>\n"
        "</things>\n"));
    testing::internal::CaptureStderr();
    int code = 0;
    const auto tree = XMLPreset::readPresetsFromFile<NamedPreset>(path("w.xml"), &code, "things", 1.0f);
    // An exact comparison, so warnings must come in document order, one for each skipped element.
    // The group "lower" causes none: its "yes" is not "YES" and simply reads as false.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "WARNING: failed to read an XML preset\n"
        "WARNING: no XML attributes in a preset group\n"
        "WARNING: missing name in a preset group read from a presets file\n"
        "WARNING: unknown element in XML presets file\n");
    ASSERT_EQ(code, 1);
    ASSERT_EQ(tree->size(), 2);
    const PresetGroupPtr lower = std::get<PresetGroupPtr>(tree->at(0));
    EXPECT_EQ(lower->name, QStringLiteral("lower"));
    EXPECT_FALSE(lower->expand);
    EXPECT_TRUE(lower->items.isEmpty());
    EXPECT_EQ(nameOf(tree->at(1)), QStringLiteral("kept"));
}

TEST_F(XMLPresetTest, ElementWritersAndTypedReaders)
{
    QString xml;
    XMLPreset::appendObject(std::optional<QString>(QStringLiteral("a<b&c")), "name", xml, 2);
    EXPECT_EQ(xml, QStringLiteral("    <name>a&lt;b&amp;c</name>\n"));
    xml.clear();
    // A value that is absent writes no element at all, unlike the empty string further down, which
    // writes an empty one.
    XMLPreset::appendObject(std::optional<QString>(), "absent", xml, 0);
    XMLPreset::appendObject(Number(), "absent", xml, 0);
    EXPECT_EQ(xml, QString());
    // Existing entities are not recognised: the ampersand of "&amp;" is escaped again. Text must
    // therefore pass through here exactly once.
    EXPECT_EQ(XMLPreset::replaceXmlSpecialChars(QStringLiteral("&amp;'\"")),
        QStringLiteral("&amp;amp;&apos;&quot;"));

    xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n");
    XMLPreset::appendObject(Number(Decimal(100)), "int", xml, 1);
    // Fractions such as -0.25, 1.5 and 0.125 are exact in binary, so the expected digits don't
    // depend on rounding.
    XMLPreset::appendObject(Number(Decimal(-0.25)), "frac", xml, 1);
    XMLPreset::appendBoolean(true, "yes", xml, 1);
    XMLPreset::appendBoolean(false, "no", xml, 1);
    XMLPreset::appendObject(std::optional<QString>(QString()), "empty", xml, 1);
    XMLPreset::appendObject(std::optional<QString>(QStringLiteral(" ")), "blank", xml, 1);
    XMLPreset::appendObject(std::optional<QString>(QStringLiteral("abc")), "word", xml, 1);
    XMLPreset::appendRect(QRectF(1.5, -2, 300, 0.125), QStringLiteral("crop"), xml, 1);
    xml += QStringLiteral("</r>\n");
    EXPECT_TRUE(xml.contains(QStringLiteral("  <int>100</int>\n  <frac>-0.25</frac>\n  <yes>YES</yes>\n"
                                            "  <no>NO</no>\n  <empty></empty>\n  <blank>&#32;</blank>\n")));
    EXPECT_TRUE(xml.contains(QStringLiteral("  <crop>\n    <origin>\n      <x>1.5</x>\n      <y>-2</y>\n"
                                            "    </origin>\n    <size>\n      <width>300</width>\n"
                                            "      <height>0.125</height>\n    </size>\n  </crop>\n")));

    QByteArray data = xml.toUtf8();
    XMLParser parser;
    // The size is that of the UTF-8 bytes, not of the QString's characters.
    ASSERT_TRUE(parser.parse(data.data(), static_cast<uint32_t>(data.size())));
    const XMLParser::Element* r = parser.root();
    EXPECT_EQ(XMLPreset::readNumberProperty("int", r), Number(Decimal(100)));
    EXPECT_EQ(XMLPreset::readNumberProperty("frac", r), Number(Decimal(-0.25)));
    // An element that is there but isn't a number gives NaN, while a missing one gives no value,
    // so callers have to tell the two apart.
    EXPECT_TRUE(XMLPreset::readNumberProperty("word", r)->isNaN());
    EXPECT_EQ(XMLPreset::readNumberProperty("missing", r), std::nullopt);
    EXPECT_EQ(XMLPreset::readStringProperty("empty", r), QString());
    EXPECT_EQ(XMLPreset::readStringProperty("blank", r), QStringLiteral(" "));
    EXPECT_EQ(XMLPreset::readStringProperty("missing", r), std::nullopt);
    bool defined = false;
    EXPECT_TRUE(XMLPreset::readBooleanProperty("yes", r, &defined));
    EXPECT_TRUE(defined);
    // "abc" reads as false yet counts as defined, because the element exists. Only the flag
    // separates this from the missing element below, where it must be reset from true to false.
    EXPECT_FALSE(XMLPreset::readBooleanProperty("word", r, &defined));
    EXPECT_TRUE(defined);
    EXPECT_FALSE(XMLPreset::readBooleanProperty("missing", r, &defined));
    EXPECT_FALSE(defined);
    EXPECT_EQ(XMLPreset::readRectProperty("crop", r, &defined), QRectF(1.5, -2, 300, 0.125));
    EXPECT_TRUE(defined);
    // For a rectangle, existing is not enough: "int" is there but has no origin or size, so the
    // result is a null rectangle and the flag goes back to false.
    EXPECT_EQ(XMLPreset::readRectProperty("int", r, &defined), QRectF());
    EXPECT_FALSE(defined);
}

} // namespace
