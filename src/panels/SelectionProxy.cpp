/*
 * Reads, compares and writes one property, known by name, across a list of photos through Qt's
 * meta-object system. setPhotos() is the single entry for a new list, called directly or by the
 * follow methods: it stores the photos, rebuilds their connections and emits valueChanged(), after
 * which listeners ask for marker() and value(). Values are compared in the plain form of
 * plainValue() and converted back by typedValue() for writing. Reads and writes lock one photo at
 * a time, so a result over several photos is not a single snapshot.
 */
#include "panels/SelectionProxy.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "documents/ImageMetadata.h"
#include "documents/SettingsSignalHold.h"
#include "platform/foundation/Decimal.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QMetaProperty>
#include <optional>

QObject* SelectionProxy::processingPresetOf(ImageObject& photo)
{
    // The pointer is borrowed from the settings. Reads and writes resolve it afresh each time,
    // because the preset can be replaced.
    ImageSettings* settings = photo.settingsObject();
    return settings ? settings->processingPreset().get() : nullptr;
}

QObject* SelectionProxy::settingsOf(ImageObject& photo)
{
    return photo.settingsObject();
}

QObject* SelectionProxy::metadataOf(ImageObject& photo)
{
    return photo.metadataObject();
}

QString SelectionProxy::markerText(Marker marker)
{
    switch (marker) {
    case Marker::MultipleValues:
        return QStringLiteral("Multiple values");
    case Marker::NoSelection:
        return QStringLiteral("No selection");
    case Marker::None:
        break;
    }
    return {};
}

SelectionProxy::SelectionProxy(const QByteArray& property, Resolver resolver, QObject* parent)
    : QObject(parent)
    , m_property(property)
    , m_resolver(std::move(resolver))
{
}

void SelectionProxy::setPhotos(const QList<ImageObjectPtr>& photos)
{
    // Null entries are dropped here, so the other methods can dereference every photo without a
    // test. The signal is sent even when the list is unchanged.
    m_photos.clear();
    for (const ImageObjectPtr& photo : photos) {
        if (photo)
            m_photos.append(photo);
    }
    reconnect();
    emit valueChanged();
}

void SelectionProxy::followSelection(AppController* controller)
{
    // Ending the earlier following first leaves one source feeding setPhotos(). With a null
    // controller the proxy just keeps its current photos.
    stopFollowing();
    if (!controller)
        return;
    auto update = [this, controller] { setPhotos(controller->activeImagesForBatchAdjustment()); };
    m_followConnections.append(connect(
        controller->imagesArrayController(), &ImagesArrayController::selectionIndexesChanged, this, update));
    update();
}

void SelectionProxy::followFocusPhoto(AppController* controller)
{
    stopFollowing();
    if (!controller)
        return;
    auto update = [this, controller] {
        // Without a focus photo the list is empty, which marker() reports as NoSelection.
        const ImageObjectPtr focus = controller->focusImage();
        setPhotos(focus ? QList<ImageObjectPtr> { focus } : QList<ImageObjectPtr> {});
    };
    m_followConnections.append(connect(controller, &AppController::focusImageChanged, this, update));
    update();
}

void SelectionProxy::stopFollowing()
{
    // Only the link to the controller ends. The photos stay, and their own changes are still
    // reported.
    for (const QMetaObject::Connection& c : m_followConnections)
        disconnect(c);
    m_followConnections.clear();
}

void SelectionProxy::reconnect()
{
    // Old connections go first, otherwise each call would add another set and one change would
    // arrive several times.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    // Changes may come from a photo's queue: queued, they reach the GUI thread.
    auto relay = [this] { emit valueChanged(); };
    // Used for signals after which the resolver may find a different object, so the property's
    // connection must move to it. Where the object stays the same, relay is enough.
    auto follow = [this] {
        reconnect();
        emit valueChanged();
    };
    for (const ImageObjectPtr& photo : m_photos) {
        ImageObject* p = photo.get();
        m_connections.append(connect(p, &ImageObject::metadataChanged, this, follow, Qt::QueuedConnection));
        m_connections.append(connect(p, &ImageObject::settingsChanged, this, relay, Qt::QueuedConnection));
        if (ImageSettings* settings = p->settingsObject())
            m_connections.append(
                connect(settings, &UserPreset::processingPresetChanged, this, follow, Qt::QueuedConnection));
        // A photo without the object keeps the connections made above, so the resolver is asked
        // again when one of the following signals arrives.
        QObject* target = m_resolver ? m_resolver(*p) : nullptr;
        if (!target)
            continue;
        const QMetaObject* meta = target->metaObject();
        const int index = meta->indexOfProperty(m_property.constData());
        if (index < 0)
            continue;
        const QMetaProperty prop = meta->property(index);
        if (!prop.hasNotifySignal())
            continue;
        // The property's notify signal is known only at run time as a QMetaMethod, so it is joined
        // to this proxy's own signal by method index instead of by function pointer.
        const int slot = metaObject()->indexOfMethod("valueChanged()");
        m_connections.append(QObject::connect(
            target, prop.notifySignal(), this, metaObject()->method(slot), Qt::QueuedConnection));
    }
}

QVariant SelectionProxy::readPlain(const ImageObjectPtr& photo) const
{
    // The lock covers both finding the object and reading it. A missing object gives an invalid
    // value, just like an absent number.
    std::lock_guard lock(photo->mutex());
    QObject* target = m_resolver ? m_resolver(*photo) : nullptr;
    return target ? plainValue(target->property(m_property.constData())) : QVariant();
}

SelectionProxy::Marker SelectionProxy::marker() const
{
    if (m_photos.isEmpty())
        return Marker::NoSelection;
    // Values 0.5, 0.5 and absent give MultipleValues at the third photo. If all are absent the
    // marker is None and value() is invalid.
    const QVariant first = readPlain(m_photos.first());
    for (qsizetype i = 1; i < m_photos.size(); ++i) {
        if (readPlain(m_photos[i]) != first)
            return Marker::MultipleValues;
    }
    return Marker::None;
}

QVariant SelectionProxy::value() const
{
    // None implies at least one photo, as first() requires.
    return marker() == Marker::None ? readPlain(m_photos.first()) : QVariant();
}

QList<ImageObjectPtr> SelectionProxy::writeValue(const QVariant& value)
{
    QList<ImageObjectPtr> changed;
    for (const ImageObjectPtr& photo : m_photos) {
        ImageSettings* settings = photo->settingsObject();
        // Declared outside the locked block so that it outlives the lock. A listener reading back
        // through readPlain() asks for the same mutex.
        std::optional<SettingsSignalHold> hold;
        int part = 0;
        bool written = false;
        {
            std::lock_guard lock(photo->mutex());
            QObject* target = m_resolver ? m_resolver(*photo) : nullptr;
            if (!target)
                continue;
            const int index = target->metaObject()->indexOfProperty(m_property.constData());
            if (index < 0)
                continue;
            // The settings' notifications wait until the photo's mutex is free again.
            if (settings && (target == settings || target == settings->processingPreset().get())) {
                hold.emplace(*settings);
                part = target == settings ? SettingsSignalHold::Whole : SettingsSignalHold::Processing;
            }
            const QMetaProperty prop = target->metaObject()->property(index);
            const QVariant old = plainValue(prop.read(target));
            prop.write(target, typedValue(value, prop.metaType()));
            // The stored value is read back instead of trusting the request. If a setter limits
            // 150 to 100 and the property was already 100, the photo does not count as changed.
            written = plainValue(prop.read(target)) != old;
        }
        // The hold ends before the notification is sent. part stays 0 for objects outside the
        // settings, such as metadata, and these get no notification here.
        hold.reset();
        if (part && written)
            SettingsSignalHold::notify(*settings, part);
        if (written)
            changed.append(photo);
    }
    return changed;
}

QVariant SelectionProxy::plainValue(const QVariant& v)
{
    // Unwrapping lets marker() compare ordinary numbers and texts, and lets controls use them
    // directly. Types not listed pass through unchanged.
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toDouble();
    if (t == QMetaType::fromType<Number>()) {
        const Number n = v.value<Number>();
        return n ? QVariant(n->toDouble()) : QVariant();
    }
    if (t == QMetaType::fromType<std::optional<double>>()) {
        const auto n = v.value<std::optional<double>>();
        return n ? QVariant(*n) : QVariant();
    }
    if (t == QMetaType::fromType<std::optional<qint64>>()) {
        const auto n = v.value<std::optional<qint64>>();
        return n ? QVariant(*n) : QVariant();
    }
    if (t == QMetaType::fromType<std::optional<QString>>()) {
        const auto s = v.value<std::optional<QString>>();
        return s ? QVariant(*s) : QVariant();
    }
    return v;
}

QVariant SelectionProxy::typedValue(const QVariant& plain, QMetaType type)
{
    // An emptied text field counts as absent for the optional numbers: "" gives no number, "12"
    // gives 12. A plain Decimal cannot be absent, so there an invalid value becomes 0.
    const bool absent
        = !plain.isValid() || (plain.typeId() == QMetaType::QString && plain.toString().isEmpty());
    if (type == QMetaType::fromType<Decimal>())
        return QVariant::fromValue(Decimal(plain.toDouble()));
    if (type == QMetaType::fromType<Number>())
        return QVariant::fromValue(absent ? Number() : Number(Decimal(plain.toDouble())));
    if (type == QMetaType::fromType<std::optional<double>>())
        return QVariant::fromValue(
            absent ? std::optional<double>() : std::optional<double>(plain.toDouble()));
    if (type == QMetaType::fromType<std::optional<qint64>>())
        return QVariant::fromValue(
            absent ? std::optional<qint64>() : std::optional<qint64>(plain.toLongLong()));
    // An empty text is a value of its own here, so only an invalid QVariant clears the property.
    if (type == QMetaType::fromType<std::optional<QString>>())
        return QVariant::fromValue(
            !plain.isValid() ? std::optional<QString>() : std::optional<QString>(plain.toString()));
    // Other types rely on QVariant's conversion. An invalid value stays invalid, and
    // QMetaProperty::write() then resets the property or writes its type's default.
    QVariant converted = plain;
    if (converted.isValid() && converted.metaType() != type)
        converted.convert(type);
    return converted;
}
