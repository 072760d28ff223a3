#pragma once

#include "documents/ImageObject.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

// One property of the selected photos as a panel shows it: the value when every
// photo has the same one, else the marker "Multiple values", or "No selection"
// without photos. The property belongs to an object of each photo that a resolver
// finds (its processing preset, its settings, its metadata); when the photo
// replaces that object (a preset applied, metadata read) the proxy follows the new
// one. Changes of the property, on any thread, arrive as valueChanged() on the
// GUI thread. A write reaches every photo, each under its own mutex.
class AppController;

class SelectionProxy : public QObject {
    Q_OBJECT

public:
    // The object of a photo that holds the property; null when it has none.
    using Resolver = std::function<QObject*(ImageObject&)>;
    static QObject* processingPresetOf(ImageObject& photo);
    static QObject* settingsOf(ImageObject& photo);
    static QObject* metadataOf(ImageObject& photo);

    enum class Marker { None, MultipleValues, NoSelection };
    static QString markerText(Marker marker);

    SelectionProxy(const QByteArray& property, Resolver resolver, QObject* parent = nullptr);

    QByteArray property() const { return m_property; }
    const QList<ImageObjectPtr>& photos() const { return m_photos; }
    // The photos whose property is shown: the selection, or the focus photo alone.
    void setPhotos(const QList<ImageObjectPtr>& photos);
    // Keeps the photos equal to the controller's batch selection, or to its focus
    // photo alone (one notification at every focus change), from now on; a later
    // call replaces the earlier one. Panels follow only while they are shown.
    void followSelection(AppController* controller);
    void followFocusPhoto(AppController* controller);
    void stopFollowing();

    Marker marker() const;
    // The common value with optional and decimal numbers unwrapped (an absent number
    // is an invalid QVariant); invalid under a marker.
    QVariant value() const;
    // Writes the value into every photo's object, converted to the property's type,
    // and answers the photos whose value it changed.
    QList<ImageObjectPtr> writeValue(const QVariant& value);

    // A property value as a plain QVariant: std::optional and Decimal unwrapped,
    // absent as invalid; and back to the type the property declares.
    static QVariant plainValue(const QVariant& value);
    static QVariant typedValue(const QVariant& plain, QMetaType type);

signals:
    void valueChanged();

private:
    QVariant readPlain(const ImageObjectPtr& photo) const;
    void reconnect();

    QByteArray m_property;
    Resolver m_resolver;
    QList<ImageObjectPtr> m_photos;
    QList<QMetaObject::Connection> m_connections;
    QList<QMetaObject::Connection> m_followConnections;
};
