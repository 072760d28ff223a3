#pragma once

#include "documents/ImageObject.h"
#include "presets/ExportPresetValues.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>

class ExportPreset;

// The exported files of a run's photos, made in memory ahead of the run's loop.
// Resizing and encoding (under a file-size limit, up to 20 trial encodes) cost
// far more than a write, so the photos next in line are made side by side while
// the loop names, prompts and writes the photos in order.
class ExportEncodeAhead {
public:
    // window: how many photos may be made ahead of the one the loop takes.
    ExportEncodeAhead(const QList<ImageObjectPtr>& images, const ExportPreset& preset, int window);
    // Drops what has not started yet and waits for what has, so nothing touches
    // the photos after the run.
    ~ExportEncodeAhead();
    ExportEncodeAhead(const ExportEncodeAhead&) = delete;
    ExportEncodeAhead& operator=(const ExportEncodeAhead&) = delete;

    // The bytes of the photo's file at index (empty when none could be made),
    // waited for; nothing when the loop exports that photo itself. Indexes are
    // taken once each, in order.
    std::optional<QByteArray> take(qsizetype index);

private:
    struct Shared;
    void startUpTo(qsizetype last);

    QList<ImageObjectPtr> m_images;
    ExportPresetValues m_values;
    std::shared_ptr<Shared> m_shared;
    QList<bool> m_ahead; // whether each photo is made ahead
    qsizetype m_started = 0;
    int m_window;
};
