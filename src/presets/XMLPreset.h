#pragma once

#include "platform/foundation/Decimal.h"
#include "presets/PresetGroup.h"
#include "presets/XMLParser.h"

#include <QObject>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

// The result of every settings and presets file reader.
enum PresetsFileReadResult : int {
    PresetsFileReadInvalid = -1,
    PresetsFileReadLaterVersion = 0,
    PresetsFileReadSuccess = 1,
};

// Base of every preset class. An instance knows the group that holds it in a
// presets tree. The class carries the file layer that all settings and presets
// files share: the reader with its header check, reading and writing a tree of
// presets and groups, escaping, and typed readers and writers of child
// elements.
//
// The operations that each preset class supplies for itself (its file version,
// its file's root, making a preset from an element) are static members that a
// subclass redeclares under the same name; the tree operations take the preset
// class of the file as a template argument (or a PresetClass descriptor).
class XMLPreset : public QObject {
    Q_OBJECT

public:
    explicit XMLPreset(QObject* parent = nullptr);
    ~XMLPreset() override;

    PresetGroupPtr parentGroup() const { return m_parentGroup.lock(); }
    void setParentGroup(const PresetGroupPtr& group) { m_parentGroup = group; }

    // Appends this preset's own element at the given indent level.
    virtual void appendPresetToXML(QString& xml, unsigned indentLevel) const;

    // What a preset class supplies; redeclared by the subclasses.
    static float fileVersion() { return 0.0f; }
    static XMLPresetPtr createPresetFromXMLElement(XMLParser::Element*) { return nullptr; }
    static std::optional<PresetsTree> readPresetsFromFile(const QString&, int*) { return std::nullopt; }
    static bool writePresets(const PresetsTree&, const QString&) { return false; }

    // The preset class of a file: how its presets are made from elements and
    // which presets belong to it when a tree is written.
    struct PresetClass {
        std::function<XMLPresetPtr(XMLParser::Element*)> createPresetFromXMLElement;
        std::function<bool(const XMLPreset&)> isInstance;

        template <class P> static PresetClass of()
        {
            return { [](XMLParser::Element* e) -> XMLPresetPtr { return P::createPresetFromXMLElement(e); },
                [](const XMLPreset& p) { return dynamic_cast<const P*>(&p) != nullptr; } };
        }
    };

    // File reading.
    // Runs the parser on the file with the application's name as context: 1
    // when it parsed, -1 otherwise.
    static int parseFile(const QString& path, XMLParser* parser);
    static PresetsFileReadResult readHeaderWithParser(
        XMLParser* parser, const char* rootXMLElement, float fileVersion);
    // The tree of the file's root; absent unless the code is 1.
    static std::optional<PresetsTree> readPresetsFromFile(const PresetClass& presetClass, const QString& path,
        int* returnCode, const char* rootXMLElement, float fileVersion);
    template <class P>
    static std::optional<PresetsTree> readPresetsFromFile(
        const QString& path, int* returnCode, const char* rootXMLElement, float fileVersion)
    {
        return readPresetsFromFile(PresetClass::of<P>(), path, returnCode, rootXMLElement, fileVersion);
    }
    static PresetsTree presetsFromXMLElement(const PresetClass& presetClass, XMLParser::Element* element);
    template <class P> static PresetsTree presetsFromXMLElement(XMLParser::Element* element)
    {
        return presetsFromXMLElement(PresetClass::of<P>(), element);
    }

    // File writing.
    static bool writePresets(const PresetClass& presetClass, const PresetsTree& presets, const QString& path,
        const char* rootXMLElement, float fileVersion);
    template <class P>
    static bool writePresets(
        const PresetsTree& presets, const QString& path, const char* rootXMLElement, float fileVersion)
    {
        return writePresets(PresetClass::of<P>(), presets, path, rootXMLElement, fileVersion);
    }
    // Appends the items in order; an item that is not of the preset class ends
    // the list with false, leaving what was appended so far.
    static bool appendItems(
        const PresetClass& presetClass, const PresetsTree& presets, QString& xml, unsigned indentLevel);
    template <class P> static bool appendItems(const PresetsTree& presets, QString& xml, unsigned indentLevel)
    {
        return appendItems(PresetClass::of<P>(), presets, xml, indentLevel);
    }

    // Escaping and element writers (two blanks of indent per level).
    static QString replaceXmlSpecialChars(const QString& text);
    static void appendTag(const QString& tag, bool closing, QString& xml, unsigned indentLevel);
    // Nothing for an absent value. Text that begins or ends with blanks gets
    // character references for those blanks, since the reader drops leading ones.
    static void appendObject(
        const std::optional<QString>& object, const char* key, QString& xml, unsigned indentLevel);
    static void appendObject(const Number& object, const char* key, QString& xml, unsigned indentLevel);
    static void appendBoolean(bool value, const char* key, QString& xml, unsigned indentLevel);
    static void appendRect(const QRectF& rect, const QString& key, QString& xml, unsigned indentLevel);

    // Typed readers of the first child element named key.
    static std::optional<QString> readStringProperty(const char* key, const XMLParser::Element* element);
    static Number readNumberProperty(const char* key, const XMLParser::Element* element);
    static bool readBooleanProperty(
        const char* key, const XMLParser::Element* element, bool* isDefined = nullptr);
    static QRectF readRectProperty(
        const char* key, const XMLParser::Element* element, bool* isDefined = nullptr);

private:
    std::weak_ptr<PresetGroup> m_parentGroup;
};
