#pragma once

#include "presets/SettingsValues.h"
#include "presets/UserPreset.h"

#include <QRectF>

class ImageSettings;
using ImageSettingsPtr = std::shared_ptr<ImageSettings>;

// The editable settings of one photo: everything a user preset holds, always
// with processing settings, plus the crop rectangle (fractions of the
// original's size; the zero rectangle means no crop) and the straighten angle
// (degrees, -45 to 45). Written on request as the photo's settings file.
class ImageSettings : public UserPreset {
    Q_OBJECT
    Q_PROPERTY(bool requiresCropStraighten READ requiresCropStraighten NOTIFY requiresCropStraightenChanged)

public:
    explicit ImageSettings(QObject* parent = nullptr);
    ~ImageSettings() override;

    UserPresetPtr copy() const override;
    ImageSettingsPtr copySettings() const;
    // The user-preset part, then the crop settings. The user-preset copy alone
    // (as a settings file is applied) stays reachable as UserPreset::copyDataFrom.
    void copyDataFrom(const ImageSettings& source);
    using UserPreset::copyDataFrom;
    // Crop ratio, rectangle and angle of source; no source resets all three.
    void copyCropSettingsFrom(const ImageSettings* source);

    // The settings as one plain value, and the settings made equal to one in place
    // (absent processing values leave every group undefined), each key announced.
    SettingsValues values() const;
    void setValues(const SettingsValues& values);

    QRectF cropRect() const { return m_cropRect; }
    void setCropRect(const QRectF& rect);
    Number straightenAngle() const { return m_straightenAngle; }
    void setStraightenAngle(const Number& angle);
    void resetCropRect();
    void resetCropStraighten();

    bool cropRectIsDefined() const;
    bool requiresCropStraighten() const;

    static constexpr const char* kRootElement = "ImageSettings";
    // The whole text of the settings file.
    QString xmlDescription() const;
    bool writeToFileAtPath(const QString& path) const;
    // Reads a settings file into these settings; false (and nothing changed)
    // for a missing, invalid or later-version file.
    bool readFromFileAtPath(const QString& path);

signals:
    void cropRectChanged();
    void straightenAngleChanged();
    void requiresCropStraightenChanged();

protected:
    bool keepsProcessingPreset() const override { return true; }
    void processingPresetReplaced() override;

private:
    QRectF m_cropRect;
    Number m_straightenAngle = Decimal(0);
    QMetaObject::Connection m_ratioConnection;
};
