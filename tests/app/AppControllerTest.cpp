/*
 * Checks AppController's static functions against real files: the built-in names, the creation of
 * directories, the support and temporary directories and the registered defaults. The fixture
 * points XDG_DATA_HOME into a fresh temporary directory, so the support directory is expected
 * below "data" there. Tests put files or links in the way first, then check both the returned
 * value and what is left on disk. Where a failure is reported on standard error, the output is
 * captured around the call.
 */
#include "app/AppController.h"

#include "platform/defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Succeeds only if all bytes were accepted. QFile makes no parent directories, so callers create
// them first.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Every test works below its own temporary home for data and temporary files.
class AppControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The environment belongs to the whole process, so TearDown() removes the variable again
        // before the next test.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    QTemporaryDir m_dir;
};

// With the second argument true the company's name is put in front, whatever the first one is.
TEST_F(AppControllerTest, NamesAreTheBuiltInOnes)
{
    EXPECT_EQ(AppController::applicationName(true, false), QStringLiteral("Glimmora"));
    EXPECT_EQ(AppController::applicationName(false, true), QStringLiteral("Orvane Glimmora"));
    EXPECT_EQ(AppController::applicationName(true, true), QStringLiteral("Orvane Glimmora"));
    EXPECT_EQ(AppController::companyName(true), QStringLiteral("Orvane"));
}

// Covers the five things that can be at the path: a directory, nothing, a file, a missing parent
// and a link.
TEST_F(AppControllerTest, EnsureDirectoryExistsReplacesWhatIsNoDirectory)
{
    QDir().mkpath(path("existing"));
    ASSERT_TRUE(writeFile(path("file"), "x"));
    QDir().mkpath(path("target"));
    ASSERT_TRUE(writeFile(path("target/keep"), "x"));
    ASSERT_TRUE(QFile::link(path("target"), path("link")));

    EXPECT_TRUE(AppController::ensureDirectoryExistsAtPath(path("existing")));
    EXPECT_TRUE(AppController::ensureDirectoryExistsAtPath(path("new")));
    EXPECT_TRUE(AppController::ensureDirectoryExistsAtPath(path("file")));
    EXPECT_TRUE(QFileInfo(path("file")).isDir());
    // Only the last part of the path is created. A missing parent makes the call fail, and the
    // parent is not left behind either.
    EXPECT_FALSE(AppController::ensureDirectoryExistsAtPath(path("missing/child")));
    EXPECT_FALSE(QFileInfo::exists(path("missing")));

    // A link to a directory is replaced by a real directory; its target stays.
    EXPECT_TRUE(AppController::ensureDirectoryExistsAtPath(path("link")));
    EXPECT_FALSE(QFileInfo(path("link")).isSymLink());
    // The file inside the target shows that just the link was removed, not what it pointed to.
    EXPECT_TRUE(QFileInfo::exists(path("target/keep")));
}

// Goes through three states of the same path: absent and then created, taken by a file, and taken
// by a link to a directory. Unlike ensureDirectoryExistsAtPath(), which replaces such entries,
// this function must refuse them.
TEST_F(AppControllerTest, SupportDirectoryIsMadeOnceAndRefusesFilesAndLinks)
{
    const QString expected = path("data/Orvane/Glimmora");
    EXPECT_EQ(AppController::applicationSupportDirectory(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(AppController::applicationSupportDirectory(), expected);

    // Only the last level is removed; its parent stays, so a file can be written in its place.
    ASSERT_TRUE(QDir(expected).removeRecursively());
    ASSERT_TRUE(writeFile(expected, "x"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppController::applicationSupportDirectory(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: the application support directory exists, but is not a directory:  " + expected.toStdString()
            + "\n");
    // The refusal leaves the file as it was.
    EXPECT_TRUE(QFileInfo(expected).isFile());

    QFile::remove(expected);
    QDir().mkpath(path("elsewhere"));
    ASSERT_TRUE(QFile::link(path("elsewhere"), expected));
    // Captured to keep the message out of the test's output; its text is not compared here.
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppController::applicationSupportDirectory(), std::nullopt);
    testing::internal::GetCapturedStderr();
}

TEST_F(AppControllerTest, SupportDirectoryThatCannotBeMadeIsReported)
{
    // A plain file named "data" blocks every path below it, so creation fails whatever rights the
    // user running the test has.
    ASSERT_TRUE(writeFile(path("data"), "x"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(AppController::applicationSupportDirectory(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: failed to create the application support directory:  "
            + path("data/Orvane/Glimmora").toStdString() + "\n");
}

TEST_F(AppControllerTest, TemporaryDirectoryIsPrivateAndItsRemovalStaysInside)
{
    qputenv("TMPDIR", QFile::encodeName(path("tmp")));
    QDir().mkpath(path("tmp"));
    const QString tmp = AppController::temporaryDirectory();
    qunsetenv("TMPDIR");
    // TMPDIR is gone by now, yet the path must be the same: it is chosen once and then remembered.
    EXPECT_EQ(AppController::temporaryDirectory(), tmp);
    EXPECT_TRUE(tmp.startsWith(path("tmp/com.orvane.Glimmora/temp.")));
    struct stat st;
    // lstat() does not follow links, so a link to a directory would fail the S_ISDIR check.
    ASSERT_EQ(::lstat(QFile::encodeName(tmp).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    QDir().mkpath(path("outside"));
    ASSERT_TRUE(writeFile(path("outside/keep"), "x"));
    // Removal must delete this link without following it; otherwise "outside/keep" would be lost.
    ASSERT_TRUE(QFile::link(path("outside"), tmp + QStringLiteral("/Export")));
    ASSERT_TRUE(writeFile(tmp + QStringLiteral("/work"), "x"));
    AppController::removeTemporaryDirectory();
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_TRUE(QFileInfo::exists(path("outside/keep")));
    // Just the "temp." directory goes; the one that holds it stays.
    EXPECT_TRUE(QFileInfo(path("tmp/com.orvane.Glimmora")).isDir());
}

TEST_F(AppControllerTest, RegistersTheDefaultsOfEveryKey)
{
    UserDefaults& defaults = UserDefaults::standard();
    // A new file in the test's own directory, so the values read below come from the registered
    // defaults and not from stored preferences.
    defaults.setStorageFile(path("Glimmora.conf"));
    AppController::registerDefaults();
    const char* keys[] = {
        "showQuitWithoutSavingWarning",
        "askForFeedbackOrMASReview",
        "useCoreImageAutoEnhancement",
        "numberUsedProcessorCores",
        "imageBrowserZoomFactor",
        "lastUsedPanel",
        "lastUsedLayout",
        "previewLayout",
        "splitViewDividerPosition",
        "previewToolMode",
        "syncPreviewZoomedPositions",
        "manualAdjustmentsHistogramCollapsed",
        "manualAdjustmentsColorCollapsed",
        "manualAdjustmentsExposureCollapsed",
        "manualAdjustmentsContrastCollapsed",
        "manualAdjustmentsSaturationCollapsed",
        "fileExportDirectory",
        "fileExportReplicateOriginalDirStructure",
        "fileExportReplicationStartDirectory",
        "fileExportAdvancedMode",
        "exportPreserveOriginalFileCreationDate",
        "lastMetadataPanelTabID",
        "enableExifDataEditing",
        "showQuickStartGuide",
        "tipPagesToHide",
        "userPresetsFile",
        "exportPresetsFile",
        "presetAppliedToNewImagesIndexPath",
        "runNumber",
    };
    // Pins the length of the list, so a key dropped from it by accident is noticed.
    EXPECT_EQ(std::size(keys), 29u);
    for (const char* key : keys)
        EXPECT_TRUE(defaults.registeredValue(QString::fromLatin1(key)).isValid()) << key;

    // The expected value is computed, since it depends on the machine that runs the test.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("numberUsedProcessorCores")),
        QString::number(QThread::idealThreadCount()));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("lastUsedLayout")), 1);
    EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("imageBrowserZoomFactor")), 0.8);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("exportPreserveOriginalFileCreationDate")));
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("useCoreImageAutoEnhancement")));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("lastMetadataPanelTabID")), QStringLiteral("General"));
    EXPECT_EQ(
        defaults.stringValue(QStringLiteral("presetAppliedToNewImagesIndexPath")), QStringLiteral("0.0"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("userPresetsFile")),
        path("data/Orvane/Glimmora/UserPresets.glppr"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("exportPresetsFile")),
        path("data/Orvane/Glimmora/ExportPresets.glepr"));
    // Only the end is checked, because the directory in front depends on the user's environment.
    EXPECT_TRUE(
        defaults.stringValue(QStringLiteral("fileExportDirectory")).endsWith(QStringLiteral("/Glimmora")));
}

} // namespace
