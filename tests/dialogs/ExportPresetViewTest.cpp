/*
 * Checks the preset editor on its own, without the dialogs that hold it. The view gets its presets
 * from a selection object and listens both to that selection and to the selected preset, so the
 * tests change either one and read back what the view hides, labels or focuses. In the other
 * direction they type, insert tokens or clear fields and look at the preset. With no preset
 * selected, or with several, what the view hides and labels stays as it was.
 */
#include "dialogs/ExportPresetView.h"

#include "dialogs/SingleExportPresetSelection.h"
#include "dialogs/TokenField.h"
#include "documents/FilenameTokens.h"
#include "support/QtPrinters.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// A selection the test can set to none, one or several presets.
class TestSelection : public ExportPresetSelection {
public:
    // Assigning this directly sends no signal, which is enough before a view exists. Once there is
    // a view, go through select().
    QList<ExportPresetPtr> presets;
    QList<ExportPresetPtr> selectedPresets() const override { return presets; }
    void select(QList<ExportPresetPtr> p)
    {
        // The list is replaced before the signal goes out, because listeners ask selectedPresets()
        // for the new one while they handle it.
        presets = std::move(p);
        emit selectionChanged();
    }
};

// Shows a widget and waits until its window is active. Without that, hasFocus() stays false and
// the focus checks would fail. The constructor uses EXPECT_TRUE because a fatal ASSERT returns
// from the function, which a constructor doesn't allow.
struct Shown {
    explicit Shown(QWidget* w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
    }
};

// The twelve flags in their order, as a string of 0 and 1.
QString flags(const ExportPresetView& v)
{
    // A 1 means hidden. The flags strings in the table below are written in this order, so moving
    // an entry here means rewriting them all.
    const bool f[] = { v.hideJPEGQuality(), v.hideTiffCompression(), v.hideAlternativeFormat(),
        v.hideResizingOptions(), v.hideDimension1Field(), v.hideDimension1Label(),
        v.hideSwapDimensionsButton(), v.hideClearDimensionsButton(), v.hideDimensionUnitPopUp(),
        v.hideMegapixelsUnitLabel(), v.hideResolutionField() };
    QString s;
    for (bool b : f)
        s += b ? u'1' : u'0';
    return s;
}

} // namespace

TEST(ExportPresetView, UpdateGUIFollowsFormatConstraintAndUnit)
{
    struct Case {
        const char* format;
        const char* alternative;
        bool constrain;
        const char* type;
        const char* unit;
        // jpeg tiff alt resize dim1 dim1label swap clear unit megapixels resolution
        const char* flags;
        const char* label;
        const char* tip; // how the dimension tooltip begins
    };
    // Reading "01100000011": JPEG quality shows, TIFF compression and the alternative format hide,
    // the size fields show, and the megapixels label and resolution hide. With "in" in place of
    // "pixels" the last digit turns 0, as the resolution is then needed. For "Original" the
    // alternative format decides between the first two: TIFF gives "10", JPEG gives "01". The
    // types with a single value, such as "long edge", hide dimension 1 with its label and the swap
    // and clear buttons.
    const Case cases[] = {
        { "JPEG", "JPEG", true, "width and/or height", "pixels", "01100000011",
            "height:", "Define the maximum allowed width and/or height" },
        { "JPEG", "JPEG", true, "width and/or height", "in", "01100000010",
            "height:", "Define the maximum allowed width and/or height" },
        { "TIFF", "JPEG", true, "width and/or height", "cm", "10100000010",
            "height:", "Define the maximum allowed width" },
        { "Original", "TIFF", true, "dimensions", "pixels", "10000110011", "x",
            "Define the maximum allowed dimensions of the output images. Both dimensions must be "
            "defined.\nIt is not" },
        { "Original", "JPEG", true, "long edge", "pixels", "01001111011", "",
            "Define the maximum long edge of the output images." },
        { "PNG", "JPEG", true, "short edge", "in", "11101111010", "",
            "Define the maximum short edge of the output images." },
        { "GIF", "JPEG", true, "megapixel count", "megapixels", "11101111101", "",
            "Define the maximum output image resolution (megapixel count)." },
        { "BMP", "JPEG", true, "file size", "kilobyte", "11101111011", "",
            "Define the maximum output file size of at least 500 bytes." },
        // Switched off: the size group hides, the rest still follows the type.
        { "JPEG", "JPEG", false, "width and/or height", "in", "01110011010",
            "height:", "Define the maximum allowed width and/or height" },
    };
    TestSelection selection;
    auto preset = std::make_shared<ExportPreset>();
    // Set before the view is built, so the view finds its preset without a signal.
    selection.presets = { preset };
    ExportPresetView view(&selection);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.type + " " + c.unit);
        // All five values are set in each round, so nothing is left over from the row before. The
        // selection stays the same throughout; the view has to notice the changes of the preset
        // itself.
        preset->setImageFormat(QString::fromLatin1(c.format));
        preset->setAlternativeImageFormat(QString::fromLatin1(c.alternative));
        preset->setConstrainImageSize(c.constrain);
        preset->setConstrainType(QString::fromLatin1(c.type));
        preset->setDimensionUnit(QString::fromLatin1(c.unit));
        EXPECT_EQ(flags(view), QString::fromLatin1(c.flags));
        EXPECT_EQ(view.dimension2Label(), QString::fromLatin1(c.label));
        EXPECT_TRUE(view.helpButtonDimensions()->toolTip().startsWith(QString::fromLatin1(c.tip)));
    }
    EXPECT_TRUE(ExportPresetView::dimensionsToolTip(QStringLiteral("file size"))
                    ->endsWith("If you try to achieve an extremely small size, it may fail."));
    EXPECT_FALSE(view.helpButtonResizeTypes()->whatsThis().isEmpty());

    // None or two selected: nothing the editor shows changes.
    const QString before = flags(view);
    const QString label = view.dimension2Label();
    for (const QList<ExportPresetPtr>& other :
        { QList<ExportPresetPtr>(), QList<ExportPresetPtr> { preset, std::make_shared<ExportPreset>() } }) {
        selection.select(other);
        preset->setImageFormat(QStringLiteral("Original"));
        preset->setConstrainImageSize(true);
        preset->setConstrainType(QStringLiteral("dimensions"));
        EXPECT_EQ(flags(view), before);
        EXPECT_EQ(view.dimension2Label(), label);
    }
}

TEST(ExportPresetView, ReplaceModeRemembersTheUsersTokensAndFormatOnce)
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setFilenameTokens({ "sequence ###", "-web" });
    preset->setImageFormat(QStringLiteral("PNG"));
    SingleExportPresetSelection selection(preset);
    ExportPresetView view(&selection);
    EXPECT_EQ(view.presetWithRememberedValues(), nullptr);

    // The dialog sets YES at every refresh: the second must not remember the rule's values.
    view.setReplaceOriginalFilesMode(true);
    // Stands for a change that slips in while the mode is on. The second call applies the rule
    // again, which drops "-edited", but leaves alone what the first call remembered.
    preset->setFilenameTokens({ "filename", "-edited" });
    view.setReplaceOriginalFilesMode(true);
    EXPECT_EQ(preset->filenameTokens(), QStringList { "filename" });
    EXPECT_EQ(preset->imageFormat(), "Original");

    // Quitting now keeps the user's values, not the mode's.
    const ExportPresetPtr kept = view.presetWithRememberedValues();
    ASSERT_NE(kept, nullptr);
    // The kept values come in a preset of their own, so asking for them doesn't end the replace
    // mode: the current preset still holds "filename" and "Original".
    EXPECT_NE(kept, preset);
    EXPECT_EQ(kept->filenameTokens(), (QStringList { "sequence ###", "-web" }));
    EXPECT_EQ(kept->imageFormat(), "PNG");

    view.setReplaceOriginalFilesMode(false);
    EXPECT_EQ(preset->filenameTokens(), (QStringList { "sequence ###", "-web" }));
    EXPECT_EQ(preset->imageFormat(), "PNG");
    // Restoring also forgets the remembered values. That is why TIFF, set next, survives the
    // second call with false; a view that still remembered would put PNG back.
    EXPECT_EQ(view.presetWithRememberedValues(), nullptr);
    // NO again changes nothing.
    preset->setImageFormat(QStringLiteral("TIFF"));
    view.setReplaceOriginalFilesMode(false);
    EXPECT_EQ(preset->imageFormat(), "TIFF");
}

TEST(ExportPresetView, InsertTokenGoesToTheCaretWhileEditedElseToTheEnd)
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setFilenameTokens({ "filename", "-enhanced", "-x" });
    TestSelection selection;
    selection.select({ preset });
    ExportPresetView view(&selection);
    Shown shown(&view);
    // Connected after the tokens were first set, so it counts only the insertions that follow.
    QSignalSpy tokens(preset.get(), &ExportPreset::filenameTokensChanged);

    // The field has no focus, so there is no caret to go by and the token is added at the end.
    view.insertToken(QStringLiteral("sequence #"));
    EXPECT_EQ(preset->filenameTokens(), (QStringList { "filename", "-enhanced", "-x", "sequence #" }));

    // Being edited with "-enhanced" and "-x" selected: the token takes their place.
    TokenField* field = view.filenameTokenField();
    field->setFocus();
    ASSERT_TRUE(field->isBeingEdited());
    // Covers the tokens at 1 and 2, counted from 0, in filename, -enhanced, -x, sequence #.
    // Inserting "lens" removes both and takes position 1, which leaves three tokens.
    field->setSelection(1, 2);
    view.insertToken(QStringLiteral("lens"));
    EXPECT_EQ(preset->filenameTokens(), (QStringList { "filename", "lens", "sequence #" }));
    // One change for the append and one for the replacement: removing two tokens and putting one
    // in their place reaches the preset as a single step.
    EXPECT_EQ(tokens.count(), 2);

    // Choosing from the menu goes the same way.
    const QList<QAction*> groups = view.insertFilenameTokenMenu()->actions();
    ASSERT_FALSE(groups.isEmpty());
    // The menu has one submenu per group, and an action's text is the token it inserts. With the
    // caret at 0 it must come first.
    QAction* first = groups.first()->menu()->actions().first();
    field->setCaretPosition(0);
    first->trigger();
    EXPECT_EQ(preset->filenameTokens().first(), first->text());

    // Without a selected preset nothing happens.
    field->clearFocus();
    selection.select({});
    view.insertToken(QStringLiteral("lens"));
    // Three tokens after the replacement plus the one from the menu make 4; the call without a
    // selection adds none.
    EXPECT_EQ(preset->filenameTokens().size(), 4);
}

TEST(ExportPresetView, MenuNamesAreChipsAndOtherTextIsPlain)
{
    SingleExportPresetSelection selection(std::make_shared<ExportPreset>());
    ExportPresetView view(&selection);
    // What the insert menu offers counts as a token, including the sequence with its run of #
    // signs. The view uses the same answer to style the field: Rounded for a menu token, PlainText
    // for other text.
    EXPECT_TRUE(view.isMenuToken(QStringLiteral("filename")));
    EXPECT_TRUE(view.isMenuToken(QStringLiteral("sequence ####")));
    EXPECT_FALSE(view.isMenuToken(QStringLiteral("-enhanced")));
    // A submenu's title is no token.
    EXPECT_FALSE(view.isMenuToken(FilenameTokens::groups().first().title));
    EXPECT_EQ(view.filenameTokenField()->styleForToken(QStringLiteral("filename")),
        TokenField::TokenStyle::Rounded);
    EXPECT_EQ(view.filenameTokenField()->styleForToken(QStringLiteral("-enhanced")),
        TokenField::TokenStyle::PlainText);
}

TEST(ExportPresetView, ClearingFocusesTheFirstShownDimensionField)
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setConstrainImageSize(true);
    SingleExportPresetSelection selection(preset);
    ExportPresetView view(&selection);
    Shown shown(&view);
    // With "long edge" the first dimension field is hidden, so the focus must go to the second.
    // The other type shows both and comes after it, so the focus has to move from the second field
    // back to the first; a view that left it where it was would fail here.
    for (const char* type : { "long edge", "width and/or height" }) {
        SCOPED_TRACE(type);
        preset->setConstrainType(QString::fromLatin1(type));
        preset->setDimension1(Decimal(640));
        preset->setDimension2(Decimal(480));
        view.clearDimensions();
        EXPECT_FALSE(preset->dimension1());
        EXPECT_FALSE(preset->dimension2());
        EXPECT_TRUE(view.dimension2TextField()->text().isEmpty());
        QLineEdit* expected
            = QString(type) == "long edge" ? view.dimension2TextField() : view.dimension1TextField();
        EXPECT_TRUE(expected->hasFocus());
    }
    preset->setDimension1(Decimal(640));
    preset->setDimension2(Decimal(480));
    view.swapDimensions();
    // 640 and 480 change places, each going to the other's property.
    EXPECT_EQ(preset->dimension1(), Number(Decimal(480)));
    EXPECT_EQ(preset->dimension2(), Number(Decimal(640)));
}

TEST(ExportPresetView, TypedDimensionsAndResolutionReachThePreset)
{
    auto preset = std::make_shared<ExportPreset>();
    preset->setConstrainImageSize(true);
    preset->setConstrainType(QStringLiteral("width and/or height"));
    preset->setDimensionUnit(QStringLiteral("in"));
    SingleExportPresetSelection selection(preset);
    ExportPresetView view(&selection);
    Shown shown(&view);
    view.dimension1TextField()->clear();
    // The preset is updated while typing, but the field's text must not be rewritten from it in
    // between. After "4." the value is still 4; putting "4" back into the field would turn the
    // next key into "45".
    QTest::keyClicks(view.dimension1TextField(), "4.5");
    EXPECT_EQ(preset->dimension1(), Number(Decimal(4.5)));
    EXPECT_EQ(view.dimension1TextField()->text(), "4.5");
    view.dimension2TextField()->selectAll();
    QTest::keyClick(view.dimension2TextField(), Qt::Key_Backspace);
    EXPECT_FALSE(preset->dimension2()); // empty is none
    view.resolutionField()->selectAll();
    QTest::keyClicks(view.resolutionField(), "150");
    EXPECT_EQ(preset->imageResolution(), Number(Decimal(150)));
    view.resolutionField()->selectAll();
    QTest::keyClick(view.resolutionField(), Qt::Key_Backspace);
    EXPECT_FALSE(preset->imageResolution());
    // Dimension 1 still holds 4.5, but a size in "in" with no resolution is reported as not valid.
    EXPECT_FALSE(preset->isSizeConfigurationValid());
}
