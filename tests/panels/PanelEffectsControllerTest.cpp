// The effects panel: presence states of the selection, toggles and clear as batch
// edits with their undo steps, the thumbnails built off the GUI thread (only the
// newest build kept), and the painted row.
#include "panels/PanelEffectsController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "panels/EffectsRowDelegate.h"
#include "panels/EffectsTableModel.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "support/UndoFixtures.h"

#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The type number doubles as the row number in the table, so the tests pass it both to
// stateForEffectType() and to model()->index().
constexpr int kGrain = 7;
constexpr int kVignetting = 8;

QList<int> effectTypes(const ImageObjectPtr& photo)
{
    QList<int> types;
    std::lock_guard lock(photo->mutex());
    for (const auto& effect : photo->settingsObject()->effects())
        types.append(effect->effectType());
    return types;
}

// Fills the list directly, under the photo's lock and without going through the panel, so no undo
// step is registered and m_undo.count() still starts at 0.
void giveEffects(const ImageObjectPtr& photo, const QList<int>& types)
{
    std::lock_guard lock(photo->mutex());
    QList<std::shared_ptr<EffectPreset>> effects;
    for (int t : types)
        effects.append(std::make_shared<EffectPreset>(t));
    photo->settingsObject()->addEffects(effects, UserPreset::kNotFound, false, false);
}

// Writes a JPEG of the given size and loads it back as a photo; a null pointer means that the save
// or the load failed. The flag is read as soon as the load call returns, so the completion block
// must have run by then.
ImageObjectPtr loadedPhoto(const QString& path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(180, 120, 60));
    QPainter(&image).fillRect(0, 0, width / 2, height / 2, QColor(40, 90, 200));
    if (!image.save(path, "JPEG", 95))
        return nullptr;
    ImageObjectPtr photo = ImageObject::create(path);
    bool loaded = false;
    photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
    return loaded ? photo : nullptr;
}

// Members are destroyed in reverse order of declaration: the panel goes before the undo manager
// and the app controller whose addresses it was given, and the directory goes last.
class PanelEffectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 3; ++i) {
            m_photos.append(fixtures::loadedQuadrantPhoto(m_dir.filePath(QStringLiteral("e%1.jpg").arg(i))));
            ASSERT_TRUE(m_photos.last());
            // Added in order, so row i of the array controller is m_photos[i]; the selections in
            // the tests rely on this.
            m_app.imagesArrayController()->addObject(m_photos.last());
        }
        m_panel.setAppController(&m_app);
        m_panel.setUndoManager(&m_undo);
        m_panel.view()->resize(300, 700);
    }
    void TearDown() override
    {
        for (const ImageObjectPtr& p : m_photos)
            fixtures::settle(p);
    }
    void select(const QList<qint64>& rows) { m_app.imagesArrayController()->setSelectionIndexes(rows); }
    // Scrolls the row into view first, since visualRect() is in viewport coordinates and a row
    // scrolled out would put the click outside the viewport.
    void clickRow(int row)
    {
        QListView* table = m_panel.effectsTable();
        const QModelIndex index = m_panel.model()->index(row);
        table->scrollTo(index);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(index).center());
        QCoreApplication::processEvents(); // each click is its own user event
    }

    QTemporaryDir m_dir;
    AppController m_app;
    UndoManager m_undo;
    PanelEffectsController m_panel;
    QList<ImageObjectPtr> m_photos;
};

// Photo 0 has one grain effect, photo 1 none, photo 2 two. Selecting 0 and 2 gives 1, since a
// repeated type still counts as held; selecting all three gives -1, since photo 1 lacks it.
TEST_F(PanelEffectsTest, StateTellsWhetherAllSomeOrNoneOfTheSelectionHaveTheType)
{
    giveEffects(m_photos[0], { kGrain });
    giveEffects(m_photos[2], { kGrain, kGrain });
    struct Case {
        const char* name;
        QList<qint64> selection;
        qint64 grain;
    };
    const QList<Case> cases = {
        { "no photo", {}, PanelEffectsController::kNoSelectionState },
        { "all", { 0, 2 }, 1 },
        { "none", { 1 }, 0 },
        { "some", { 0, 1, 2 }, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        select(c.selection);
        EXPECT_EQ(m_panel.stateForEffectType(kGrain), c.grain);
        EXPECT_EQ(m_panel.model()->index(kGrain).data(EffectsTableModel::StateRole).toLongLong(), c.grain)
            << "the row reads the state afresh";
        EXPECT_EQ(m_panel.stateForEffectType(kVignetting),
            c.selection.isEmpty() ? PanelEffectsController::kNoSelectionState : 0);
    }
}

// The steps build on one another. The lists start as {7, 2, 7} and {2}: the first click finds a
// mixed state and removes every 7, giving {2} and {2}; the second finds none and appends, giving
// {2, 7} twice; clear empties both.
TEST_F(PanelEffectsTest, ClicksAndClearAreBatchEditsEachUndoneToTheListsBefore)
{
    m_panel.view()->show();
    giveEffects(m_photos[0], { kGrain, 2, kGrain }); // two of one type: both go
    giveEffects(m_photos[1], { 2 });

    // Without a selection a click changes nothing and registers nothing.
    select({});
    clickRow(kGrain);
    EXPECT_EQ(m_undo.count(), 0);
    // Rows act as buttons: none stays selected, so a second click on the same row can act again.
    EXPECT_TRUE(m_panel.effectsTable()->selectionModel()->selectedIndexes().isEmpty());

    select({ 0, 1 });
    const QList<QList<int>> before = { effectTypes(m_photos[0]), effectTypes(m_photos[1]) };
    struct Step {
        const char* name;
        std::function<void()> act;
        QList<int> after0, after1;
        const char* undoName;
        qint64 grainState; // the marker right after, before any thumbnail
    };
    const QList<Step> steps = {
        { "some have it: removed where held", [&] { clickRow(kGrain); }, { 2 }, { 2 },
            UndoNames::kRemoveCreativeEffect, 0 },
        { "the same row again acts again: appended to all", [&] { clickRow(kGrain); }, { 2, kGrain },
            { 2, kGrain }, UndoNames::kAddCreativeEffect, 1 },
        { "clear", [&] { m_panel.clearButton()->click(); }, {}, {}, UndoNames::kClearCreativeEffects, 0 },
    };
    for (int i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(s.name);
        s.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(effectTypes(m_photos[0]), s.after0);
        EXPECT_EQ(effectTypes(m_photos[1]), s.after1);
        ASSERT_EQ(m_undo.count(), i + 1);
        EXPECT_EQ(m_undo.text(i), QString::fromLatin1(s.undoName));
        EXPECT_EQ(
            m_panel.model()->index(kGrain).data(EffectsTableModel::StateRole).toLongLong(), s.grainState);
        EXPECT_TRUE(m_panel.effectsTable()->selectionModel()->selectedIndexes().isEmpty());
    }
    // Clear again: no photo has effects, so no step.
    m_panel.clearButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_undo.count(), steps.size());

    // Undone newest first, photo 0 goes from {} through {2, 7} and {2} back to {7, 2, 7}, order
    // and duplicates included. It is settled after each undo before the next one starts.
    for (int i = 0; i < steps.size(); ++i) {
        m_undo.undo();
        fixtures::settle(m_photos[0]);
    }
    EXPECT_EQ(effectTypes(m_photos[0]), before[0]);
    EXPECT_EQ(effectTypes(m_photos[1]), before[1]);
    EXPECT_EQ(effectTypes(m_photos[2]), QList<int>()) << "outside the selection";
}

TEST_F(PanelEffectsTest, ReturnAddsTheEffectWithTheTypesDefaults)
{
    select({ 0 });
    // Return on the current row acts as a click does.
    m_panel.effectsTable()->setCurrentIndex(m_panel.model()->index(kVignetting));
    QTest::keyClick(m_panel.effectsTable(), Qt::Key_Return);
    // The lock covers the reference to the live list and is released when the test body ends,
    // which is before TearDown() settles the photo.
    std::lock_guard lock(m_photos[0]->mutex());
    const auto& effects = m_photos[0]->settingsObject()->effects();
    ASSERT_EQ(effects.size(), 1);
    const EffectPreset fresh(kVignetting);
    EXPECT_EQ(effects[0]->values(), fresh.values());
}

TEST_F(PanelEffectsTest, ThumbnailsComeFromTheFocusPhotoAndOnlyTheNewestBuildIsKept)
{
    // No focus photo: placeholders, nothing built.
    m_panel.sidePanelDidAppear(&m_panel);
    EXPECT_EQ(m_panel.pendingBuilds(), 0);
    EXPECT_TRUE(m_panel.model()->thumbnails().isEmpty());
    EXPECT_TRUE(m_panel.model()->index(0).data(Qt::DecorationRole).value<QImage>().isNull());

    // A type forced to fail blanks its row only.
    QSignalSpy delivered(&m_panel, &PanelEffectsController::thumbnailsDelivered);
    PanelEffectsController::setFailingTypeForTesting(3);
    m_app.setFocusImage(m_photos[0]);
    ASSERT_TRUE(delivered.wait(10000));
    // The setting is static and outlives this panel, so it is put back; -1 matches no type.
    PanelEffectsController::setFailingTypeForTesting(-1);
    const QList<QImage> first = m_panel.model()->thumbnails();
    ASSERT_EQ(first.size(), 9);
    // The list keeps a slot for each of the nine types: the failed one is a null image in slot 3,
    // so index and type still agree after it.
    for (int type = 0; type < 9; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(first[type].isNull(), type == 3);
        if (type != 3) {
            EXPECT_EQ(first[type].size(), m_photos[0]->originalThumbnail().size());
        }
    }

    // Two builds ending in reverse order: the rows show the newer photo.
    const ImageObjectPtr tall = loadedPhoto(m_dir.filePath("tall.jpg"), 16, 30);
    ASSERT_TRUE(tall);
    m_app.imagesArrayController()->addObject(tall);
    QSemaphore releaseOlder;
    const ImageObject* older = m_photos[1].get();
    // The hook runs inside a build, off the GUI thread, and holds back the older photo's build
    // while the newer one passes. It captures locals by reference, so the builds must have ended
    // and the hook be removed before the test returns.
    PanelEffectsController::setBuildHookForTesting([&](const ImageObjectPtr& p) {
        if (p.get() == older)
            releaseOlder.acquire();
    });
    delivered.clear();
    m_app.setFocusImage(m_photos[1]);
    EXPECT_TRUE(m_panel.model()->thumbnails().isEmpty()) << "dropped at once";
    m_app.setFocusImage(tall);
    ASSERT_TRUE(delivered.wait(10000));
    releaseOlder.release();
    // Waits for the older build to end as well; until then a count of 1 would prove nothing about
    // its result being dropped.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_panel.pendingBuilds() == 0; }, 10000));
    PanelEffectsController::setBuildHookForTesting({});
    EXPECT_EQ(delivered.count(), 1);
    ASSERT_EQ(m_panel.model()->thumbnails().size(), 9);
    EXPECT_EQ(m_panel.model()->thumbnails()[0].size(), tall->originalThumbnail().size());

    // Hidden: focus changes no longer refresh.
    m_panel.sidePanelDidDisappear(&m_panel);
    m_app.setFocusImage(m_photos[0]);
    EXPECT_EQ(m_panel.pendingBuilds(), 0);
    // This photo is not in m_photos, so TearDown() does not settle it.
    fixtures::settle(tall);
}

// Draws on black with white text, so drawn pixels are found by their brightness. Positions come
// from the delegate's own geometry functions, and the null image asks for the placeholder.
TEST(EffectsRowDelegate, PaintsPlaceholderDashesNameCentredAndStateDots)
{
    const QRectF row(0, 0, 300, EffectsRowDelegate::kRowHeight);
    const QFont font;
    struct Case {
        qint64 state;
        QColor dot; // invalid: none drawn
    };
    const QList<Case> cases = {
        { 1, QColor::fromRgbF(0.07, 0.53, 0.95) },
        { -1, QColor(Qt::darkGray) },
        { 0, QColor() },
        { PanelEffectsController::kNoSelectionState, QColor() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        QImage canvas(300, EffectsRowDelegate::kRowHeight, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            EffectsRowDelegate::drawRow(
                &painter, row, QImage(), QStringLiteral("Grain"), c.state, Qt::white, font);
        }
        const QRectF box
            = EffectsRowDelegate::placeholderRoundedRect(EffectsRowDelegate::pictureRect(row, {}));
        const QPoint dot
            = EffectsRowDelegate::dotRect(EffectsRowDelegate::markerRectFor(row, {})).center().toPoint();
        const QColor at = canvas.pixelColor(dot);
        if (c.dot.isValid()) {
            EXPECT_NEAR(at.red(), c.dot.red(), 2);
            EXPECT_NEAR(at.green(), c.dot.green(), 2);
            EXPECT_NEAR(at.blue(), c.dot.blue(), 2);
        } else {
            EXPECT_EQ(at, QColor(Qt::black));
        }

        // The dashed top edge: lit runs about 10 px, gaps about 5 px.
        const int y = int(box.top());
        QList<int> runs;
        bool lit = false;
        int length = 0;
        for (int x = int(box.left() + 15); x < int(box.right() - 15); ++x) {
            const bool on = qGray(canvas.pixel(x, y)) > 40;
            // A change of brightness closes a run: dashes are stored as positive lengths, gaps as
            // negative. The length check keeps an empty run out when the very first pixel is lit.
            if (on != lit && length > 0) {
                runs.append(lit ? length : -length);
                length = 0;
            }
            lit = on;
            ++length;
        }
        // Four runs leave at least two between the first and the last, hence one dash and one gap
        // to measure. The first can be cut short by the start of the scan.
        ASSERT_GE(runs.size(), 4);
        for (int i = 1; i + 1 < runs.size(); ++i) // whole runs only
            EXPECT_NEAR(std::abs(runs[i]), runs[i] > 0 ? 10 : 5, 2) << i;

        // The name centred in the bottom 20 pixels.
        int left = 300, right = -1;
        for (int yy = int(row.height()) - 20; yy < int(row.height()); ++yy)
            for (int x = 0; x < 300; ++x)
                if (qGray(canvas.pixel(x, yy)) > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const double advance = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Grain"));
        ASSERT_GE(right, left);
        // right is the last lit pixel, hence the + 1: pixels 130 to 169 span 40 px and centre on
        // 150.
        EXPECT_NEAR((left + right + 1) / 2.0, 150.0, 2.0);
        EXPECT_NEAR(right - left + 1, advance, 4.0);
    }
}

// The image is 4:1 and so limited by the width of the area: it takes the full width, a quarter of
// that as its height, and sits centred vertically.
TEST(EffectsRowDelegate, PictureFitsTheImageAreaWithItsRatio)
{
    const QRectF row(0, 0, 300, EffectsRowDelegate::kRowHeight);
    const QImage wide(400, 100, QImage::Format_RGB32);
    const QRectF r = EffectsRowDelegate::pictureRect(row, wide);
    const QRectF area = EffectsRowDelegate::imageArea(row);
    EXPECT_DOUBLE_EQ(r.width(), area.width());
    EXPECT_DOUBLE_EQ(r.height(), area.width() / 4);
    EXPECT_DOUBLE_EQ(r.center().y(), area.center().y());
}

} // namespace
