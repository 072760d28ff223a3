#pragma once

#include "presets/EffectPresetValues.h"
#include "presets/XMLPreset.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class ProcessingPreset;
class EffectPreset;
class MetadataPreset;
class UserPreset;
using UserPresetPtr = std::shared_ptr<UserPreset>;

// A named set of settings the user applies to photos: optional processing
// settings, an ordered list of creative effects (defined or not) and optional
// metadata. Only the parts a preset defines are applied to a photo.
class UserPreset : public XMLPreset {
    Q_OBJECT

public:
    // The index that means "append" for addEffects.
    static constexpr quint64 kNotFound = quint64(0x7fffffffffffffffLL);

    explicit UserPreset(QObject* parent = nullptr);
    ~UserPreset() override;

    // A new preset of the receiver's class with the receiver's data.
    virtual UserPresetPtr copy() const;
    // Makes the receiver equal to source in place, keeping the receiver's own
    // sub-objects where it has them, so that bound views keep their objects.
    void copyDataFrom(const UserPreset& source);

    std::optional<QString> name() const { return m_name; }
    void setName(const std::optional<QString>& name);
    std::shared_ptr<ProcessingPreset> processingPreset() const { return m_processingPreset; }
    void setProcessingPreset(const std::shared_ptr<ProcessingPreset>& preset);
    bool definesEffects() const { return m_definesEffects; }
    void setDefinesEffects(bool value);
    const QList<std::shared_ptr<EffectPreset>>& effects() const { return m_effects; }
    std::shared_ptr<MetadataPreset> metadataPreset() const { return m_metadataPreset; }
    void setMetadataPreset(const std::shared_ptr<MetadataPreset>& preset);

    bool definesProcessing() const { return m_processingPreset != nullptr; }
    bool definesMetadata() const { return m_metadataPreset != nullptr; }

    // Copies of the given effects go in at index (kNotFound appends), in their
    // order; with onlyUnique an effect whose type the list already holds is
    // skipped; with removeOld the list is emptied first.
    void addEffects(
        const QList<std::shared_ptr<EffectPreset>>& effects, quint64 index, bool onlyUnique, bool removeOld);
    void clearEffects();
    void removeEffectsAtIndexes(std::vector<quint64> indexes);
    bool containsEffectOfType(int32_t effectType) const;
    // The effects as plain values, and the list made equal to such values in place:
    // effects of the same type at the same place are kept and refilled, so that bound
    // views keep their objects.
    QList<EffectPresetValues> effectValues() const;
    void setEffectValues(const QList<EffectPresetValues>& effects);

    // The description shown in the presets panel, as HTML and as rich text.
    QString presetDescriptionHtml() const;
    std::unique_ptr<QTextDocument> presetDescription() const;
    static QString configurationDescription(int configuration, bool isOriginal, const Number& compensation,
        const QString& positiveString, const QString& negativeString);

    static float fileVersion() { return 1.0f; }
    static constexpr const char* kRootElement = "userPresets";
    static std::optional<PresetsTree> readPresetsFromFile(const QString& path, int* returnCode);
    static bool writePresets(const PresetsTree& presets, const QString& path);
    static UserPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    static void createSubPresetInUserPreset(UserPreset& preset, XMLParser::Element* element);
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;

signals:
    void nameChanged();
    void processingPresetChanged();
    void definesEffectsChanged();
    void metadataPresetChanged();
    // Sent around every change of the effects list, which is changed in place.
    void effectsAboutToChange();
    void effectsChanged();

protected:
    // Settings that must always hold processing settings keep theirs (set to
    // undefined) where a plain preset would drop them.
    virtual bool keepsProcessingPreset() const { return false; }
    virtual void processingPresetReplaced() { }

private:
    std::optional<QString> m_name;
    std::shared_ptr<ProcessingPreset> m_processingPreset;
    bool m_definesEffects = false;
    QList<std::shared_ptr<EffectPreset>> m_effects;
    std::shared_ptr<MetadataPreset> m_metadataPreset;
};
