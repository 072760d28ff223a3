#pragma once

#include <QSignalBlocker>
#include <memory>
#include <vector>

class ImageSettings;
class QObject;

// Holds back the notifications of a photo's settings (the settings object, its processing
// and metadata presets and its effects) while they are written under the photo's mutex, so
// that no receiver runs under it. notify sends afterwards, from the thread that made the
// change, the notifications of the parts that were written.
class SettingsSignalHold {
public:
    enum Part {
        Processing = 1, // the processing preset's values
        Crop = 2, // crop rectangle, straighten angle and crop ratio
        Effects = 4, // the effects list and its effects
        Whole = 15, // everything, the name and metadata preset included
    };

    explicit SettingsSignalHold(ImageSettings& settings);
    SettingsSignalHold(const SettingsSignalHold&) = delete;
    SettingsSignalHold& operator=(const SettingsSignalHold&) = delete;

    // The notifications of the parts (Part values or-ed together), each once, in the order the
    // classes declare them: a list's "about to change" comes before its "changed".
    static void notify(ImageSettings& settings, int parts);

private:
    // Every notification an object's own classes declare.
    static void notifyEverySignal(QObject* object);

    // The objects, presets kept alive: a write may replace one, and its blocker lets it go at the end.
    std::vector<std::shared_ptr<QObject>> m_objects;
    std::vector<std::unique_ptr<QSignalBlocker>> m_blockers;
};
