/*
 * Feeds XML texts and files to the parser and compares the resulting tree or the exact error
 * output. Most tests go through a small helper that configures a parser, runs it once and keeps
 * its text, error stream and result together. Trees are flattened to short strings, so tables can
 * list input beside expected output. Other tests cover the nesting limit, entity references,
 * lookups and files that are refused.
 */
#include "presets/XMLParser.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Parses text with the context name "Glimmora"; errors go to m_errors.
struct Parsed {
    // The error stream and context name are set before parsing, as the messages of this run depend
    // on both. A null context is allowed.
    explicit Parsed(const std::string& text, const char* context = "Glimmora")
        : data(text)
    {
        parser.setErrorStream(&errors);
        parser.setContextName(context);
        ok = parser.parse(data.data(), static_cast<uint32_t>(data.size()));
    }
    // Member order matters: members are destroyed in reverse, so the parser goes before the stream
    // and the text it was given.
    std::string data;
    std::ostringstream errors;
    XMLParser parser;
    bool ok = false;
};

// A compact form of a tree: name[attr=value ...]{text}(children).
std::string describe(const XMLParser::Element* e)
{
    std::string s = e->getName();
    if (e->getAttributeCount()) {
        s += '[';
        // The blank goes in front of each attribute except the first.
        for (uint32_t i = 0; i < e->getAttributeCount(); ++i)
            s += std::string(i ? " " : "") + e->getAttributeName(i) + "=" + e->getAttributeValue(i);
        s += ']';
    }
    if (e->hasText())
        s += std::string("{") + e->getText() + "}";
    if (e->getSubElementCount()) {
        s += '(';
        // Recurses once per level, which suits the small trees in the tables but not the very deep
        // texts built by nested.
        for (uint32_t i = 0; i < e->getSubElementCount(); ++i)
            s += (i ? "," : "") + describe(e->getSubElement(i));
        s += ')';
    }
    return s;
}

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST(XMLParser, TextsThatParseAndTheTreesTheyGive)
{
    // Blanks before a text are dropped but those after it stay, as in "text  ", and white space
    // between children does not count as text. References are decoded in one pass: "&amp;lt;"
    // gives "&lt;" and not "<". Numeric ones may be decimal or hexadecimal with either x or X, and
    // code points beyond ASCII come out as UTF-8.
    const struct {
        std::string xml;
        std::string tree;
    } cases[] = {
        { kDecl + "<a></a>", "a" },
        { kDecl + "<a x=\"1\" y='2'><b>t</b><c></c></a>\n", "a[x=1 y=2](b{t},c)" },
        { "<!-- before -->\n" + kDecl + "<!-- between --><a <!-- in tag --> x = \"1\"\n>"
                + "<!-- before text -->  text  <b></b><!-- after child --></a><!-- after -->\n",
            "a[x=1]{text  }(b)" },
        { kDecl + "<a q='say \"hi\"' r=\"it's\" e=\"\"></a>", "a[q=say \"hi\" r=it's e=]" },
        { kDecl + "<a><b>/x</b><b>?x</b><b>=x</b><b>>x</b><b>\"x</b><b>'x</b></a>",
            "a(b{/x},b{?x},b{=x},b{>x},b{\"x},b{'x})" },
        { kDecl + "<a>&amp;lt; &#65;&#x41;&#X42; &#233;&#x1F600; &quot;&apos;&gt;</a>",
            "a{&lt; AAB \xC3\xA9\xF0\x9F\x98\x80 \"'>}" },
        { kDecl + "<a n=\"&lt;&amp;\"></a>", "a[n=<&]" },
        { kDecl + "<a>\r\n  <b>x\r\ny</b>\r\n</a>\r\n", "a(b{x\r\ny})" },
        { kDecl + "<a><b x=\"1\" /></a>", "a(b[x=1])" },
    };
    for (const auto& c : cases) {
        Parsed p(c.xml);
        // Has to stop the test on failure, since the next steps dereference the root.
        ASSERT_TRUE(p.ok) << c.xml << "\n" << p.errors.str();
        EXPECT_EQ(p.errors.str(), "");
        EXPECT_EQ(describe(p.parser.root()), c.tree) << c.xml;
        // The header tag is kept as an element of its own, outside the root's tree.
        EXPECT_STREQ(p.parser.header()->getName(), "xml");
    }
}

TEST(XMLParser, BrokenTextsGiveTheirErrorLines)
{
    const struct {
        std::string xml;
        std::string errors;
    } cases[] = {
        { "\xEF\xBB\xBF" + kDecl + "<a></a>",
            "ERRORGlimmora  (line 1, near \"\xEF\xBB\xBF<?xml\"):  expected start of a header tag \"<?\"\n"
            "ERRORGlimmora  (line 1, near \"\xEF\xBB\xBF<?xml\"):  missing the standard XML header tag <?xml "
            "...?>\n" },
        { "<a></a>",
            "ERRORGlimmora  (line 1, near \"<\"):  expected start of a header tag \"<?\"\n"
            "ERRORGlimmora  (line 1, near \"<\"):  missing the standard XML header tag <?xml ...?>\n" },
        { "<?html version=\"1.0\"?><a></a>",
            "ERRORGlimmora  (line 1, near \"?>\"):  missing the standard XML header tag <?xml ...?>\n" },
        { kDecl + "<a></a>\n<b></b>\n",
            "ERRORGlimmora  (line 3, near \">\"):  unexpected end of XML file (maybe multiple root "
            "elements)\n" },
        { kDecl + "<a>text",
            "ERRORGlimmora  (line 2):  expected start of a closing tag \"</\"\n"
            "ERRORGlimmora  (line 2):  the element \"a\" is not closed!\n" },
        { kDecl + "<a>\r\n<b>\n</c></a>",
            "ERRORGlimmora  (line 4, near \"c\"):  the element \"b\" is not closed!\n" },
        { kDecl + "<a>x</a >", "ERRORGlimmora  (line 2, near \"a \"):  the element \"a\" is not closed!\n" },
        { kDecl + "<a><b></b>after</a>",
            "ERRORGlimmora  (line 2, near \"after</a>\"):  expected start of a closing tag \"</\"\n"
            "ERRORGlimmora  (line 2, near \"after</a>\"):  the element \"a\" is not closed!\n" },
        { kDecl + "<a>text<!-- c -->more</a>",
            "ERRORGlimmora  (line 2, near \"more</a>\"):  expected start of a closing tag \"</\"\n"
            "ERRORGlimmora  (line 2, near \"more</a>\"):  the element \"a\" is not closed!\n" },
        { kDecl + "<a x=1></a>",
            "ERRORGlimmora  (line 2, near \"1></a>\"):  expected double quote \"\"\" or single quote "
            "\"'\"\n" },
        // An attribute name runs to a blank or "=", so here it swallows the rest.
        { kDecl + "<a x></a>", "ERRORGlimmora  (line 2):  expected equal sign \"=\"\n" },
        { kDecl + "<a x=\"1\" =></a>",
            "ERRORGlimmora  (line 2, near \"=\"):  expected an attribute or end of tag\n" },
        { kDecl + "<a/x></a>", "ERRORGlimmora  (line 2, near \"a\"):  the element \"a/x\" is not closed!\n" },
        { kDecl + "<a x=\"1\" / ></a>", "ERRORGlimmora  (line 2):  expected a closing empty tag \"/>\"\n" },
        { kDecl + "<!-- open", "ERRORGlimmora  (line 2):  unexpected end of file\n" },
        { kDecl + "<a\r></a>", "ERRORGlimmora  (line 2, near \"a\"):  the element \"a\r\" is not closed!\n" },
    };
    for (const auto& c : cases) {
        Parsed p(c.xml);
        EXPECT_FALSE(p.ok) << c.xml;
        // Compares the whole stream, so an additional line fails as well as a changed one.
        EXPECT_EQ(p.errors.str(), c.errors) << c.xml;
    }
    // Without a context name, "ERROR" is followed directly by one blank. The first 30 characters
    // reach just into the message, enough to check the prefix.
    Parsed noContext("<a></a>", nullptr);
    EXPECT_EQ(noContext.errors.str().substr(0, 30), "ERROR (line 1, near \"<\"):  exp");
}

// Elements nested levels deep, each named a.
std::string nested(size_t levels)
{
    std::string xml = kDecl;
    // Each level takes seven characters, three for "<a>" and four for "</a>", so a million levels
    // fit into one allocation of about 7 MB.
    xml.reserve(kDecl.size() + levels * 7);
    for (size_t i = 0; i < levels; ++i)
        xml += "<a>";
    for (size_t i = 0; i < levels; ++i)
        xml += "</a>";
    return xml;
}

// A hostile file nesting a million elements once overflowed the stack of the
// recursive reader; deep nesting is refused with one error line instead.
TEST(XMLParser, DeepNestingIsRefusedWithoutCrashing)
{
    // The limit itself is still accepted.
    Parsed deepest(nested(XMLParser::kMaximumNestingDepth));
    EXPECT_TRUE(deepest.ok) << deepest.errors.str();

    // One level more pins the boundary, and a million shows that the reader stops there instead of
    // descending further. The casts give both values one type, which the braced list needs.
    for (size_t levels : { size_t(XMLParser::kMaximumNestingDepth) + 1, size_t(1000000) }) {
        Parsed tooDeep(nested(levels));
        EXPECT_FALSE(tooDeep.ok) << levels;
        // A single line is expected: the enclosing elements must not each add that they are not
        // closed.
        EXPECT_EQ(tooDeep.errors.str(),
            "ERRORGlimmora  (line 2, near \"<\"):  the elements are nested too deeply\n")
            << levels;
        EXPECT_EQ(tooDeep.parser.root(), nullptr);
    }
}

TEST(XMLParser, UnknownEntityReferencesReadAsEmpty)
{
    // Covers unknown names, absent semicolons or digits, and numbers that are no character: zero,
    // the surrogate D800, and 1114112, which is 0x110000, one past the last Unicode code point.
    const std::string references[] = {
        "&foo; bar",
        "& x",
        "&#;",
        "&#x;",
        "&#0;",
        "&#xD800;",
        "&#1114112;",
        "&#x110000;",
        "&#65",
        "&# 65;",
        "&amp",
    };
    for (const std::string& ref : references) {
        Parsed p(kDecl + "<a><b>" + ref + "</b></a>");
        // A bad reference does not fail the parse. It costs the element its entire text, so "&foo;
        // bar" loses "bar" too, and the message quotes everything from the ampersand on, without a
        // line number or context.
        ASSERT_TRUE(p.ok) << ref;
        EXPECT_STREQ(p.parser.root()->getSubElementText("b"), "") << ref;
        EXPECT_EQ(
            p.errors.str(), "ERROR:  unknown entity reference: \"" + ref.substr(ref.find('&')) + "\"\n");
        // Asked again, the string stays empty.
        EXPECT_STREQ(p.parser.root()->getSubElementText("b"), "");
    }
}

TEST(XMLParser, LookupsAndDecodingOnce)
{
    // Duplicate names are accepted and lookups return the first: "1" for the attribute and the
    // first x element.
    Parsed p(kDecl + "<r a=\"1\" a=\"2\"><x>&amp;amp;</x><y></y><x>second</x></r>");
    ASSERT_TRUE(p.ok);
    XMLParser::Element* r = p.parser.root();
    EXPECT_STREQ(r->getAttribute("a"), "1");
    EXPECT_EQ(r->getAttribute("b"), nullptr);
    // The root has three children, so 3 is the first index past the end and gives null.
    EXPECT_EQ(r->getSubElement(3), nullptr);
    EXPECT_EQ(r->findSubElement("z"), nullptr);
    EXPECT_EQ(r->getSubElementText("z"), nullptr);
    // An empty element gives an empty string and an absent one gives null, so callers can tell
    // them apart.
    EXPECT_STREQ(r->getSubElementText("y"), "");
    EXPECT_STREQ(r->getSubElementText("x"), "&amp;");
    // Asking twice must not decode twice, or the second answer would be a bare "&".
    EXPECT_STREQ(r->getSubElementText("x"), "&amp;");
    EXPECT_EQ(r->findSubElement("x"), r->getSubElement(0));
}

TEST(XMLParser, FilesThatCannotBeReadAndAFailureInsideAValue)
{
    QTemporaryDir dir;
    std::ostringstream errors;
    {
        XMLParser parser;
        parser.setErrorStream(&errors);
        // The parser takes a byte path, so the name is converted to the encoding of the file
        // system first.
        const QByteArray missing = QFile::encodeName(dir.filePath(QStringLiteral("missing.xml")));
        EXPECT_FALSE(parser.parseFile(missing.constData()));
        EXPECT_EQ(errors.str(), "ERROR (line 1):  cannot open the file \"" + missing.toStdString() + "\"\n");
    }
    {
        const QString hugePath = dir.filePath(QStringLiteral("huge.xml"));
        QFile huge(hugePath);
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over the limit, set through the file length so that no large content has to be
        // written.
        ASSERT_TRUE(huge.resize(XMLParser::kMaximumFileSize + 1));
        huge.close();
        // The stream is shared by the blocks, so the previous message is removed before the next
        // comparison.
        errors.str("");
        XMLParser parser;
        parser.setErrorStream(&errors);
        EXPECT_FALSE(parser.parseFile(QFile::encodeName(hugePath).constData()));
        EXPECT_EQ(errors.str(), "ERROR (line 1):  cannot read the file \"" + hugePath.toStdString() + "\"\n");
    }
    {
        // A pipe in place of a settings file is refused at once instead of waiting for a writer.
        const QByteArray fifoPath = QFile::encodeName(dir.filePath(QStringLiteral("photo.jpg.glmconfig")));
        // The owner may read and write the pipe, so the refusal comes from the kind of file and
        // not from its permissions.
        ASSERT_EQ(::mkfifo(fifoPath.constData(), 0600), 0);
        errors.str("");
        XMLParser parser;
        parser.setErrorStream(&errors);
        EXPECT_FALSE(parser.parseFile(fifoPath.constData()));
        EXPECT_EQ(errors.str(), "ERROR (line 1):  cannot read the file \"" + fifoPath.toStdString() + "\"\n");
    }
    // The value has no closing quote and runs to the end of the text. The parser created
    // afterwards must work normally, so a failure at this point may leave nothing behind that
    // outlives its own parser.
    Parsed broken(kDecl + "<a b=\"never closed");
    EXPECT_FALSE(broken.ok);
    Parsed next(kDecl + "<a b=\"1\"></a>");
    EXPECT_TRUE(next.ok) << next.errors.str();
}

TEST(XMLParser, ReadsAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(kDecl + "<a><b>text</b></a>\n"));
    // Closing writes out the buffered text; without it the parser could find an empty file.
    f.close();
    XMLParser parser;
    ASSERT_TRUE(parser.parseFile(QFile::encodeName(path).constData()));
    EXPECT_EQ(describe(parser.root()), "a(b{text})");
    // A parser that has read a file refuses to open another, even a path that just worked, so use
    // a new parser for each file.
    EXPECT_FALSE(parser.openFile(QFile::encodeName(path).constData()));
}

} // namespace
