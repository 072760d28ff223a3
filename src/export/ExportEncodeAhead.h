#pragma once

#include "documents/ImageObject.h"
#include "presets/ExportPresetValues.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <memory>
#include <optional>

class ExportPreset;

// The exported files of a run's photos, made in memory ahead of the run's loop.
// Resizing and encoding (under a file-size limit, up to 20 trial encodes) cost
// far more than a write, so the photos next in line are made side by side while
// the loop names, prompts and writes the photos in order. While the run still
// waits for the processing of its photos, those whose final images are ready
// are made meanwhile, so that the cores the last processings leave idle encode.
class ExportEncodeAhead {
public:
    // Bytes of made files that the photos made while the run waits may hold at most.
    static constexpr uint64_t kHeldBytesWhileWaiting = uint64_t(512) << 20;

    // window: how many photos may be made ahead of the one the loop takes, and at
    // most made at once while the run waits.
    ExportEncodeAhead(const QList<ImageObjectPtr>& images, const ExportPreset& preset, int window,
        uint64_t heldBytesWhileWaiting = kHeldBytesWhileWaiting);
    // Drops what has not started yet and waits for what has, so nothing touches
    // the photos after the run.
    ~ExportEncodeAhead();
    ExportEncodeAhead(const ExportEncodeAhead&) = delete;
    ExportEncodeAhead& operator=(const ExportEncodeAhead&) = delete;

    // Starts the photos, in order, whose final images are in memory, while fewer than
    // the window are being made and the made files hold less than the limit. Called
    // while the run waits for final images, and by take once it has handed a file over.
    void startReady();

    // The bytes of the photo's file at index (empty when none could be made),
    // waited for; nothing when the loop exports that photo itself, as it does when the
    // photo changed since it was made. Indexes are taken once each, in order.
    std::optional<QByteArray> take(qsizetype index);

private:
    struct Shared;
    enum class Plan : uint8_t { Loop, Waiting, Started };
    void start(qsizetype index);
    void startUpTo(qsizetype last);

    QList<ImageObjectPtr> m_images;
    ExportPresetValues m_values;
    std::shared_ptr<Shared> m_shared;
    QList<Plan> m_plans; // of each photo, on the run's thread only
    qsizetype m_firstWaiting = 0; // photos before it are started or the loop's
    int m_window;
    uint64_t m_heldBytesWhileWaiting;
};
