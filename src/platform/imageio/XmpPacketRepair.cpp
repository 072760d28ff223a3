/*
 * The packet is streamed from an XML reader to a writer, and the properties that repeat within a
 * node are left out on the way. A stack holds one entry for each element that is open in the
 * output, and an entry may carry the set of property names already seen at that level. A start tag
 * looks in the set of its parent, then pushes an entry of its own; the end tag pops it. The stack
 * running empty marks the end of the root, which decides whether a later parse error counts.
 */
#include "platform/imageio/XmpPacketRepair.h"

#include <QString>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>
#include <set>
#include <vector>

namespace XmpPacketRepair {

namespace {

const QLatin1String kRdf("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QLatin1String kXml("http://www.w3.org/XML/1998/namespace");

using Names = std::set<QString>;

// One open element: the properties already seen among its children, when its
// children are properties (a description, or a property holding a structure).
// The descriptions directly below rdf:RDF describe one resource and share
// the set of their parent.
struct Open {
    std::shared_ptr<Names> properties;
    std::shared_ptr<Names> descriptions;
};

// Names are compared by namespace address, not by prefix, so two prefixes bound to one address
// give the same property. The bar cannot occur in an XML name, so the last one always separates
// the two halves.
QString expandedName(QStringView namespaceUri, QStringView name)
{
    return namespaceUri.toString() + QLatin1Char('|') + name.toString();
}

bool isRdf(QStringView namespaceUri, QStringView name, const char* local)
{
    return namespaceUri == kRdf && name == QLatin1String(local);
}

} // namespace

std::optional<Result> withoutRepeatedProperties(const std::string& packet)
{
    QXmlStreamReader reader(QByteArray::fromStdString(packet));
    QString out;
    QXmlStreamWriter writer(&out);
    // Empty until the root starts, so the root has no siblings to repeat and is always copied.
    std::vector<Open> open;
    int removed = 0;
    bool rootClosed = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            const std::shared_ptr<Names> siblings = open.empty() ? nullptr : open.back().properties;
            // RDF's own elements are structure here and are never dropped, even when they repeat.
            const bool isProperty = reader.namespaceUri() != kRdf;
            if (siblings && isProperty
                && !siblings->insert(expandedName(reader.namespaceUri(), reader.name())).second) {
                ++removed;
                // This reads up to the matching end tag, so the loop never sees that tag and the
                // stack stays balanced. The whole subtree counts as one removal.
                reader.skipCurrentElement();
                break;
            }
            Open element;
            const bool isDescription = isRdf(reader.namespaceUri(), reader.name(), "Description");
            if (isRdf(reader.namespaceUri(), reader.name(), "RDF"))
                element.descriptions = std::make_shared<Names>();
            // Two descriptions below one rdf:RDF that both give a:x therefore lose the second a:x,
            // while a description nested inside a property starts with an empty set. An element
            // that matches neither branch keeps a null set, and its children are not compared.
            if (isDescription)
                element.properties = !open.empty() && open.back().descriptions ? open.back().descriptions
                                                                               : std::make_shared<Names>();
            else if (reader.attributes().value(kRdf, QLatin1String("parseType")) == QLatin1String("Resource"))
                element.properties = std::make_shared<Names>();

            writer.writeStartElement(reader.qualifiedName().toString());
            // The reader keeps namespace declarations apart from the attributes. They are written
            // back by hand so that the prefixes in the copied qualified names still resolve.
            for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
                const QString prefix = declaration.prefix().toString();
                writer.writeAttribute(
                    prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix,
                    declaration.namespaceUri().toString());
            }
            for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                // A description's attributes other than RDF's and XML's own are properties too.
                const bool isAttributeProperty = isDescription && attribute.namespaceUri() != kRdf
                    && attribute.namespaceUri() != kXml && !attribute.namespaceUri().isEmpty();
                // Attributes enter the set before any child is read, so with a:x="1" on the
                // description and an a:x element inside it, the attribute stays and the element is
                // dropped.
                if (isAttributeProperty
                    && !element.properties->insert(expandedName(attribute.namespaceUri(), attribute.name()))
                            .second) {
                    ++removed;
                    continue;
                }
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            }
            open.push_back(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            open.pop_back();
            // True only once the root's own end tag has been read; a packet cut short inside the
            // root leaves it false.
            rootClosed = open.empty();
            break;
        case QXmlStreamReader::Characters:
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        // The XML declaration is among what is not copied. The result is UTF-8, which XML assumes
        // without one, whatever encoding the packet declared.
        default:
            break;
        }
    }
    // What follows the packet's root (padding, a terminator) does not matter.
    if (reader.hasError() && !rootClosed)
        return std::nullopt;
    return Result { out.toStdString(), removed };
}

} // namespace XmpPacketRepair
