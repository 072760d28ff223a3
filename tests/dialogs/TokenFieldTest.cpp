/*
 * Drives a shown TokenField with simulated keys and mouse and compares its tokens, uncommitted
 * text and drawn pixels with what is expected. Field builds the widget, gives it a style rule and
 * focus, and records its tokensEdited signals. The first test runs a table of edits, each on a new
 * Field, so no case inherits another's caret or selection. The other tests cover focus loss and
 * painting.
 */
#include "dialogs/TokenField.h"

#include "support/QtPrinters.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct Field {
    TokenField field;
    // Declared after field, so it connects to a built widget and is destroyed first. It already
    // listens when the constructor calls setTokens, so the case expecting 0 signals also shows
    // that setting tokens in code announces nothing.
    QSignalSpy edits { &field, &TokenField::tokensEdited };

    explicit Field(const QStringList& tokens)
    {
        field.setStyleProvider([](const QString& t) {
            return t.startsWith(u'-') ? TokenField::TokenStyle::PlainText : TokenField::TokenStyle::Rounded;
        });
        field.resize(420, field.sizeHint().height());
        field.setTokens(tokens);
        field.show();
        QApplication::setActiveWindow(&field);
        // The window has to be active before setFocus can give the field real focus. ASSERT
        // returns from its function, which a constructor does not allow, hence EXPECT.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&field));
        field.setFocus();
    }
};

} // namespace

TEST(TokenField, EditsByKeyAndDragAnnounceOnceEach)
{
    struct Case {
        const char* name;
        std::function<void(TokenField&)> act;
        QStringList expected;
        int announcements;
    };
    const QStringList start = { "filename", "-web", "lens" };
    const Case cases[] = {
        { "comma commits typed text", [](TokenField& f) { QTest::keyClicks(&f, "ab,"); },
            { "filename", "-web", "lens", "ab" }, 1 },
        { "return commits typed text",
            [](TokenField& f) {
                f.setCaretPosition(1);
                QTest::keyClicks(&f, "x");
                QTest::keyClick(&f, Qt::Key_Return);
            },
            { "filename", "x", "-web", "lens" }, 1 },
        { "typed text drops a letter before it is a token",
            [](TokenField& f) {
                QTest::keyClicks(&f, "ab");
                QTest::keyClick(&f, Qt::Key_Backspace);
                QTest::keyClick(&f, Qt::Key_Return);
            },
            { "filename", "-web", "lens", "a" }, 1 },
        { "backspace removes the token before the caret",
            [](TokenField& f) { QTest::keyClick(&f, Qt::Key_Backspace); }, { "filename", "-web" }, 1 },
        { "delete removes the token after the caret",
            [](TokenField& f) {
                f.setCaretPosition(0);
                QTest::keyClick(&f, Qt::Key_Delete);
            },
            { "-web", "lens" }, 1 },
        { "shift and arrows select, backspace removes the selection",
            [](TokenField& f) {
                // The caret starts after the last token, so two steps select lens and then -web;
                // the single Backspace removes both with one signal.
                QTest::keyClick(&f, Qt::Key_Left, Qt::ShiftModifier);
                QTest::keyClick(&f, Qt::Key_Left, Qt::ShiftModifier);
                QTest::keyClick(&f, Qt::Key_Backspace);
            },
            { "filename" }, 1 },
        { "typing over a selection replaces it",
            [](TokenField& f) {
                f.setSelection(0, 1);
                // Two signals are expected: one for the removal of filename, one for n becoming a
                // token at the comma.
                QTest::keyClicks(&f, "n,");
            },
            { "n", "-web", "lens" }, 2 },
        { "a chip dragged after the last token moves there",
            [](TokenField& f) {
                const QPoint from = f.tokenRect(0).center();
                const QPoint to = f.tokenRect(2).topRight() + QPoint(8, f.tokenRect(2).height() / 2);
                QTest::mousePress(&f, Qt::LeftButton, {}, from);
                // A first move of 20 pixels lets the press turn into a drag before the pointer
                // jumps to the drop point, 8 pixels right of the last token.
                QTest::mouseMove(&f, from + QPoint(20, 0));
                QTest::mouseMove(&f, to);
                QTest::mouseRelease(&f, Qt::LeftButton, {}, to);
            },
            { "-web", "lens", "filename" }, 1 },
        { "an empty return is left to the window", [](TokenField& f) { QTest::keyClick(&f, Qt::Key_Return); },
            { "filename", "-web", "lens" }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Field f(start);
        c.act(f.field);
        EXPECT_EQ(f.field.tokens(), c.expected);
        // ASSERT ends the test on a wrong count, because last() below needs a non-empty list.
        ASSERT_EQ(f.edits.count(), c.announcements);
        if (c.announcements)
            EXPECT_EQ(f.edits.last().first().toStringList(), c.expected);
    }
}

TEST(TokenField, LeavingTheFieldCommitsTypedText)
{
    Field f({ "filename" });
    QTest::keyClicks(&f.field, "-web");
    EXPECT_EQ(f.field.pendingText(), "-web");
    EXPECT_EQ(f.edits.count(), 0);
    f.field.clearFocus();
    EXPECT_EQ(f.field.tokens(), (QStringList { "filename", "-web" }));
    EXPECT_EQ(f.edits.count(), 1);
}

TEST(TokenField, ChipsAreDrawnOnlyForRoundedTokens)
{
    Field f({ "filename", "-enhanced" });
    f.field.clearFocus();
    const QImage image = f.field.grab().toImage();
    // The chip's fill shows near the left end of its rect, where no letter is drawn.
    const auto fillAt = [&](int index) {
        const QRect r = f.field.tokenRect(index);
        return image.pixelColor(r.left() + 3, r.center().y());
    };
    // Background reference, taken right of the last token where the field is empty.
    const QColor base = image.pixelColor(f.field.tokenRect(1).right() + 20, f.field.height() / 2);
    EXPECT_NE(fillAt(0), base);
    EXPECT_GT(fillAt(0).blue(), fillAt(0).red());
    EXPECT_EQ(fillAt(1), base);
}
