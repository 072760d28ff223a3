#pragma once

#include "presets/ExportPreset.h"

#include <QList>
#include <QObject>

// What the export preset editor edits: the selected presets of an object or
// array controller. The editor shows and follows exactly one; writes go to
// every selected preset.
class ExportPresetSelection : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<ExportPresetPtr> selectedPresets() const = 0;

signals:
    // The selected presets are others now.
    void selectionChanged();
};
