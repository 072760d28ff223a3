/*
 * Checks how the export engine names files, picks target folders and resolves name collisions. The
 * naming and folder tests run tables through the shared engine, so state set on it outlasts a test
 * unless it is put back. The collision tests work on real files in temporary directories, because
 * the result depends on what is on disk. Where a prompt is expected, a scripted presenter is
 * installed for the scope and its answer flows back through the caller's overwrite word.
 */
#include "documents/ImageObject.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "presets/ExportPreset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers every alert with a fixed button and checkbox state, counting them.
class ScriptedPresenter : public AlertPresenter {
public:
    // Index into the alert's buttons; in the collision test 0 yields a unique name, 1 overwrites
    // and 2 skips.
    int button = 0;
    bool suppress = false;
    int shown = 0;
    // Kept after the call returns so a test can check the text and buttons that were shown.
    Alert last;
    AlertResponse runModal(const Alert& alert) override
    {
        ++shown;
        last = alert;
        return { button, suppress };
    }
};

// Swaps the presenter in and puts the previous one back on scope exit. Declare it after the
// presenter it installs: locals are destroyed in reverse order, so the old presenter is back
// before the scripted one dies.
struct PresenterScope {
    AlertPresenter* previous;
    explicit PresenterScope(AlertPresenter* p)
        : previous(AlertPresenter::install(p))
    {
    }
    ~PresenterScope() { AlertPresenter::install(previous); }
};

// Creates an empty file, truncating an existing one. The folder must already exist. A failed
// ASSERT_TRUE leaves only this helper, and the calling test carries on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(ExportNaming, FileNamesFromTokens)
{
    struct Case {
        QStringList tokens;
        const char* baseCase;
        const char* extCase;
        quint64 sequence;
        const char* expect;
    };
    // The number signs give a minimum width: 7 with ### becomes 007, while 123 with ## stays 123.
    // The base name case also covers literal text, hence -ENHANCED. A typed .JPEG serves as the
    // extension and follows the extension case, but .png stays in the base name and .jpg is added.
    const Case cases[] = {
        { { "filename", "-enhanced" }, "do not change", "lower case", 1, "IMG_1-enhanced.jpg" },
        { { "filename", "-enhanced" }, "do not change", "upper case", 1, "IMG_1-enhanced.JPG" },
        { { "filename", "-enhanced" }, "lower case", "lower case", 1, "img_1-enhanced.jpg" },
        { { "filename", "-enhanced" }, "upper case", "lower case", 1, "IMG_1-ENHANCED.jpg" },
        { { "sequence ###", "filename" }, "do not change", "lower case", 7, "007IMG_1.jpg" },
        { { "sequence #", "filename" }, "do not change", "lower case", 7, "7IMG_1.jpg" },
        { { "sequence ##" }, "do not change", "lower case", 123, "123.jpg" },
        { { "sequence ####" }, "do not change", "lower case", 42, "0042.jpg" },
        { { "12:30" }, "do not change", "lower case", 1, "12_30.jpg" },
        { { "a/b" }, "do not change", "lower case", 1, "a_b.jpg" },
        { {}, "do not change", "lower case", 1, "IMG_1.jpg" },
        { { "filename", ".JPEG" }, "do not change", "lower case", 1, "IMG_1.jpeg" },
        { { "filename", ".png" }, "do not change", "lower case", 1, "IMG_1.png.jpg" },
        { { "file extension" }, "do not change", "lower case", 1, "JPG.jpg" },
        { { "Title" }, "do not change", "lower case", 1, "Title.jpg" },
        { { "title" }, "do not change", "lower case", 1, "IMG_1.jpg" }, // a token without value adds nothing
    };
    const ImageObjectPtr photo = ImageObject::create("/a/b/IMG_1.JPG");
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    for (const Case& c : cases) {
        ExportPreset p;
        p.setFilenameTokens(c.tokens);
        p.setFileBaseNameCase(QString(c.baseCase));
        p.setFileExtensionCase(QString(c.extCase));
        EXPECT_EQ(engine.filenameForImage(*photo, p, c.sequence), c.expect)
            << c.tokens.join('|').toStdString();
    }
    // The held type overrides the preset: the original name comes back with its upper case
    // extension. It lives on the shared engine, so it is cleared below to keep it from affecting
    // later tests.
    engine.setHeldSheetExportType(QString("Replace original files"));
    ExportPreset p;
    EXPECT_EQ(engine.filenameForImage(*photo, p, 1), "IMG_1.JPG");
    engine.setHeldSheetExportType(std::nullopt);
}

TEST(ExportNaming, ReplicatedFoldersStayInsideTheExportDirectory)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("Pictures");
    const QString out = tmp.filePath("Out");
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    struct Case {
        QString original;
        QString expect;
    };
    // Only originals below root keep their subfolders; the others land directly in out. The
    // /../../ row starts with root but climbs out of it, and PicturesX merely shares its leading
    // characters, so a plain prefix test would misjudge both.
    const Case cases[] = {
        { root + "/2019/Trip/a.jpg", out + "/2019/Trip" },
        { root + "/a.jpg", out },
        { tmp.filePath("Desktop/a.jpg"), out },
        { tmp.filePath("a.jpg"), out },
        { root + "/../../etc/a.jpg", out },
        { tmp.filePath("PicturesX/a.jpg"), out },
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.targetDirectoryForOriginalPath(c.original, out, root), c.expect)
            << c.original.toStdString();
    // The lookup also creates the replicated folder, since nothing in the test does.
    EXPECT_TRUE(QDir(out + "/2019/Trip").exists());
    EXPECT_EQ(engine.targetDirectoryForOriginalPath("/x/y/a.jpg", std::nullopt, root), "/x/y");
    EXPECT_EQ(engine.targetDirectoryForOriginalPath("/x/y/a.jpg", out, std::nullopt), out);
}

TEST(ExportNaming, CollisionsAndThePrompt)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("x.jpg");
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, nullptr), target);
    touch(target);
    // With DontAsk set the choice is already made, so no presenter is needed yet.
    quint64 unique = FileOverwriteGenerateUnique | FileOverwriteDontAsk;
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &unique),
        tmp.filePath("x-1.jpg"));
    touch(tmp.filePath("x-1.jpg"));
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &unique),
        tmp.filePath("x-2.jpg"));

    ScriptedPresenter presenter;
    PresenterScope scope(&presenter);
    // "Overwrite file" with the checkbox on: later collisions of the run are not asked.
    presenter.button = 1;
    presenter.suppress = true;
    // The word is read and written: the answer replaces Ask, and the checkbox adds DontAsk, which
    // keeps the second call from raising the count above 1.
    quint64 word = FileOverwriteAsk;
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &word), target);
    EXPECT_EQ(word, quint64(FileOverwriteReplace | FileOverwriteDontAsk));
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &word), target);
    EXPECT_EQ(presenter.shown, 1);
    EXPECT_EQ(presenter.last.messageText, "The file exists:\n  x.jpg");
    EXPECT_EQ(presenter.last.buttons.value(2), "Skip file");

    // Without the checkbox every collision asks; "Skip file" leaves the photo out.
    presenter.suppress = false;
    presenter.button = 2;
    // Reset because the word still carries DontAsk from the run above, which would suppress the
    // prompt.
    word = FileOverwriteAsk;
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &word), std::nullopt);
    EXPECT_EQ(word, quint64(FileOverwriteSkip));
    presenter.button = 0;
    // The word holds Skip without DontAsk, so this call asks again. Button 0 then gives x-2.jpg,
    // as x.jpg and x-1.jpg both exist.
    EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &word),
        tmp.filePath("x-2.jpg"));
    EXPECT_EQ(presenter.shown, 3);
}

TEST(ExportNaming, CollisionNamesKeepPercentSignsOfNamesAndFolders)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath("dir%2x"));
    // Sequences such as %1 are place markers to QString::arg, so a path built by chained arg calls
    // could have its own text replaced.
    const QString cases[] = { tmp.filePath("pct%1and%2.jpg"), tmp.filePath("dir%2x/a.jpg") };
    for (const QString& target : cases) {
        touch(target);
        quint64 unique = FileOverwriteGenerateUnique | FileOverwriteDontAsk;
        // Dropping the four characters of .jpg puts the suffix before the extension.
        const QString expect = target.chopped(4) + "-1.jpg";
        EXPECT_EQ(ExportEngine::finalExportPathWithUserOverwriteHandlingForPath(target, &unique), expect);
    }
}

TEST(ExportNaming, PredictedNamesAreDistinct)
{
    QTemporaryDir tmp;
    touch(tmp.filePath("IMG_2.jpg"));
    const QList<ImageObjectPtr> photos = { ImageObject::create("/a/IMG_1.JPG"),
        ImageObject::create("/b/IMG_1.JPG"), ImageObject::create("/c/IMG_2.png") };
    const QStringList names
        = ExportEngine::sharedExportEngine().uniqueOutputFilenamesForImages(photos, tmp.path());
    // The second IMG_1 clashes with a name already given out in this batch, the third photo with
    // the IMG_2.jpg on disk. Its source is a .png, so the comparison has to use the output name.
    EXPECT_EQ(names, (QStringList { "IMG_1.jpg", "IMG_1-1.jpg", "IMG_2-1.jpg" }));
}

} // namespace
