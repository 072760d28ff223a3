#pragma once

#include "documents/ImageObject.h"
#include "presets/ExportPresetValues.h"

#include <QImage>
#include <QList>
#include <memory>
#include <optional>

class ExportPreset;

// The export images of a run's photos, made ahead of the run's loop. Under a
// file-size limit each photo's size is found by up to 20 trial encodes, many times
// the cost of its one write, so the searches of the photos next in line run side
// by side while the loop names and writes the photos in order.
// Under any other preset nothing is made ahead.
class ExportResizeAhead {
public:
    // window: how many photos may be made ahead of the one the loop takes.
    ExportResizeAhead(const QList<ImageObjectPtr>& images, const ExportPreset& preset, int window);
    // Drops what has not started yet and waits for what has, so nothing touches
    // the photos after the run.
    ~ExportResizeAhead();
    ExportResizeAhead(const ExportResizeAhead&) = delete;
    ExportResizeAhead& operator=(const ExportResizeAhead&) = delete;

    // The export image of the photo at index (null when none could be made),
    // waited for; nothing when the loop makes that photo's image itself. Indexes
    // are taken once each, in order.
    std::optional<QImage> take(qsizetype index);

    // Whether the preset's size constraint is worth making ahead.
    static bool isWorthMakingAhead(const ExportPreset& preset);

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
