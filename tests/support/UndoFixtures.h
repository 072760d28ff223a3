#pragma once
// Tiny real photos for the undo and panel tests: a JPEG of four coloured
// quadrants (so turns and mirrors show in the pixels), loaded on the calling thread.

#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "platform/dispatch/SerialQueue.h"
#include "presets/ImageSettings.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace fixtures {

inline ImageObjectPtr loadedQuadrantPhoto(const QString& path)
{
    QImage image(24, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 12, 8, QColor(200, 40, 40));
    painter.fillRect(12, 0, 12, 8, QColor(40, 200, 40));
    painter.fillRect(0, 8, 12, 8, QColor(40, 40, 200));
    painter.fillRect(12, 8, 12, 8, QColor(220, 220, 60));
    painter.end();
    if (!image.save(path, "JPEG", 95))
        return nullptr;
    ImageObjectPtr photo = ImageObject::create(path);
    bool loaded = false;
    photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    return loaded ? photo : nullptr;
}

// The settings as the lines of their XML text: one field per line, so a difference
// names the field.
inline QStringList settingsFields(const ImageSettings& settings)
{
    return settings.xmlDescription().split('\n');
}
inline QStringList settingsFields(const SettingsValues& values)
{
    ImageSettings settings;
    settings.setValues(values);
    return settingsFields(settings);
}
inline QStringList settingsFields(const ImageObject& photo)
{
    return settingsFields(*photo.copyOfSettings());
}

// Waits until the batch processor and the photo's queue have nothing left, then
// runs the GUI thread's pending events.
inline void settle(const ImageObjectPtr& photo)
{
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !BatchProcessor::sharedBatchProcessor()->isProcessing(); }, 20000));
    if (photo && photo->processingSerialQueue())
        photo->processingSerialQueue()->sync([] {});
    QCoreApplication::processEvents();
}

} // namespace fixtures
