/*
 * Gives the application one place to ask for its names and directories and to register the initial
 * values of its settings. The name and directory calls pass straight to AppIdentity and keep no
 * state here. registerDefaults() is the one with work of its own: it builds a single map, drawing
 * on the forwarded calls for the application name and the support directory, and hands it to the
 * shared UserDefaults.
 */
#include "app/AppController.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/FilePath.h"

#include <QStandardPaths>
#include <QThread>
#include <QVariantMap>
#include <atomic>

// The class services are the application identity's; these entry points forward.

QString AppController::companyName(bool fromBundle)
{
    return AppIdentity::companyName(fromBundle);
}

QString AppController::applicationName(bool fromBundle, bool withCompany)
{
    return AppIdentity::applicationName(fromBundle, withCompany);
}

QString AppController::applicationBundleIdentifier()
{
    return AppIdentity::bundleIdentifier();
}

std::optional<QString> AppController::applicationSupportDirectory()
{
    // An empty optional means there is no support directory; callers must test it before use, as
    // registerDefaults() does.
    return AppIdentity::applicationSupportDirectory();
}

QString AppController::temporaryDirectory()
{
    return AppIdentity::temporaryDirectory();
}

void AppController::removeTemporaryDirectory()
{
    AppIdentity::removeTemporaryDirectory();
}

bool AppController::ensureDirectoryExistsAtPath(const QString& path)
{
    // Reduces the result to its ok flag, so a caller that needs more than success or failure has
    // to ask AppIdentity directly.
    return AppIdentity::ensureDirectoryExistsAtPath(path).ok;
}

void AppController::registerDefaults()
{
    static std::atomic<bool> registered { false };
    // exchange() sets the flag and returns its old value in one atomic step, so only one call in
    // the process gets past this line, even if two threads arrive together.
    if (registered.exchange(true))
        return;

    // Resolved first because both export directories below are built from it. An empty answer
    // falls back to Pictures in the home folder, so neither path starts from an empty string.
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = FilePath::expandingTilde(QStringLiteral("~/Pictures"));

    QVariantMap d;
    d.insert(QStringLiteral("showQuitWithoutSavingWarning"), true);
    d.insert(QStringLiteral("askForFeedbackOrMASReview"), true);
    d.insert(QStringLiteral("useCoreImageAutoEnhancement"), false);
    // Stored as text, not as a number: with 8 threads the value is "8". Qt reports 1 when it
    // cannot detect the count, so the text is never "0".
    d.insert(QStringLiteral("numberUsedProcessorCores"), QString::number(QThread::idealThreadCount()));
    d.insert(QStringLiteral("imageBrowserZoomFactor"), 0.8);
    d.insert(QStringLiteral("lastUsedPanel"), QString());
    d.insert(QStringLiteral("lastUsedLayout"), 1);
    d.insert(QStringLiteral("previewLayout"), 0);
    // The literal fixes the type held in the QVariant: 0.0 is a double, while the 0 of
    // previewToolMode is an int.
    d.insert(QStringLiteral("splitViewDividerPosition"), 0.0);
    d.insert(QStringLiteral("previewToolMode"), 0);
    d.insert(QStringLiteral("syncPreviewZoomedPositions"), true);
    d.insert(QStringLiteral("manualAdjustmentsHistogramCollapsed"), true);
    d.insert(QStringLiteral("manualAdjustmentsColorCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsExposureCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsContrastCollapsed"), false);
    d.insert(QStringLiteral("manualAdjustmentsSaturationCollapsed"), false);
    // Exports default to a subfolder named after the application, without the company: a pictures
    // folder /home/u/Pictures gives /home/u/Pictures/ followed by that name. The replication start
    // directory below is the pictures folder itself.
    d.insert(QStringLiteral("fileExportDirectory"),
        FilePath::appendingPathComponent(pictures, applicationName(true, false)));
    d.insert(QStringLiteral("fileExportReplicateOriginalDirStructure"), false);
    d.insert(QStringLiteral("fileExportReplicationStartDirectory"), pictures);
    d.insert(QStringLiteral("fileExportAdvancedMode"), false);
    d.insert(QStringLiteral("exportPreserveOriginalFileCreationDate"), true);
    d.insert(QStringLiteral("lastMetadataPanelTabID"), QStringLiteral("General"));
    d.insert(QStringLiteral("enableExifDataEditing"), false);
    // The web map for a GPS position when the desktop has no geo: handler.
    d.insert(QStringLiteral("mapServiceAddress"),
        QStringLiteral("https://www.openstreetmap.org/?mlat=%1&mlon=%2#map=15/%1/%2"));
    d.insert(QStringLiteral("showQuickStartGuide"), true);
    d.insert(QStringLiteral("tipPagesToHide"), 0);
    // The presets store names its files the same way; without a support
    // directory these two keys get no registered value.
    if (const std::optional<QString> support = applicationSupportDirectory()) {
        // The path is fixed from the support directory found at this moment; only the name is
        // joined here, and no file is created.
        d.insert(QStringLiteral("userPresetsFile"),
            FilePath::appendingPathComponent(*support, QStringLiteral("UserPresets.glppr")));
        d.insert(QStringLiteral("exportPresetsFile"),
            FilePath::appendingPathComponent(*support, QStringLiteral("ExportPresets.glepr")));
    }
    d.insert(QStringLiteral("presetAppliedToNewImagesIndexPath"), QStringLiteral("0.0"));
    // The start-up benchmark writes this key as 0 into the settings file before its timed starts,
    // so a rename has to be made there as well.
    d.insert(QStringLiteral("runNumber"), 0);
    // Handed over in one call after the map is complete, so the optional preset paths go in
    // together with the rest.
    UserDefaults::standard().registerDefaults(d);
}
