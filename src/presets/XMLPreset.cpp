/*
 * Reads and writes trees of presets and nested groups as indented XML. Reading goes from parseFile
 * through readHeaderWithParser to presetsFromXMLElement, and a stage runs only when the one before
 * it returned 1. Writing builds the whole document in one QString, with appendItems recursing
 * through the groups, and hands it to AtomicFile in a single call. The header that writePresets
 * produces is what readHeaderWithParser demands, so the two must change together. The append
 * helpers and the property readers form the same kind of pair for child elements.
 */
#include "presets/XMLPreset.h"

#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"

#include <QFile>
#include <cstring>

namespace {

QString indent(unsigned level)
{
    return QString(static_cast<qsizetype>(level) * 2, u' ');
}

// Just the four characters that XML counts as white space; QChar::isSpace would also match others,
// such as the no-break space.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Decimal form: a tab becomes "&#9;" and a newline "&#10;".
QString blankReference(QChar c)
{
    return QStringLiteral("&#%1;").arg(c.unicode());
}

// Leading and trailing blanks as character references, so they survive a read.
QString protectOuterBlanks(const QString& text)
{
    // For " a b " first ends at 1 and last at 4, so the result is "&#32;a b&#32;" and the inner
    // blank stays as it is.
    qsizetype first = 0;
    while (first < text.size() && isBlank(text[first]))
        ++first;
    qsizetype last = text.size();
    // The bound last > first matters for text made of blanks alone: first has already reached the
    // end, so each blank is converted once, by the first loop below.
    while (last > first && isBlank(text[last - 1]))
        --last;
    if (first == 0 && last == text.size())
        return text;
    QString result;
    for (qsizetype i = 0; i < first; ++i)
        result += blankReference(text[i]);
    result += text.mid(first, last - first);
    for (qsizetype i = last; i < text.size(); ++i)
        result += blankReference(text[i]);
    return result;
}

// Rounds to one decimal: 1.0f becomes "1.0", but 1.26f would become "1.3", so a version cannot
// carry finer steps.
QString fileVersionText(float version)
{
    return QString::asprintf("%.1f", static_cast<double>(version));
}

} // namespace

XMLPreset::XMLPreset(QObject* parent)
    : QObject(parent)
{
}

XMLPreset::~XMLPreset() = default;

// The base adds nothing. A preset class that does not override this leaves no trace in the file,
// and appendItems still counts the preset as written.
void XMLPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    Q_UNUSED(xml);
    Q_UNUSED(indentLevel);
}

int XMLPreset::parseFile(const QString& path, XMLParser* parser)
{
    // Static, so the bytes outlive the call and the raw pointer given to the parser stays valid.
    // The name is fetched once, on the first call.
    static const QByteArray context = AppIdentity::applicationName(true, false).toUtf8();
    parser->setContextName(context.constData());
    return parser->parseFile(QFile::encodeName(path).constData()) ? 1 : -1;
}

PresetsFileReadResult XMLPreset::readHeaderWithParser(
    XMLParser* parser, const char* rootXMLElement, float fileVersion)
{
    XMLParser::Element* header = parser->header();
    if (!header || parser->errorOccurred())
        return PresetsFileReadInvalid;
    // The declaration must hold exactly these two attributes with exactly these values; an added
    // standalone attribute or a lower-case "utf-8" makes the file invalid.
    const char* version = header->getAttribute("version");
    const char* encoding = header->getAttribute("encoding");
    if (header->getAttributeCount() != 2 || !version || std::strcmp(version, "1.0") != 0 || !encoding
        || std::strcmp(encoding, "UTF-8") != 0)
        return PresetsFileReadInvalid;
    XMLParser::Element* root = parser->root();
    if (!root || std::strcmp(root->getName(), rootXMLElement) != 0)
        return PresetsFileReadInvalid;
    const QByteArray applicationName = AppIdentity::applicationName(true, false).toUtf8();
    const char* application = root->getAttribute("application");
    // The count of two leaves room only for application and fileVersion. A further root attribute
    // written by writePresets would make this reader refuse the file. The name must be requested
    // with the same arguments as there, since the comparison is exact.
    if (root->getAttributeCount() != 2 || !application || applicationName != application)
        return PresetsFileReadInvalid;
    const char* fileVersionText = root->getAttribute("fileVersion");
    if (!fileVersionText || !*fileVersionText)
        return PresetsFileReadInvalid;
    const double version_ = Decimal::leadingValue(fileVersionText);
    // Only a greater version is turned away: with fileVersion 1.0 a file marked "2.0" gives
    // LaterVersion, while "1.0" or "0.9" is read.
    return version_ > static_cast<double>(fileVersion) ? PresetsFileReadLaterVersion : PresetsFileReadSuccess;
}

// A file that does not parse and one with a wrong header both give -1; a later version gives 0,
// and its presets are not looked at. The parser ends with this call, so a preset class should copy
// what it needs from an element and not keep the pointer.
std::optional<PresetsTree> XMLPreset::readPresetsFromFile(const PresetClass& presetClass, const QString& path,
    int* returnCode, const char* rootXMLElement, float fileVersion)
{
    XMLParser parser;
    int code = parseFile(path, &parser);
    std::optional<PresetsTree> tree;
    if (code == 1) {
        code = readHeaderWithParser(&parser, rootXMLElement, fileVersion);
        if (code == 1)
            tree = presetsFromXMLElement(presetClass, parser.root());
    }
    if (returnCode)
        *returnCode = code;
    return code == 1 ? tree : std::nullopt;
}

// Keeps the order of the file. A child that cannot be used is logged and skipped, so one bad entry
// does not cost its siblings; a skipped group takes everything inside it along. A null element
// gives an empty tree.
PresetsTree XMLPreset::presetsFromXMLElement(const PresetClass& presetClass, XMLParser::Element* element)
{
    PresetsTree items;
    if (!element)
        return items;
    items.reserve(element->getSubElementCount());
    for (uint32_t i = 0; i < element->getSubElementCount(); ++i) {
        XMLParser::Element* child = element->getSubElement(i);
        const char* name = child->getName();
        if (std::strcmp(name, "preset") == 0) {
            if (XMLPresetPtr preset = presetClass.createPresetFromXMLElement(child))
                items.append(preset);
            else
                Log::line(QStringLiteral("WARNING: failed to read an XML preset"));
        } else if (std::strcmp(name, "group") == 0) {
            if (child->getAttributeCount() == 0) {
                Log::line(QStringLiteral("WARNING: no XML attributes in a preset group"));
                continue;
            }
            const char* groupName = child->getAttribute("name");
            // Only a missing name is refused; a group with name="" is kept.
            if (!groupName) {
                Log::line(QStringLiteral("WARNING: missing name in a preset group read from a presets file"));
                continue;
            }
            const char* expand = child->getAttribute("expand");
            auto group = std::make_shared<PresetGroup>();
            group->name = QString::fromUtf8(groupName);
            // A missing attribute or a value other than "YES" means not expanded, which fits
            // appendItems writing the attribute only for expanded groups.
            group->expand = expand && std::strcmp(expand, "YES") == 0;
            group->items = presetsFromXMLElement(presetClass, child);
            // Children get their parent here, one level up from where they were made, because the
            // group object must exist first. Items of the outermost level are given no parent. A
            // preset holds its group weakly, so the group's ownership of the preset makes no
            // cycle.
            for (const PresetItem& item : group->items) {
                if (const auto* preset = std::get_if<XMLPresetPtr>(&item))
                    (*preset)->setParentGroup(group);
                else
                    std::get<PresetGroupPtr>(item)->parentGroup = group;
            }
            items.append(group);
        } else {
            Log::line(QStringLiteral("WARNING: unknown element in XML presets file"));
        }
    }
    return items;
}

bool XMLPreset::writePresets(const PresetClass& presetClass, const PresetsTree& presets, const QString& path,
    const char* rootXMLElement, float fileVersion)
{
    const QString root = QString::fromUtf8(rootXMLElement);
    // Passing the three strings to one arg call fills the markers in a single pass, so a "%2"
    // inside an inserted text is not taken for a marker.
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%1 application=\"%2\" fileVersion=\"%3\">\n")
                      .arg(root, AppIdentity::applicationName(true, false), fileVersionText(fileVersion));
    appendItems(presetClass, presets, xml, 1);
    xml += QStringLiteral("</%1>\n").arg(root);
    // The bytes must be UTF-8 because the declaration above says so.
    return AtomicFile::write(path, xml.toUtf8()).ok;
}

bool XMLPreset::appendItems(
    const PresetClass& presetClass, const PresetsTree& presets, QString& xml, unsigned indentLevel)
{
    for (const PresetItem& item : presets) {
        if (const auto* group = std::get_if<PresetGroupPtr>(&item)) {
            // get_if only tells which kind of item this is; the shared pointer inside can still be
            // null.
            if (!*group)
                return false;
            xml += indent(indentLevel) + QStringLiteral("<group name=\"")
                + replaceXmlSpecialChars((*group)->name) + u'"';
            if ((*group)->expand)
                xml += QStringLiteral(" expand=\"YES\"");
            xml += QStringLiteral(">\n");
            appendItems(presetClass, (*group)->items, xml, indentLevel + 1);
            xml += indent(indentLevel) + QStringLiteral("</group>\n");
            continue;
        }
        const XMLPresetPtr& preset = std::get<XMLPresetPtr>(item);
        // The null test must come first, since isInstance takes a reference.
        if (!preset || !presetClass.isInstance(*preset))
            return false;
        preset->appendPresetToXML(xml, indentLevel);
    }
    return true;
}

QString XMLPreset::replaceXmlSpecialChars(const QString& text)
{
    QString s = text;
    // The ampersand has to go first. Replaced later, it would hit the references just made and
    // turn "&lt;" into "&amp;lt;".
    s.replace(u'&', QStringLiteral("&amp;"));
    s.replace(u'<', QStringLiteral("&lt;"));
    s.replace(u'>', QStringLiteral("&gt;"));
    s.replace(u'\'', QStringLiteral("&apos;"));
    s.replace(u'"', QStringLiteral("&quot;"));
    return s;
}

// Opening and closing tags are separate calls, so the caller must pair them at the same level. The
// tag is written as it is, without escaping.
void XMLPreset::appendTag(const QString& tag, bool closing, QString& xml, unsigned indentLevel)
{
    xml += indent(indentLevel) + u'<' + (closing ? QStringLiteral("/") : QString()) + tag
        + QStringLiteral(">\n");
}

void XMLPreset::appendObject(
    const std::optional<QString>& object, const char* key, QString& xml, unsigned indentLevel)
{
    // Absent and empty differ: an empty string still writes an element with no text.
    if (!object)
        return;
    const QString k = QString::fromUtf8(key);
    // Escaping runs before the blanks are protected; the other way round, "&#32;" would become
    // "&amp;#32;". The text sits directly between its tags because a line break or indent there
    // would become part of the value.
    xml += indent(indentLevel) + u'<' + k + u'>' + protectOuterBlanks(replaceXmlSpecialChars(*object))
        + QStringLiteral("</") + k + QStringLiteral(">\n");
}

void XMLPreset::appendObject(const Number& object, const char* key, QString& xml, unsigned indentLevel)
{
    if (!object)
        return;
    // The explicit std::optional<QString> selects the text overload above.
    appendObject(std::optional<QString>(object->toString()), key, xml, indentLevel);
}

// NO is written out too, so that readBooleanProperty can tell a stored false from a missing value.
void XMLPreset::appendBoolean(bool value, const char* key, QString& xml, unsigned indentLevel)
{
    appendObject(
        std::optional<QString>(value ? QStringLiteral("YES") : QStringLiteral("NO")), key, xml, indentLevel);
}

// Nested layout: with the key at level 1, origin and size stand at level 2 and their numbers at
// level 3. readRectProperty looks for these same names.
void XMLPreset::appendRect(const QRectF& rect, const QString& key, QString& xml, unsigned indentLevel)
{
    appendTag(key, false, xml, indentLevel);
    appendTag(QStringLiteral("origin"), false, xml, indentLevel + 1);
    appendObject(Number(rect.x()), "x", xml, indentLevel + 2);
    appendObject(Number(rect.y()), "y", xml, indentLevel + 2);
    appendTag(QStringLiteral("origin"), true, xml, indentLevel + 1);
    appendTag(QStringLiteral("size"), false, xml, indentLevel + 1);
    appendObject(Number(rect.width()), "width", xml, indentLevel + 2);
    appendObject(Number(rect.height()), "height", xml, indentLevel + 2);
    appendTag(QStringLiteral("size"), true, xml, indentLevel + 1);
    appendTag(key, true, xml, indentLevel);
}

std::optional<QString> XMLPreset::readStringProperty(const char* key, const XMLParser::Element* element)
{
    const char* text = element ? element->getSubElementText(key) : nullptr;
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

Number XMLPreset::readNumberProperty(const char* key, const XMLParser::Element* element)
{
    const char* text = element ? element->getSubElementText(key) : nullptr;
    if (!text)
        return std::nullopt;
    return Decimal::fromUtf8(text);
}

// Any text other than exactly "YES" reads as false but still counts as defined. A caller whose
// default is true needs isDefined, since a missing element also returns false.
bool XMLPreset::readBooleanProperty(const char* key, const XMLParser::Element* element, bool* isDefined)
{
    const char* text = element ? element->getSubElementText(key) : nullptr;
    if (isDefined)
        *isDefined = text != nullptr;
    return text && std::strcmp(text, "YES") == 0;
}

// The rectangle is defined only when both origin and size are there; otherwise the result is a
// null QRectF.
QRectF XMLPreset::readRectProperty(const char* key, const XMLParser::Element* element, bool* isDefined)
{
    const XMLParser::Element* rectElement = element ? element->findSubElement(key) : nullptr;
    const XMLParser::Element* origin = rectElement ? rectElement->findSubElement("origin") : nullptr;
    const XMLParser::Element* size = rectElement ? rectElement->findSubElement("size") : nullptr;
    if (isDefined)
        *isDefined = origin && size;
    if (!origin || !size)
        return QRectF();
    auto value = [](const char* k, const XMLParser::Element* e) {
        // A missing or NaN number becomes 0 without making the rectangle undefined: a size lacking
        // its width gives a defined rectangle of width 0.
        const Number n = readNumberProperty(k, e);
        return n && !n->isNaN() ? n->toDouble() : 0.0;
    };
    return QRectF(value("x", origin), value("y", origin), value("width", size), value("height", size));
}
