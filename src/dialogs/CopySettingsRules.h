#pragma once

#include <QList>
#include <QString>
#include <array>
#include <functional>

// The choices of the copy-settings dialog without widgets: which settings of a
// photo are taken (processing groups, crop aspect ratio, crop and straighten,
// effects, GPS and single metadata fields) and the rules that keep a group's
// box and its items consistent. Every set runs the rules, also when the value
// stays the same, so that setting a group box that is already on spreads it to
// its items again (the all-on button relies on this).
class CopySettingsRules {
public:
    enum Flag {
        ProcessingOptions,
        Color,
        Exposure,
        Contrast,
        Saturation,
        Sharpening,
        ColorNoise,
        LuminanceNoise,
        CropAspectRatio,
        CropAndStraighten,
        Effects,
        Metadata,
        GpsInfo,
        FlagCount
    };

    // One metadata field: the key of the photo's metadata property, its label,
    // the photo's current value and whether it is taken.
    struct MetadataFieldSetting {
        QString key;
        QString text;
        QString value;
        bool useFlag = false;
    };

    CopySettingsRules();

    bool flag(Flag f) const { return m_flags[f]; }
    void setFlag(Flag f, bool on);
    const QList<MetadataFieldSetting>& metadataSettings() const { return m_rows; }
    void setRowUsed(qsizetype row, bool on);
    void setRowValue(qsizetype row, const QString& value);

    // Saving or updating a preset (true) or copying to the clipboard (false).
    // The preset modes never take crop and straighten.
    bool creatingNewUserPreset() const { return m_creatingNewUserPreset; }
    void setCreatingNewUserPreset(bool on);
    // The default button is enabled while something is chosen.
    bool enableSaveButton() const { return m_enableSaveButton; }
    // All on (true) or all off: the four group boxes, spread by the rules.
    void checkAll(bool on);

    // Called after every set, once the rules ran (views refresh from it).
    std::function<void()> changed;

private:
    // The change notification of one flag (row < 0) or of one row's tick.
    void observe(int flag, qsizetype row);
    void assign(Flag f, bool on);
    void assignRow(qsizetype row, bool on);

    std::array<bool, FlagCount> m_flags {};
    QList<MetadataFieldSetting> m_rows;
    bool m_creatingNewUserPreset = false;
    bool m_enableSaveButton = false;
    bool m_disableObserving = false;
};
