#include "export/ExportEncodeAhead.h"

#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "export/ExportEngine.h"
#include "presets/ExportPreset.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QImage picture(int w, int h, int shade)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(shade, 140, 200 - shade));
    return image;
}

// While the run waits for processing, only the photos whose final images are in memory are
// made; the others are made once the loop asks for them. A file made from a picture that
// has changed since is not handed over: the loop makes that photo itself.
TEST(ExportEncodeAhead, WhileWaitingOnlyFinishedPhotosAreMadeAndNoFileOfAnOlderPictureIsHandedOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Photo {
        const char* name;
        bool finishedBeforeTheWait;
        bool changedAfterTheWait;
    };
    const Photo table[] = {
        { "finished.jpg", true, false },
        { "processed-later.jpg", false, false },
        { "changed.jpg", true, true },
    };
    QList<ImageObjectPtr> photos;
    for (const Photo& p : table) {
        const QString path = dir.filePath(QString::fromLatin1(p.name));
        ASSERT_TRUE(picture(40, 30, 60).save(path, "JPEG"));
        auto image = ImageObject::create(path);
        image->setOriginalImage(picture(40, 30, 60));
        if (p.finishedBeforeTheWait)
            image->setFinalImage(picture(64, 48, 40 + int(photos.size()) * 40));
        const ImageMetadata properties;
        image->setMetadata(&properties);
        photos << image;
    }
    ExportPresetPtr preset = ExportEngine::defaultExportConfiguration();
    ExportEncodeAhead ahead(photos, *preset, 8);
    ahead.startReady();
    for (qsizetype i = 0; i < photos.size(); ++i) {
        if (!table[i].finishedBeforeTheWait)
            photos[i]->setFinalImage(picture(64, 48, 40 + int(i) * 40));
        if (table[i].changedAfterTheWait) {
            // Once its making has taken the picture (the export's properties show on the photo)...
            const QDeadlineTimer deadline(10000);
            while (!photos[i]->metadata()->tiffSoftware() && !deadline.hasExpired())
                QThread::msleep(1);
            // ...a change of settings and the processing after it: another picture, a new version.
            photos[i]->setFinalImage(picture(64, 48, 250));
            photos[i]->setVersion(photos[i]->version() + 1);
        }
    }
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const std::optional<QByteArray> made = ahead.take(i);
        ASSERT_EQ(made.has_value(), !table[i].changedAfterTheWait) << table[i].name;
        if (made) {
            EXPECT_FALSE(made->isEmpty()) << table[i].name;
            EXPECT_EQ(*made, photos[i]->encodedExportFile(*preset)) << table[i].name;
        }
    }
}

} // namespace
