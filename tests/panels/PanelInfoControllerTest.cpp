// The metadata panel over photos whose tags were written by an independent tool:
// the clears for the selection without an undo step, the map button and the map
// address, the editability switch and the remembered tab.
#include "panels/PanelInfoController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "documents/ImageMetadata.h"
#include "panels/SelectionProxy.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"
#include "support/ExifTool.h"
#include "support/PhotoFixtures.h"
#include "support/UndoFixtures.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's URL opener. It reports success without opening anything and keeps
// the addresses in the order of the calls, so a test can count and compare them.
class RecordingOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

// Arguments for the external tool. A position is written as an unsigned number plus a reference
// letter, so 33.87 with S has to come out as -33.87 in the map addresses tested below.
const QStringList kTags = {
    "-EXIF:ExposureTime=0.004",
    "-EXIF:Make=Orvane",
    "-EXIF:Artist=Ann Example",
    "-EXIF:Copyright=(c) Ann",
    "-IPTC:CopyrightNotice=(c) Ann IPTC",
    "-IPTC:Headline=Harbour",
    "-IPTC:By-line=Ann Example",
    "-GPS:GPSLatitude=33.87",
    "-GPS:GPSLatitudeRef=S",
    "-GPS:GPSLongitude=151.21",
    "-GPS:GPSLongitudeRef=E",
};

class PanelInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test goes on without a directory for
        // its photos and settings.
        ASSERT_TRUE(m_dir.isValid());
        // The settings go to a file in the temporary directory before a panel is built. Each test
        // therefore starts from the registered defaults and not from what an earlier test stored.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        AppController::registerDefaults();
        m_previousOpener = UrlOpener::install(&m_opener);
    }
    void TearDown() override
    {
        // m_opener is a member of the fixture, so the earlier opener has to be put back before the
        // fixture is destroyed; otherwise the installed pointer would dangle. The geo check is a
        // static hook as well and would carry over into the next test.
        UrlOpener::install(m_previousOpener);
        PanelInfoController::setGeoHandlerCheckForTesting(nullptr);
        for (const ImageObjectPtr& p : m_photos)
            fixtures::settle(p);
    }
    // Writes a small JPEG, has the external tool tag it and only then creates and loads the photo,
    // so the metadata is parsed from a file this program did not tag. The position in m_photos
    // gives the file name: i0.jpg, then i1.jpg. Failures are reported with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    ImageObjectPtr addPhoto(const QStringList& tags)
    {
        const QString path = m_dir.filePath(QStringLiteral("i%1.jpg").arg(m_photos.size()));
        QImage image(16, 12, QImage::Format_RGB32);
        image.fill(QColor(120, 90, 60));
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::encode(image, "JPEG", 90)));
        if (!tags.isEmpty()) {
            // Without -overwrite_original the tool would leave a backup of the untagged file
            // beside the photo. The path comes last, after the options.
            EXPECT_TRUE(runExiftool(QStringList(tags) << QStringLiteral("-overwrite_original") << path));
        }
        ImageObjectPtr photo = ImageObject::create(path);
        bool loaded = false;
        // The flag is a local captured by reference and is checked right after the call, so this
        // relies on the completion block having run before the call returns.
        photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        EXPECT_TRUE(loaded);
        m_photos.append(photo);
        m_app.imagesArrayController()->addObject(photo);
        return photo;
    }
    // Builds a panel connected to the fixture's app and undo manager and reports it as shown. Both
    // are set before the appear call, so the panel already has its selection source by then. The
    // caller owns the panel.
    std::unique_ptr<PanelInfoController> shownPanel()
    {
        auto panel = std::make_unique<PanelInfoController>();
        panel->setAppController(&m_app);
        panel->setUndoManager(&m_undo);
        panel->sidePanelDidAppear(panel.get());
        return panel;
    }
    void select(const QList<qint64>& rows)
    {
        m_app.imagesArrayController()->setSelectionIndexes(rows);
        // Lets queued notifications about the new selection be delivered before the test looks at
        // the panel.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order, so the photos and the app are gone before the
    // directory that holds their files is removed.
    QTemporaryDir m_dir;
    AppController m_app;
    UndoManager m_undo;
    RecordingOpener m_opener;
    UrlOpener* m_previousOpener = nullptr;
    QList<ImageObjectPtr> m_photos;
};

} // namespace

// Three tagged photos are made for each case and only the first two are selected. The third is the
// control: it must keep all eight values whatever is cleared.
TEST_F(PanelInfoTest, ClearsReachEverySelectedPhotoAndAreNoUndoStep)
{
    // Which values remain after each clear: exposure, make, artist, TIFF copyright,
    // IPTC copyright, headline, creator, latitude.
    struct Case {
        const char* name;
        std::function<void(PanelInfoController&)> clear;
        std::array<bool, 8> kept;
    };
    const std::vector<Case> cases = {
        { "all", [](PanelInfoController& p) { p.clearMetadata(0); },
            { false, false, false, false, false, false, false, false } },
        { "all but copyright", [](PanelInfoController& p) { p.clearMetadata(1); },
            { false, false, false, true, true, false, false, false } },
        { "all but copyright and contact", [](PanelInfoController& p) { p.clearMetadata(2); },
            { false, false, true, true, true, false, true, false } },
        { "IPTC", [](PanelInfoController& p) { p.clearIptcMetadata(); },
            { true, true, true, true, false, false, false, true } },
        { "EXIF", [](PanelInfoController& p) { p.clearExifMetadata(); },
            { false, false, false, false, true, true, true, true } },
        { "GPS", [](PanelInfoController& p) { p.clearGpsData(); },
            { true, true, true, true, true, true, true, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // On the first pass m_photos is empty and this has nothing to remove. Later it takes the
        // previous case's photos out of the app, so that rows 0 to 2 are the new ones.
        m_app.imagesArrayController()->removeObjects(m_photos);
        for (const ImageObjectPtr& p : m_photos)
            fixtures::settle(p);
        // Emptying the list restarts the numbering in addPhoto, so the next three calls rewrite
        // i0.jpg to i2.jpg with the full set of tags.
        m_photos.clear();
        addPhoto(kTags);
        addPhoto(kTags);
        addPhoto(kTags);
        select({ 0, 1 });
        auto panel = shownPanel();
        auto* headline = qobject_cast<QLineEdit*>(panel->control("iptcHeadline"));
        ASSERT_TRUE(headline);
        EXPECT_EQ(headline->text(), "Harbour");

        c.clear(*panel);
        for (int i = 0; i < 3; ++i) {
            const ImageMetadata& m = *m_photos[i]->metadata();
            const std::array<bool, 8> present = { m.exifExposureTime().has_value(),
                m.tiffCameraMake().has_value(), m.tiffArtist().has_value(), m.tiffCopyright().has_value(),
                m.iptcCopyright().has_value(), m.iptcHeadline().has_value(), m.iptcCreator().has_value(),
                m.gpsLatitude().has_value() };
            // For the GPS case and photo 0, value 7 must be missing and the other seven present;
            // for photo 2 the first condition alone demands that all eight are present.
            for (size_t k = 0; k < present.size(); ++k)
                EXPECT_EQ(present[k], i == 2 || c.kept[k]) << "photo " << i << " value " << k;
        }
        EXPECT_EQ(m_undo.count(), 0);
        EXPECT_FALSE(m_undo.canUndo());
        // The fields read the cleared values again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return headline->text() == (c.kept[5] ? "Harbour" : ""); }, 2000));
        panel->sidePanelDidDisappear(panel.get());
    }
}

TEST_F(PanelInfoTest, TheMapButtonNeedsOnePositionWithOneReferenceEach)
{
    addPhoto(kTags); // 33.87 S 151.21 E
    addPhoto(kTags);
    addPhoto({ "-GPS:GPSLatitude=33.87", "-GPS:GPSLatitudeRef=N", "-GPS:GPSLongitude=151.21",
        "-GPS:GPSLongitudeRef=E" });
    addPhoto({ "-GPS:GPSLatitude=10", "-GPS:GPSLatitudeRef=S", "-GPS:GPSLongitude=151.21",
        "-GPS:GPSLongitudeRef=E" });
    addPhoto({});
    auto panel = shownPanel();
    const std::vector<std::pair<QList<qint64>, bool>> cases = {
        { { 0 }, true },
        { { 0, 1 }, true }, // the same position
        { { 0, 2 }, false }, // the same numbers north and south
        { { 0, 3 }, false }, // different latitudes
        { { 4 }, false }, // no position
        { { 0, 4 }, false },
        { {}, false },
    };
    for (const auto& [rows, enabled] : cases) {
        select(rows);
        // The button state may follow the selection with a delay, hence the wait. The flag is
        // copied through an init capture because C++17 lambdas cannot capture a structured binding
        // directly.
        EXPECT_TRUE(QTest::qWaitFor(
            [&, enabled = enabled] { return panel->enableShowInMapsButton() == enabled; }, 2000))
            << rows.size() << " rows starting " << (rows.isEmpty() ? -1 : rows.first());
        EXPECT_EQ(panel->mapButton()->isEnabled(), enabled);
        m_opener.urls.clear();
        // Called directly and not through the button, so the method's own check is tested too:
        // without a usable position it must open nothing.
        panel->showOnMap();
        EXPECT_EQ(m_opener.urls.size(), enabled ? 1 : 0);
    }
}

TEST_F(PanelInfoTest, APositionOpensAGeoAddressOrTheMapService)
{
    addPhoto(kTags);
    auto panel = shownPanel();
    select({ 0 });
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->enableShowInMapsButton(); }, 2000));

    PanelInfoController::setGeoHandlerCheckForTesting([] { return true; });
    // French writes a decimal comma. The addresses must keep the point, as 33,87 would break the
    // comma-separated pair of coordinates.
    QLocale::setDefault(QLocale(QLocale::French));
    panel->showOnMap();
    PanelInfoController::setGeoHandlerCheckForTesting([] { return false; });
    panel->showOnMap();
    // %1 takes the latitude and %2 the longitude. The geo check still answers false here, so the
    // configured address is used in place of the built-in one.
    UserDefaults::standard().setValue("mapServiceAddress", "https://maps.example.org/?ll=%1,%2");
    panel->showOnMap();
    // The default locale belongs to the whole process. It is put back before the ASSERT below,
    // which could leave the test early.
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(m_opener.urls.size(), 3);
    EXPECT_EQ(m_opener.urls[0].toString(), "geo:-33.87,151.21");
    EXPECT_EQ(m_opener.urls[1].host(), "www.openstreetmap.org");
    EXPECT_TRUE(m_opener.urls[1].toString().contains("mlat=-33.87&mlon=151.21"))
        << m_opener.urls[1].toString().toStdString();
    EXPECT_EQ(m_opener.urls[2].toString(), "https://maps.example.org/?ll=-33.87,151.21");
}

TEST_F(PanelInfoTest, EditingSwitchesTheExifControlsAndAnEditReachesTheSelection)
{
    addPhoto(kTags);
    addPhoto(kTags);
    select({ 0, 1 });
    auto panel = shownPanel();
    auto* exposure = qobject_cast<QLineEdit*>(panel->control("exifExposureTime"));
    ASSERT_TRUE(exposure);
    EXPECT_EQ(exposure->text(), "0.004 sec");
    ASSERT_EQ(panel->exifControls().size(), 20);

    // The loop ends with editing switched off, so the typing part further down has to switch it on
    // again.
    for (const bool on : { true, false }) {
        UserDefaults::standard().setValue("enableExifDataEditing", on);
        for (QWidget* control : panel->exifControls()) {
            // Compares the exact class, so subclasses of QLineEdit do not count as plain. Plain
            // lines stay enabled while editing is off and become read-only instead; the other
            // controls are disabled.
            const bool plainLine = control->metaObject() == &QLineEdit::staticMetaObject;
            EXPECT_EQ(control->isEnabled(), on || plainLine) << control->objectName().toStdString();
            // Unlike the comparison above, this cast also accepts subclasses, so the read-only,
            // focus and colour checks cover both kinds of line edit.
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                EXPECT_EQ(edit->isReadOnly(), !on);
                EXPECT_EQ(edit->focusPolicy(), on ? Qt::StrongFocus : Qt::NoFocus);
                const QColor base = edit->palette().color(QPalette::Base);
                if (!on)
                    EXPECT_EQ(base, QColor::fromRgbF(0.9f, 0.9f, 0.9f))
                        << control->objectName().toStdString();
                else
                    EXPECT_NE(base, QColor::fromRgbF(0.9f, 0.9f, 0.9f));
            }
        }
    }

    UserDefaults::standard().setValue("enableExifDataEditing", true);
    exposure->setFocus();
    exposure->selectAll();
    QTest::keyClicks(exposure, "1/8");
    QTest::keyClick(exposure, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(*m_photos[0]->metadata()->exifExposureTime(), 0.004) << "no number, no write";
    exposure->selectAll();
    // A number followed by a unit is accepted, while the fraction typed before was refused and
    // left 0.004 in place.
    QTest::keyClicks(exposure, "0.125 s");
    QTest::keyClick(exposure, Qt::Key_Return);
    for (const ImageObjectPtr& p : m_photos)
        EXPECT_DOUBLE_EQ(*p->metadata()->exifExposureTime(), 0.125);
    EXPECT_TRUE(QTest::qWaitFor([&] { return exposure->text() == "0.125 sec"; }, 2000));
    EXPECT_EQ(m_undo.count(), 0);
}

TEST_F(PanelInfoTest, TheTabShownLastIsKeptWhileHiddenAndAcrossARestart)
{
    {
        auto panel = shownPanel();
        EXPECT_EQ(panel->tabView()->currentWidget()->objectName(), "General");
        panel->sidePanelDidDisappear(panel.get());
        // The panel counts as hidden at this point. The change of tab must still be stored, and
        // the next appear call must not fall back to General.
        panel->tabView()->setCurrentIndex(3);
        EXPECT_EQ(UserDefaults::standard().stringValue("lastMetadataPanelTabID"), "Gps");
        panel->sidePanelDidAppear(panel.get());
        EXPECT_EQ(panel->tabView()->currentWidget()->objectName(), "Gps");
    }
    // Writes the settings out and opens the same file again, so the second panel has to find its
    // tab in stored data. The first panel is already destroyed by the end of the block above.
    UserDefaults::standard().sync();
    UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
    auto restarted = shownPanel();
    EXPECT_EQ(restarted->tabView()->currentWidget()->objectName(), "Gps");
}
