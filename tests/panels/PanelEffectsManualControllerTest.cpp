// The manual effects panel: the focus photo's list edited by adding, removing,
// moving and dragging; the selection's controls; tints and label resets; and the
// coalescing timer, whose step belongs to the photo the edits were made on.
#include "panels/PanelEffectsManualController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "panels/ClickableLabel.h"
#include "panels/ColorWell.h"
#include "panels/EffectListModel.h"
#include "panels/SelectionProxy.h"
#include "platform/appkit/ProcessToken.h"
#include "presets/ImageSettings.h"
#include "support/UndoFixtures.h"

#include <QComboBox>
#include <QDataStream>
#include <QIODevice>
#include <QListView>
#include <QMenu>
#include <QMetaProperty>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QList<int> effectTypes(const ImageObjectPtr& photo)
{
    QList<int> types;
    std::lock_guard lock(photo->mutex());
    for (const auto& effect : photo->settingsObject()->effects())
        types.append(effect->effectType());
    return types;
}

// Clears the list first, so that show() can be called repeatedly in one test and starts from
// exactly these effects each time.
void giveEffects(const ImageObjectPtr& photo, const QList<int>& types)
{
    std::lock_guard lock(photo->mutex());
    photo->settingsObject()->clearEffects();
    QList<std::shared_ptr<EffectPreset>> effects;
    for (int t : types)
        effects.append(std::make_shared<EffectPreset>(t));
    photo->settingsObject()->addEffects(effects, UserPreset::kNotFound, false, false);
}

// Returns the effect object itself, so a change made through it reaches the photo without going
// through the panel. The lock covers just the lookup. A row outside the list gives a null pointer.
EffectPresetPtr effectAt(const ImageObjectPtr& photo, int row)
{
    std::lock_guard lock(photo->mutex());
    return photo->settingsObject()->effects().value(row);
}

int grainAmount(const ImageObjectPtr& photo)
{
    return SelectionProxy::plainValue(effectAt(photo, 0)->property("grainAmount")).toInt();
}

class PanelEffectsManualTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 2; ++i) {
            m_photos.append(fixtures::loadedQuadrantPhoto(m_dir.filePath(QStringLiteral("m%1.jpg").arg(i))));
            ASSERT_TRUE(m_photos.last());
            m_app.imagesArrayController()->addObject(m_photos.last());
        }
        m_panel.setAppController(&m_app);
        m_panel.setUndoManager(&m_undo);
    }
    void TearDown() override
    {
        for (const ImageObjectPtr& p : m_photos)
            fixtures::settle(p);
    }
    // The panel shown on the first photo with the effects.
    void show(const QList<int>& types)
    {
        // The list is filled before the photo gets the focus and the panel appears, so the panel's
        // first look at the photo finds these effects.
        giveEffects(m_photos[0], types);
        m_app.setFocusImage(m_photos[0]);
        m_panel.sidePanelDidAppear(&m_panel);
    }
    // Lets pending events run; the tests call it before they count the undo steps of an edit.
    void nextEvent() { QCoreApplication::processEvents(); }
    QLabel* label(const QString& title)
    {
        for (ClickableLabel* l : m_panel.labels())
            if (l->text() == title
                && (!m_panel.currentEffectConfigSubview() || l->isVisibleTo(m_panel.view())))
                return l;
        return nullptr;
    }
    // The title alone does not identify a label, since labels of hidden subviews are listed too.
    // isVisibleTo() asks about visibility inside the panel's view, so it does not need the window
    // to be on screen.
    ClickableLabel* visibleLabel(const QString& title)
    {
        for (ClickableLabel* l : m_panel.labels())
            if (l->text() == title && l->isVisibleTo(m_panel.view()))
                return l;
        return nullptr;
    }

    QTemporaryDir m_dir;
    AppController m_app;
    UndoManager m_undo;
    PanelEffectsManualController m_panel;
    QList<ImageObjectPtr> m_photos;
};

TEST_F(PanelEffectsManualTest, MovesByDropAndButtonsLandWhereTheRuleSaysEachUndone)
{
    const QList<int> start = { 0, 1, 2, 6 };
    struct Case {
        const char* name;
        QList<int> selection;
        std::function<void(PanelEffectsManualController&)> act;
        QList<int> after;
        int selected; // -1: unchanged selection
    };
    // A drop row counts the rows as they stand before the move. Dropping {0, 1} at 4 takes out two
    // rows above the target, so the block lands at 4 - 2 = 2 and the list becomes {2, 6, 0, 1}.
    // The rows are captured by value because the action runs later, from the case table.
    auto drop = [](QList<int> rows, int row) {
        return [rows, row](PanelEffectsManualController& panel) {
            QModelIndexList indexes;
            for (int r : rows)
                indexes.append(panel.model()->index(r));
            std::unique_ptr<QMimeData> data(panel.model()->mimeData(indexes));
            ASSERT_TRUE(panel.model()->canDropMimeData(data.get(), Qt::MoveAction, row, 0, {}));
            panel.model()->dropMimeData(data.get(), Qt::MoveAction, row, 0, {});
        };
    };
    // After a move of several rows just the first of them is selected: {1, 2} moved up become rows
    // 0 and 1, and the selection is row 0.
    const QList<Case> cases = {
        { "drop {0, 1} at the end", {}, drop({ 0, 1 }, 4), { 2, 6, 0, 1 }, 2 },
        { "drop {3} at the top", {}, drop({ 3 }, 0), { 6, 0, 1, 2 }, 0 },
        { "drop on the empty area: end", {}, drop({ 1 }, -1), { 0, 2, 6, 1 }, 3 },
        { "up", { 2 }, [](auto& p) { p.moveUpButton()->click(); }, { 0, 2, 1, 6 }, 1 },
        { "down", { 1 }, [](auto& p) { p.moveDownButton()->click(); }, { 0, 2, 1, 6 }, 2 },
        { "several up", { 1, 2 }, [](auto& p) { p.moveEffectUp(); }, { 1, 2, 0, 6 }, 0 },
        { "top cannot go up", { 0 }, [](auto& p) { p.moveEffectUp(); }, start, -1 },
        { "bottom cannot go down", { 3 }, [](auto& p) { p.moveEffectDown(); }, start, -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_undo.clear();
        show(start);
        if (!c.selection.isEmpty())
            m_panel.selectRows(c.selection);
        // Counted after show() and the selection, so that the difference comes from the move
        // alone.
        const int steps = m_undo.count();
        c.act(m_panel);
        // Runs the coalescing timer's action now instead of waiting for it. In the cases that
        // cannot move, nothing is pending, and firing must not add a step.
        m_panel.fireReprocessTimerForTesting();
        nextEvent();
        EXPECT_EQ(effectTypes(m_photos[0]), c.after);
        if (c.selected >= 0) {
            EXPECT_EQ(m_panel.selectedRows(), QList<int> { c.selected });
            ASSERT_EQ(m_undo.count(), steps + 1);
            EXPECT_EQ(m_undo.text(steps), QString::fromLatin1(UndoNames::kCreativeEffectUpdate));
            m_undo.undo();
            fixtures::settle(m_photos[0]);
            EXPECT_EQ(effectTypes(m_photos[0]), start);
        } else {
            EXPECT_EQ(m_undo.count(), steps);
        }
        m_panel.sidePanelDidDisappear(&m_panel);
    }

    // The only effect cannot move either way.
    show({ 7 });
    EXPECT_FALSE(m_panel.canMoveEffectUp());
    EXPECT_FALSE(m_panel.canMoveEffectDown());
    EXPECT_FALSE(m_panel.moveUpButton()->isEnabled());
    EXPECT_FALSE(m_panel.moveDownButton()->isEnabled());
}

TEST_F(PanelEffectsManualTest, DropsFromElsewhereOrOutOfRangeAreRefused)
{
    show({ 0, 1, 2 });
    // Same photo, different model: the drop must be refused because of its source, even though row
    // 0 exists in both.
    EffectListModel other;
    other.setPhoto(m_photos[0]);
    // Writes the fields in the order token, source, rows. Each case that uses it spoils one of
    // them and keeps the others valid, so a refusal can be traced to that field.
    auto forged = [](const QByteArray& token, quintptr source, QList<int> rows) {
        auto* data = new QMimeData;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << token << source << rows;
        data->setData(QString::fromLatin1(EffectListModel::kMimeType), bytes);
        return data;
    };
    const quintptr self = quintptr(m_panel.model());
    struct Case {
        const char* name;
        QMimeData* data;
    };
    // With three effects the valid rows are 0 to 2, so 3 is the first one past the end, as a drag
    // could carry if the list had shrunk since it began.
    const QList<Case> cases = {
        { "another list", other.mimeData({ other.index(0) }) },
        { "another process", forged("elsewhere", self, { 0 }) },
        { "row out of range (stale)", forged(processToken(), self, { 3 }) },
        { "negative row", forged(processToken(), self, { -1 }) },
        { "no rows", forged(processToken(), self, {}) },
        { "plain text",
            [] {
                auto* d = new QMimeData;
                d->setText("0");
                return d;
            }() },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QMimeData> data(c.data);
        EXPECT_FALSE(m_panel.model()->canDropMimeData(data.get(), Qt::MoveAction, 0, 0, {}));
        // Called although the check refused, because dropMimeData() must reject the data by itself
        // and not rely on having been asked first.
        m_panel.model()->dropMimeData(data.get(), Qt::MoveAction, 0, 0, {});
        EXPECT_EQ(effectTypes(m_photos[0]), QList<int>({ 0, 1, 2 }));
        EXPECT_FALSE(m_panel.isReprocessPending());
    }
}

TEST_F(PanelEffectsManualTest, SelectionSetsTheMoveFlagsAndTheParameterSubview)
{
    show({ 0, 4, 7 });
    EXPECT_EQ(m_panel.selectedRows(), QList<int> { 0 }) << "the first effect selected on appearance";
    QWidget* mono = m_panel.subviewOfType(0);
    QWidget* grain = m_panel.subviewOfType(7);
    struct Case {
        const char* name;
        QList<int> selection;
        QWidget* subview;
        bool up, down, strengthEnabled;
    };
    // The order matters: "several keep the shown one" expects the grain subview left by the case
    // before it. There row 0 is selected, so up is off, and the last row is not, so down is on.
    const QList<Case> cases = {
        { "Monochrome", { 0 }, mono, false, true, true },
        { "Invert Colors: no subview, strength stays", { 1 }, nullptr, true, true, true },
        { "Grain", { 2 }, grain, true, false, true },
        { "several keep the shown one", { 0, 1 }, grain, false, true, true },
        { "none", {}, nullptr, false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_panel.selectRows(c.selection);
        EXPECT_EQ(m_panel.currentEffectConfigSubview(), c.subview);
        EXPECT_EQ(m_panel.canMoveEffectUp(), c.up);
        EXPECT_EQ(m_panel.canMoveEffectDown(), c.down);
        EXPECT_EQ(m_panel.controlFor("opacity")->isEnabled(), c.strengthEnabled);
        // At most one of these subviews shows at a time; where the case expects a null subview,
        // all six must be hidden.
        for (int type : { 0, 1, 2, 6, 7, 8 })
            EXPECT_EQ(m_panel.subviewOfType(type)->isVisibleTo(m_panel.view()),
                m_panel.subviewOfType(type) == c.subview)
                << type;
    }
    // The mixer follows the mode.
    m_panel.selectRows({ 0 });
    EXPECT_FALSE(m_panel.enableMonoChannelMixer());
    auto* mode = static_cast<QComboBox*>(m_panel.controlFor("monoMode"));
    mode->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which signals a choice by the user, so the test
    // emits it.
    emit mode->activated(1);
    EXPECT_TRUE(m_panel.enableMonoChannelMixer());
    EXPECT_TRUE(m_panel.controlFor("monoChannelMixerRed")->isEnabled());
}

TEST_F(PanelEffectsManualTest, TintsShowTheirNameAndChoosingOneUpdatesAtOnce)
{
    struct Case {
        LABColor tint;
        const char* shown;
        bool well;
    };
    // A tint that matches no named one shows as Other and brings up the colour well: {0, 4, 16} is
    // close to Sepia's a and b of 3 and 16 but not equal.
    const QList<Case> cases = {
        { { 50, 3, 16 }, "Sepia", false },
        { { 0, 4, 16 }, "Other\u2026", true },
        { { 0, 0, 0 }, "Black", false },
    };
    show({ 0 });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Set on the effect directly, so the panel must be made to read it again: selecting
        // nothing and then row 0 refills the controls.
        effectAt(m_photos[0], 0)->setMonoTintColor(c.tint);
        m_panel.selectRows({});
        m_panel.selectRows({ 0 });
        EXPECT_EQ(m_panel.tintPopup()->currentText(), QString::fromUtf8(c.shown));
        EXPECT_EQ(m_panel.tintColorWell()->isVisibleTo(m_panel.view()), c.well);
    }

    // A named tint: the effect takes it, one step at once.
    int steps = m_undo.count();
    // Emitted by hand as a user's choice would be. The tint is applied without the coalescing
    // timer, so nothing is pending afterwards.
    emit m_panel.tintPopup()->activated(3); // "Blue"
    nextEvent();
    EXPECT_EQ(effectAt(m_photos[0], 0)->monoTintColor(), (LABColor { 0, -1, -20 }));
    EXPECT_EQ(m_undo.count(), steps + 1);
    EXPECT_FALSE(m_panel.isReprocessPending());

    // A picked colour: its a and b with L 0.
    m_panel.tintColorWell()->setPicker([](const QColor&, QWidget*) { return QColor(220, 30, 30); });
    steps = m_undo.count();
    m_panel.tintColorWell()->click();
    nextEvent();
    const LABColor picked = effectAt(m_photos[0], 0)->monoTintColor();
    // The lightness of the picked colour is dropped; a red has a clearly positive a, which shows
    // that the colour itself did get through.
    EXPECT_EQ(picked.labL, 0.0f);
    EXPECT_GT(picked.labA, 40.0f);
    EXPECT_EQ(m_undo.count(), steps + 1);
    EXPECT_EQ(m_panel.tintPopup()->currentText(), QStringLiteral("Other\u2026"));
}

TEST_F(PanelEffectsManualTest, DoubleClickedLabelsResetTheShownParameterWithOneStep)
{
    struct Case {
        const char* name;
        int type;
        const char* label;
        const char* property;
        QVariant before;
        QVariant after;
    };
    // The first value is set on the effect, the second is what the double click must leave. Red
    // stays at 70 because the mode is not the mixer, yet a step is still registered, as the loop
    // expects one for each case.
    const QList<Case> cases = {
        { "Strength", 7, "Strength", "opacity", 40, 100 },
        { "Blending mode", 7, "Blending mode", "blendingMode", "Multiply", "Normal" },
        { "Monochrome contrast", 0, "Contrast", "monoContrast", 37, 0 },
        { "red outside Channel Mixer: no change", 0, "red", "monoChannelMixerRed", 70, 70 },
        { "Charcoal radius to 0, not its default", 1, "Radius", "charcoalRadius", 20, 0 },
        { "Mystic Glow tint", 2, "Tint", "mysticGlowTintColor", "Blue", "None" },
        { "Texture", 6, "Texture", "textureName", "Curtain", "Wet paper" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show({ c.type });
        const EffectPresetPtr effect = effectAt(m_photos[0], 0);
        // The table holds plain values such as "Multiply"; typedValue() turns them into the
        // property's own type, looked up through the meta-object, and plainValue() turns the
        // result back for the comparison.
        effect->setProperty(c.property,
            SelectionProxy::typedValue(c.before,
                effect->metaObject()
                    ->property(effect->metaObject()->indexOfProperty(c.property))
                    .metaType()));
        m_panel.selectRows({});
        m_panel.selectRows({ 0 });
        ClickableLabel* field = visibleLabel(QString::fromLatin1(c.label));
        ASSERT_TRUE(field);
        const int steps = m_undo.count();
        // The second argument tells a double click from a single one.
        m_panel.textFieldClicked(field, false);
        EXPECT_EQ(m_undo.count(), steps) << "a single click does nothing";
        m_panel.textFieldClicked(field, true);
        nextEvent();
        EXPECT_EQ(SelectionProxy::plainValue(effectAt(m_photos[0], 0)->property(c.property)), c.after);
        EXPECT_EQ(m_undo.count(), steps + 1);
        EXPECT_FALSE(m_panel.isReprocessPending());
        m_panel.sidePanelDidDisappear(&m_panel);
    }
}

TEST_F(PanelEffectsManualTest, EditsCoalesceIntoOneStepOfThePhotoTheyWereMadeOn)
{
    show({ 7 });
    auto* amount = static_cast<QSlider*>(m_panel.controlFor("grainAmount"));
    const QList<int> before0 = effectTypes(m_photos[0]);
    // The photo's own settings history is counted beside the undo manager's steps: a coalesced
    // edit must add one to each.
    const qsizetype entries0 = m_photos[0]->imageSettingsUndoHistory().size();

    // A burst: one step, one entry; undone to the value before the first.
    const int start = amount->value();
    // The burst runs from 3 to 30, so a start above 60 makes its first value a real change and
    // keeps the undone value distinct from all of them.
    ASSERT_GT(start, 60);
    for (int v = 1; v <= 10; ++v)
        amount->setValue(v * 3);
    EXPECT_TRUE(m_panel.isReprocessPending());
    EXPECT_EQ(m_undo.count(), 0);
    m_panel.fireReprocessTimerForTesting();
    nextEvent();
    EXPECT_EQ(m_undo.count(), 1);
    EXPECT_EQ(m_photos[0]->imageSettingsUndoHistory().size(), entries0 + 1);
    m_undo.undo();
    fixtures::settle(m_photos[0]);
    // The undo goes back to the value before the burst, not to 27, the one before the last.
    EXPECT_EQ(grainAmount(m_photos[0]), start);
    m_undo.clear();

    // A drag: updates during it keep one entry; the step at release.
    const qsizetype entriesDrag = m_photos[0]->imageSettingsUndoHistory().size();
    const int steps = m_undo.count();
    // A held slider delays the step: the timer is fired after each of 5, 10, 15, 20 and 25, yet
    // the undo count stays as it was until the release.
    amount->setSliderDown(true);
    for (int v = 1; v <= 5; ++v) {
        amount->setValue(v * 5);
        m_panel.fireReprocessTimerForTesting();
    }
    EXPECT_EQ(m_undo.count(), steps);
    amount->setSliderDown(false);
    nextEvent();
    EXPECT_EQ(m_undo.count(), steps + 1);
    EXPECT_EQ(m_photos[0]->imageSettingsUndoHistory().size(), entriesDrag + 1);

    // An edit, then a focus change before the timer: the step is the first photo's.
    giveEffects(m_photos[1], { 7 });
    const qsizetype entries1 = m_photos[1]->imageSettingsUndoHistory().size();
    // The slider stands at 25 from the drag, so 40 is a change. The timer is not fired here: the
    // focus change itself must close the edit, and on photo 0.
    amount->setValue(40);
    nextEvent();
    const int beforeFocus = m_undo.count();
    m_app.setFocusImage(m_photos[1]);
    nextEvent();
    EXPECT_FALSE(m_panel.isReprocessPending());
    EXPECT_EQ(m_undo.count(), beforeFocus + 1);
    EXPECT_EQ(grainAmount(m_photos[0]), 40);
    EXPECT_EQ(m_photos[1]->imageSettingsUndoHistory().size(), entries1) << "the new focus photo untouched";
    EXPECT_EQ(m_panel.model()->photo(), m_photos[1]);

    // Hidden with an edit pending: the step comes at once.
    amount->setValue(20);
    const int beforeHide = m_undo.count();
    m_panel.sidePanelDidDisappear(&m_panel);
    nextEvent();
    EXPECT_EQ(m_undo.count(), beforeHide + 1);
    EXPECT_FALSE(m_panel.isReprocessPending());
    EXPECT_EQ(grainAmount(m_photos[1]), 20);
    Q_UNUSED(before0);
}

TEST_F(PanelEffectsManualTest, AddAndRemoveEditTheFocusPhotoOnly)
{
    // Without a focus photo nothing is added or selected.
    m_panel.sidePanelDidAppear(&m_panel);
    m_panel.addEffectOfType(7);
    EXPECT_TRUE(m_panel.selectedRows().isEmpty());
    EXPECT_FALSE(m_panel.isReprocessPending());
    m_panel.sidePanelDidDisappear(&m_panel);

    show({});
    ASSERT_EQ(m_panel.addMenu()->actions().size(), 9);
    // The menu lists the types in order, so action 7 adds type 7.
    m_panel.addMenu()->actions()[7]->trigger();
    m_panel.addMenu()->actions()[7]->trigger();
    EXPECT_EQ(effectTypes(m_photos[0]), QList<int>({ 7, 7 })) << "a type may appear twice";
    // Two effects of one type are separate objects, so editing one leaves the other alone.
    EXPECT_NE(effectAt(m_photos[0], 0), effectAt(m_photos[0], 1));
    EXPECT_EQ(m_panel.selectedRows(), QList<int> { 1 });
    // Both adds fall into one pending edit, hence one step. Firing the timer after each later edit
    // keeps those apart: the adds, the remove and the remove-all make 3.
    m_panel.fireReprocessTimerForTesting();
    nextEvent();
    EXPECT_EQ(m_undo.count(), 1);

    m_panel.selectRows({ 0 });
    m_panel.removeButton()->click();
    m_panel.fireReprocessTimerForTesting();
    nextEvent();
    EXPECT_EQ(effectTypes(m_photos[0]), QList<int>({ 7 }));
    m_panel.removeAllButton()->click();
    m_panel.fireReprocessTimerForTesting();
    nextEvent();
    EXPECT_EQ(effectTypes(m_photos[0]), QList<int>());
    EXPECT_EQ(m_undo.count(), 3);
    // Takes back the remove-all alone, so the list returns to the single {7} left by the earlier
    // remove, not to {7, 7}.
    m_undo.undo();
    fixtures::settle(m_photos[0]);
    EXPECT_EQ(effectTypes(m_photos[0]), QList<int>({ 7 })) << "the removed effect is back";
    EXPECT_EQ(effectTypes(m_photos[1]), QList<int>());
}

} // namespace
