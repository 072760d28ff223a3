// The copy-settings choices: a group's box and its items keep each other
// consistent, the default button follows whether anything is chosen, and the
// dialog shows the choices in plain check boxes and a table of fields.
#include "dialogs/CopySettingsRules.h"

#include "dialogs/CopyImageSettingsWindowController.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

using R = CopySettingsRules;

// The state in one line: "P" then the nine processing items, "E", "M", "G",
// the ticked rows and the button, e.g. "P:1 111111111 E:0 M:0 G:0 rows:0 save:1".
std::string state(const R& r)
{
    std::string s = "P:" + std::to_string(r.flag(R::ProcessingOptions)) + " ";
    // Relies on the nine items standing next to each other in the enum, from Color to
    // CropAndStraighten. Color is the first digit, Exposure the second and CropAndStraighten the
    // last, so Exposure alone reads 010000000. An item added in between changes the length of
    // every expected string.
    for (int f = R::Color; f <= R::CropAndStraighten; ++f)
        s += r.flag(R::Flag(f)) ? '1' : '0';
    // Counts the ticked rows without naming them: 20 means all of them, while 1 does not say
    // which.
    int rows = 0;
    for (const auto& row : r.metadataSettings())
        rows += row.useFlag;
    s += " E:" + std::to_string(r.flag(R::Effects)) + " M:" + std::to_string(r.flag(R::Metadata))
        + " G:" + std::to_string(r.flag(R::GpsInfo)) + " rows:" + std::to_string(rows)
        + " save:" + std::to_string(r.enableSaveButton());
    return s;
}

struct Case {
    const char* what;
    // True for saving a preset, false for copying. When saving, the group box and "all on" leave
    // out the last item, so the digits read 111111110.
    bool preset;
    std::function<void(R&)> steps;
    // The whole state, so a case also fails when a box changes that its steps should not touch.
    const char* expected;
};

TEST(CopySettingsRulesTest, GroupBoxesItemsAndTheButtonFollowEachOther)
{
    const Case cases[] = {
        { "nothing ticked", false, [](R&) {}, "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
        { "one item ticks its group", false, [](R& r) { r.setFlag(R::Exposure, true); },
            "P:1 010000000 E:0 M:0 G:0 rows:0 save:1" },
        { "the last item unticked unticks its group", false,
            [](R& r) {
                // After Exposure is unticked CropAspectRatio still holds the group on; unticking
                // that one too empties the group and disables the button.
                r.setFlag(R::Exposure, true);
                r.setFlag(R::CropAspectRatio, true);
                r.setFlag(R::Exposure, false);
                r.setFlag(R::CropAspectRatio, false);
            },
            "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
        { "group box when copying takes crop and straighten", false,
            [](R& r) { r.setFlag(R::ProcessingOptions, true); }, "P:1 111111111 E:0 M:0 G:0 rows:0 save:1" },
        { "group box when saving leaves crop and straighten", true,
            [](R& r) { r.setFlag(R::ProcessingOptions, true); }, "P:1 111111110 E:0 M:0 G:0 rows:0 save:1" },
        { "effects alone enable the button", false, [](R& r) { r.setFlag(R::Effects, true); },
            "P:0 000000000 E:1 M:0 G:0 rows:0 save:1" },
        { "one row ticks metadata", false, [](R& r) { r.setRowUsed(3, true); },
            "P:0 000000000 E:0 M:1 G:0 rows:1 save:1" },
        { "GPS ticks metadata", false, [](R& r) { r.setFlag(R::GpsInfo, true); },
            "P:0 000000000 E:0 M:1 G:1 rows:0 save:1" },
        { "last row unticked without GPS unticks metadata", false,
            [](R& r) {
                // The row is the only choice under the metadata box, so taking it back unticks the
                // box.
                r.setRowUsed(3, true);
                r.setRowUsed(3, false);
            },
            "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
        { "a row unticked while GPS stays keeps metadata", false,
            [](R& r) {
                // GPS counts as a member of the metadata group beside the rows: with no row left
                // ticked, it alone keeps the box and the button on.
                r.setFlag(R::GpsInfo, true);
                r.setRowUsed(3, true);
                r.setRowUsed(3, false);
            },
            "P:0 000000000 E:0 M:1 G:1 rows:0 save:1" },
        { "metadata box ticks GPS and every row", false, [](R& r) { r.setFlag(R::Metadata, true); },
            "P:0 000000000 E:0 M:1 G:1 rows:20 save:1" },
        { "metadata box unticked clears them", false,
            [](R& r) {
                // Ticks GPS and all twenty rows, so that unticking has something to clear in both.
                r.setFlag(R::Metadata, true);
                r.setFlag(R::Metadata, false);
            },
            "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
        { "switching to saving unticks crop and its lone group", false,
            [](R& r) {
                // Crop and straighten cannot be saved in a preset, so the switch takes it away,
                // and with it the group's last item and the button's last reason to be enabled.
                r.setFlag(R::CropAndStraighten, true);
                r.setCreatingNewUserPreset(true);
            },
            "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
        { "switching to saving keeps the group with another item", false,
            [](R& r) {
                // Same switch, but Color remains and keeps the group ticked.
                r.setFlag(R::CropAndStraighten, true);
                r.setFlag(R::Color, true);
                r.setCreatingNewUserPreset(true);
            },
            "P:1 100000000 E:0 M:0 G:0 rows:0 save:1" },
        { "all on when copying reaches every row", false, [](R& r) { r.checkAll(true); },
            "P:1 111111111 E:1 M:1 G:1 rows:20 save:1" },
        { "all on when saving leaves crop and straighten", true, [](R& r) { r.checkAll(true); },
            "P:1 111111110 E:1 M:1 G:1 rows:20 save:1" },
        { "all on over a group already on spreads it again", false,
            [](R& r) {
                // One item and one row have already ticked both group boxes, so "all on" cannot
                // depend on a box changing from off to on. It still has to go from one item to
                // nine and from one row to twenty.
                r.setFlag(R::Color, true);
                r.setRowUsed(0, true);
                r.checkAll(true);
            },
            "P:1 111111111 E:1 M:1 G:1 rows:20 save:1" },
        { "all off clears everything", false,
            [](R& r) {
                r.checkAll(true);
                r.checkAll(false);
            },
            "P:0 000000000 E:0 M:0 G:0 rows:0 save:0" },
    };
    for (const Case& c : cases) {
        R rules;
        // Set before the steps and for both modes, because new rules start in saving mode, where
        // the copying cases would lose crop and straighten.
        rules.setCreatingNewUserPreset(c.preset);
        c.steps(rules);
        EXPECT_EQ(state(rules), c.expected) << c.what;
    }
}

// Rows are addressed by their index, as in setRowUsed(3, true), so their order is part of the
// behaviour and not just of the display.
TEST(CopySettingsRulesTest, RowsAreTheTwentyFieldsInOrder)
{
    R rules;
    const auto& rows = rules.metadataSettings();
    // Stops here on a wrong size, since first(), last() and rows[5] need the rows to exist.
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows.first().key, "dpiWidth");
    EXPECT_EQ(rows.first().text, "Image resolution (DPI)");
    EXPECT_EQ(rows[5].text, "Writer/Editor");
    EXPECT_EQ(rows.last().key, "iptcCreatorAddress");
    EXPECT_TRUE(rules.creatingNewUserPreset()) << "made in saving mode";
}

// One dialog is used from start to end, so each check builds on the ticks and the mode left by the
// steps before it.
TEST(CopyImageSettingsWindowControllerTest, ControlsFollowTheChoicesAndKeepThemBetweenShowings)
{
    CopyImageSettingsWindowController dialog;
    dialog.setCreatingNewUserPreset(false);
    EXPECT_EQ(dialog.saveButton()->text(), "Copy");
    EXPECT_FALSE(dialog.saveButton()->isEnabled());
    EXPECT_TRUE(dialog.checkBox(R::CropAndStraighten)->isEnabled());
    EXPECT_FALSE(dialog.nameField()->isEnabled());

    // A real click, so the change has to travel from the check box into the rules and back out to
    // the group box and the button.
    dialog.checkBox(R::Exposure)->click();
    EXPECT_TRUE(dialog.checkBox(R::ProcessingOptions)->isChecked());
    EXPECT_TRUE(dialog.saveButton()->isEnabled());
    // Column 0 holds the tick and the field's title, column 1 its value.
    QTableWidgetItem* title = dialog.metadataTable()->item(2, 0);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Title");
    // A tick made in the table must reach the rules, which then tick the metadata box.
    title->setCheckState(Qt::Checked);
    EXPECT_TRUE(dialog.flag(R::Metadata));

    // The other direction: a value given to the rules shows up in the table.
    dialog.rules().setRowValue(2, "Harbour at dawn");
    EXPECT_EQ(dialog.metadataTable()->item(2, 1)->text(), "Harbour at dawn");

    dialog.setCreatingNewUserPreset(true);
    dialog.setName("Evening");
    EXPECT_EQ(dialog.saveButton()->text(), "Save");
    EXPECT_EQ(dialog.messegeText(), "Save the following settings from the selected image:");
    EXPECT_FALSE(dialog.checkBox(R::CropAndStraighten)->isEnabled());
    EXPECT_TRUE(dialog.nameField()->isEnabled());
    EXPECT_TRUE(dialog.flag(R::Exposure)) << "ticks are kept";

    // Saves a picture of the dialog when the variable names a directory; an ordinary run writes
    // nothing.
    if (const QByteArray dir = qgetenv("GLM_GRAB_DIR"); !dir.isEmpty())
        dialog.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("copy-settings.png"));

    QObject ok;
    // The tag carries the sender's meaning: 1 closes with result 1 and ticks everything, 0 closes
    // with result 0 and unticks everything.
    ok.setProperty("tag", 1);
    QObject other;
    other.setProperty("tag", 0);
    dialog.open();
    dialog.closePanel(&ok);
    EXPECT_EQ(dialog.result(), 1);
    dialog.open();
    dialog.closePanel(&other);
    EXPECT_EQ(dialog.result(), 0);
    dialog.checkAll(&other);
    EXPECT_FALSE(dialog.enableSaveButton());
    dialog.checkAll(&ok);
    EXPECT_TRUE(dialog.checkBox(R::GpsInfo)->isChecked());
    // The dialog is still in saving mode, so "all on" reaches GPS but not crop and straighten.
    EXPECT_FALSE(dialog.checkBox(R::CropAndStraighten)->isChecked());
}

} // namespace
