// The crop and straighten panel: the ratio popup with its remembered custom
// ratios, the custom-ratio sheet, the label resets and the close controls,
// with undo steps for the edits and observation only while shown.
#include "panels/PanelCropStraightenController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "panels/ClickableLabel.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Places the crop panel in a real main window controller, because showing, hiding and undo go
// through that controller. Each test shows the panel itself, so its behaviour while hidden can be
// tested too.
class PanelCropStraightenTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The remembered ratios live in the defaults, so a file in the temporary directory keeps
        // them from passing between runs.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        m_app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        m_controller.setAppController(&m_app);
        m_app.setMainWindowController(&m_controller);
        m_controller.setTipRequester([](qint32, bool, double) {});
        m_panel = new PanelCropStraightenController(&m_controller);
        m_panel->setAppController(&m_app);
        // The panel gets the application and is registered with the main window controller before
        // setUp() runs.
        m_controller.setPanelController(MainWindowController::PanelCropStraighten, m_panel);
        m_controller.setUp();
        m_photo = fixtures::loadedQuadrantPhoto(m_dir.filePath("a.jpg"));
        ASSERT_TRUE(m_photo);
        m_app.imagesArrayController()->addObjects({ m_photo });
        m_app.setFocusImage(m_photo);
    }
    // The controller is declared after the application and so is destroyed before it. Clearing the
    // pointer keeps the application from holding a dead controller in between.
    void TearDown() override { m_app.setMainWindowController(nullptr); }

    void show() { m_controller.setPanel(m_panel, false); }
    // Reads the photo's own setting and not the popup, since the two can differ. An empty optional
    // means that no ratio is set, which the popup shows as Free.
    std::optional<QString> ratio() const
    {
        return m_photo->settingsObject()->processingPreset()->cropAspectRatio();
    }
    // Changes the preset behind the panel's back, as loading settings would. A shown panel can
    // learn of it only through its observation.
    void setRatio(const std::optional<QString>& r)
    {
        std::lock_guard lock(m_photo->mutex());
        m_photo->settingsObject()->processingPreset()->setCropAspectRatio(r);
    }
    QStringList items() const
    {
        QStringList titles;
        for (int i = 0; i < m_panel->cropAspectRatioPopup()->count(); ++i)
            titles.append(m_panel->cropAspectRatioPopup()->itemText(i));
        return titles;
    }
    QString shown() const { return m_panel->cropAspectRatioPopup()->currentText(); }
    QStringList remembered() const
    {
        return UserDefaults::standard().value("latestCustomCropAspects").toStringList();
    }
    // Types the numbers into the sheet and presses OK (or Cancel).
    void confirmCustom(const QString& w, const QString& h, bool ok = true)
    {
        // Choosing this entry opens the sheet and returns while it is still open, so the fields
        // can be filled in from here.
        m_panel->cropAspectRatioChanged("Custom...");
        EXPECT_TRUE(m_panel->cropAspectRatioPanel()->isVisible());
        // The fields may still hold numbers from before, and typed digits would be added to them.
        for (QLineEdit* field : { m_panel->widthField(), m_panel->heightField() })
            field->clear();
        QTest::keyClicks(m_panel->widthField(), w);
        QTest::keyClicks(m_panel->heightField(), h);
        if (ok) {
            m_panel->sheetOkButton()->click();
        } else {
            // The close handler receives the button that was pressed, so a temporary one titled
            // Cancel is enough to take the cancelling path.
            QPushButton cancel("Cancel");
            m_panel->closeCropAspectRatioPanel(&cancel);
        }
    }

    QTemporaryDir m_dir;
    AppController m_app;
    MainWindowController m_controller;
    PanelCropStraightenController* m_panel = nullptr;
    ImageObjectPtr m_photo;
};

// Runs each way a ratio can reach the panel and compares four things: the stored list, the popup's
// entries, the entry shown and the photo's own ratio.
TEST_F(PanelCropStraightenTest, CustomRatiosAreRememberedByTheirRules)
{
    const QStringList fixed
        = { "Free", "Original", "1 x 1", "4 x 3", "3 x 2", "16 x 9", "5 x 4", "Custom..." };
    // Fills the list with 11 x 7 up to 20 x 7. Adding 7 x 5 puts it in front and drops 20 x 7 from
    // the end, so ten entries remain.
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten.append(QString("%1 x 7").arg(i + 10));
    struct Case {
        const char* what;
        QStringList before;
        std::function<void(PanelCropStraightenTest&)> act;
        QStringList after;
        const char* shown;
        std::optional<QString> photoRatio;
    };
    // A ratio that is a fixed one turned round is not remembered: 3 x 4 shows as 4 x 3 while the
    // photo keeps 3 x 4. Text that is no ratio stays in the photo too, but the popup falls back to
    // Free.
    const Case cases[] = {
        { "ten then 7 x 5", ten, [](auto& t) { t.confirmCustom("7", "5"); },
            QStringList { "7 x 5" } + ten.mid(0, 9), "7 x 5", QString("7 x 5") },
        { "3 x 4 beside 4 x 3", {}, [](auto& t) { t.confirmCustom("3", "4"); }, {}, "4 x 3",
            QString("3 x 4") },
        { "decimals in shortest form", {}, [](auto& t) { t.confirmCustom("2.5", "1"); }, { "2.5 x 1" },
            "2.5 x 1", QString("2.5 x 1") },
        { "5 x 5 from a settings file while shown", { "9 x 2" },
            [](auto& t) { t.setRatio(QString("5 x 5")); }, { "5 x 5", "9 x 2" }, "5 x 5", QString("5 x 5") },
        { "a string that is no ratio", {}, [](auto& t) { t.setRatio(QString("abc")); }, {}, "Free",
            QString("abc") },
        { "nil shows Free", {}, [](auto& t) { t.setRatio(std::nullopt); }, {}, "Free", std::nullopt },
        { "Cancel goes back to the photo's ratio", {},
            [](auto& t) {
                // Set first so that Cancel has a ratio to return to; the popup must not stay on
                // the Custom... entry.
                t.setRatio(QString("16 x 9"));
                t.confirmCustom("2", "1", false);
            },
            {}, "16 x 9", QString("16 x 9") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The panel is hidden while the start state is written, so it does not observe these
        // changes and remember something on its own.
        m_controller.setPanel(nullptr, false);
        setRatio(QString("1 x 1"));
        UserDefaults::standard().setValue("latestCustomCropAspects", c.before);
        // The stored list was replaced directly, so the popup has to be filled again to match it.
        m_panel->fillCropAspectRatioMenu();
        show();
        c.act(*this);
        // No event loop runs between a direct ratio change and these checks, so the panel has to
        // react to it immediately.
        EXPECT_EQ(remembered(), c.after);
        EXPECT_EQ(items(), fixed + c.after);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(ratio(), c.photoRatio);
    }
}

// Tries zero, a negative number and a missing number on either side, each of which must keep OK
// disabled, then repeats the choices with no photo in focus.
TEST_F(PanelCropStraightenTest, SheetNeedsTwoPositiveNumbersAndWorksWithoutAFocusPhoto)
{
    show();
    for (const auto& [w, h] : { std::pair { "0", "4" }, { "-3", "2" }, { "", "2" }, { "3", "" } }) {
        m_panel->cropAspectRatioChanged("Custom...");
        m_panel->widthField()->clear();
        m_panel->heightField()->clear();
        QTest::keyClicks(m_panel->widthField(), w);
        QTest::keyClicks(m_panel->heightField(), h);
        EXPECT_FALSE(m_panel->sheetOkButton()->isEnabled()) << w << " x " << h;
        // Closes the sheet as rejected, so the next pair starts by opening it again.
        m_panel->cropAspectRatioPanel()->done(0);
    }

    m_app.setFocusImage(nullptr);
    m_panel->cropAspectRatioChanged("16 x 9");
    // The photo is no longer in focus, so the chosen ratio must not reach it. This also shows that
    // none of the dismissed sheets left a ratio behind.
    EXPECT_FALSE(ratio());
    confirmCustom("8", "3");
    EXPECT_EQ(shown(), "8 x 3") << "remembered and shown without a photo";
    EXPECT_FALSE(ratio());
}

// Covers showing and hiding with the observation count, the angle label's reset, a ratio choice
// with Undo, and closing the panel through its label.
TEST_F(PanelCropStraightenTest, LabelsCloseAndResetWithUndoAndObservationFollowsShowing)
{
    // This is the main window controller's undo manager, the one the panel's edits are registered
    // with.
    UndoManager& undo = *m_controller.undoManager();
    show();
    if (const QByteArray dir = qgetenv("GLM_GRAB_DIR"); !dir.isEmpty()) {
        m_panel->view()->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("crop-panel.png"));
        m_panel->cropAspectRatioPanel()->grab().save(
            QDir(QString::fromLocal8Bit(dir)).filePath("crop-sheet.png"));
    }
    EXPECT_TRUE(m_panel->kvoEnabled());
    // The number is taken from the panel and not fixed here. What matters is that hiding brings it
    // to 0 and showing again brings back the same number, with nothing added twice.
    const int observations = m_panel->observationCount();
    m_controller.setPanel(nullptr, false);
    EXPECT_FALSE(m_panel->kvoEnabled());
    EXPECT_EQ(m_panel->observationCount(), 0);
    show();
    EXPECT_EQ(m_panel->observationCount(), observations) << "added and removed in pairs";

    {
        std::lock_guard lock(m_photo->mutex());
        // Written directly and not through the panel, so the angle of 4 is a starting value and
        // the reset is the edit that Undo takes back.
        m_photo->settingsObject()->setStraightenAngle(Decimal(4));
    }
    m_panel->textFieldClicked(m_panel->angleLabel(), false);
    EXPECT_EQ(m_photo->settingsObject()->straightenAngle(), Number(Decimal(4)))
        << "a single click does nothing";
    // Runs the event loop between edits, so that the double click is handled apart from what came
    // before it.
    QCoreApplication::processEvents();
    m_panel->textFieldClicked(m_panel->angleLabel(), true);
    EXPECT_EQ(m_photo->settingsObject()->straightenAngle(), Number(Decimal(0)));
    EXPECT_EQ(undo.undoText(), "Reset Straighten Angle");
    undo.undo();
    EXPECT_EQ(m_photo->settingsObject()->straightenAngle(), Number(Decimal(4)));

    QCoreApplication::processEvents();
    m_panel->cropAspectRatioChanged("4 x 3");
    EXPECT_EQ(ratio(), std::optional<QString>("4 x 3"));
    EXPECT_EQ(undo.undoText(), "Crop Aspect Ratio");
    undo.undo();
    // The photo had no ratio before the choice, so Undo must bring back the empty optional and not
    // a default text, and the popup follows to Free.
    EXPECT_FALSE(ratio());
    EXPECT_EQ(shown(), "Free");

    QCoreApplication::processEvents();
    // Unlike the angle label, which needs a double click, the close label acts on a single one.
    m_panel->textFieldClicked(m_panel->closeLabel(), false);
    EXPECT_EQ(m_controller.currentPanel(), nullptr) << "one click closes";
}

} // namespace
