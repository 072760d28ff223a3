/*
 * Blocks the signals of a photo's settings objects while a hold lives, and sends them by hand
 * afterwards. Qt drops a blocked signal instead of queuing it, so the hold has to end before
 * notify is called, or what notify emits on the held objects is lost too. notify reads the presets
 * and effects afresh, so it reaches those that the write put in place.
 */
#include "documents/SettingsSignalHold.h"

#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

#include <QMetaMethod>

SettingsSignalHold::SettingsSignalHold(ImageSettings& settings)
{
    // The settings belong to the photo, which outlives the hold: held without owning.
    m_objects.push_back(std::shared_ptr<QObject>(std::shared_ptr<QObject>(), &settings));
    if (auto processing = settings.processingPreset())
        m_objects.push_back(std::move(processing));
    if (auto metadata = settings.metadataPreset())
        m_objects.push_back(std::move(metadata));
    for (const auto& effect : settings.effects()) {
        if (effect)
            m_objects.push_back(effect);
    }
    // Each blocker touches its object again when destroyed. m_blockers is declared after m_objects
    // and so goes first, while the presets and effects are still alive.
    for (const auto& object : m_objects)
        m_blockers.push_back(std::make_unique<QSignalBlocker>(object.get()));
}

void SettingsSignalHold::notifyEverySignal(QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    // QObject's own signals (destroyed, objectNameChanged) say nothing about a value.
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // invoke passes no arguments, so signals with parameters are left out.
        if (method.methodType() == QMetaMethod::Signal && method.parameterCount() == 0)
            method.invoke(object, Qt::DirectConnection);
    }
}

void SettingsSignalHold::notify(ImageSettings& settings, int parts)
{
    const std::shared_ptr<ProcessingPreset> processing = settings.processingPreset();
    // Compares all the bits: Processing, Crop and Effects together make 7, not 15, and take the
    // branches below, which leave out the metadata preset.
    if ((parts & Whole) == Whole) {
        notifyEverySignal(&settings);
        if (processing)
            notifyEverySignal(processing.get());
        if (const auto metadata = settings.metadataPreset())
            notifyEverySignal(metadata.get());
        for (const auto& effect : settings.effects()) {
            if (effect)
                notifyEverySignal(effect.get());
        }
        return;
    }
    if ((parts & Processing) && processing)
        notifyEverySignal(processing.get());
    if (parts & Crop) {
        if (processing)
            emit processing->cropAspectRatioChanged();
        emit settings.cropRectChanged();
        emit settings.straightenAngleChanged();
    }
    // Stands apart from both branches so that Processing and Crop together send it once.
    if (parts & (Processing | Crop))
        emit settings.requiresCropStraightenChanged();
    if (parts & Effects) {
        emit settings.definesEffectsChanged();
        emit settings.effectsAboutToChange();
        for (const auto& effect : settings.effects()) {
            if (effect)
                notifyEverySignal(effect.get());
        }
        emit settings.effectsChanged();
    }
}
