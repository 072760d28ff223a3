/*
 * Opens real modal message boxes and answers them from zero-delay timers. Each timer is queued
 * before runModal blocks, fires inside the box's own event loop, finds the box as the active modal
 * widget and clicks a button, which lets runModal return its response. The last test needs no
 * window: it installs a presenter of its own, and checks that AlertPresenter::run hands the alert
 * to it and the answer back.
 */
#include "platform/appkit/MessageBoxAlertPresenter.h"

#include "platform/appkit/AlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the message box that is about to open: ticks its checkbox and
// presses the button with the given title.
void answerNextMessageBox(const QString& buttonTitle, bool tick, QString* seenText, QString* seenInfo)
{
    // The lambda copies the title and the two pointers, so the strings they point to must live
    // until runModal has returned.
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenText = box->text();
        *seenInfo = box->informativeText();
        // checkBox() is null when the alert has no suppression text, so asking for a tick is then
        // harmless.
        if (tick && box->checkBox())
            box->checkBox()->setChecked(true);
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == buttonTitle)
                b->click();
        }
    });
}

TEST(MessageBoxAlertPresenter, ReportsThePressedButtonAndTheCheckbox)
{
    Alert alert;
    alert.messageText = "Quit?";
    alert.informativeText = "Results are not saved.";
    alert.buttons = { "Quit", "Cancel" };
    alert.suppressionText = "Do not show this message again";

    QString text, info;
    answerNextMessageBox("Cancel", true, &text, &info);
    const AlertResponse response = MessageBoxAlertPresenter().runModal(alert);
    EXPECT_EQ(text, "Quit?");
    EXPECT_EQ(info, "Results are not saved.");
    // The response holds the position in alert.buttons: "Cancel" is second, so 1.
    EXPECT_EQ(response.button, 1);
    EXPECT_TRUE(response.suppressed);

    // Without any buttons the box offers a single "OK", reported as 0. The tick is requested
    // again, but as there is no checkbox, suppressed must stay false.
    alert.buttons.clear();
    alert.suppressionText.clear();
    answerNextMessageBox("OK", true, &text, &info);
    const AlertResponse ok = MessageBoxAlertPresenter().runModal(alert);
    EXPECT_EQ(ok.button, 0);
    EXPECT_FALSE(ok.suppressed);
}

// Escape presses only the button meant for it; without one the alert stays
// open (and is then closed with its first button). Every button has the
// action role, so none is taken for a rejection.
TEST(MessageBoxAlertPresenter, EscapePressesOnlyItsOwnButton)
{
    struct Case {
        QStringList buttons;
        // Index of the button Escape presses, or -1 for none named. With -1 a button titled
        // "Cancel" still takes the key wherever it stands, as the first and fourth cases expect.
        int escapeButton;
        int expected; // -1: Escape leaves the alert open
    };
    const Case cases[] = {
        { { "Quit", "Cancel" }, -1, 1 },
        { { "Give feedback", "No, thanks" }, 1, 1 },
        { { "Give feedback", "No, thanks" }, -1, -1 },
        { { "Continue", "Stop", "Cancel" }, -1, 2 },
        { {}, -1, 0 },
    };
    for (const Case& c : cases) {
        Alert alert;
        alert.messageText = "m";
        alert.buttons = c.buttons;
        alert.escapeButton = c.escapeButton;
        bool stayedOpen = false;
        bool allActions = true;
        // Capturing by reference works because runModal, called in the same round, returns only
        // after this has run.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (QAbstractButton* b : box->buttons())
                allActions = allActions && box->buttonRole(b) == QMessageBox::ActionRole;
            QTest::keyClick(box, Qt::Key_Escape);
            // A pressed button closes the box at once.
            if (box->isVisible()) {
                stayedOpen = true;
                // Without this click the box would stay open and runModal would not return.
                box->buttons().first()->click();
            }
        });
        const AlertResponse response = MessageBoxAlertPresenter().runModal(alert);
        SCOPED_TRACE(c.buttons.join(u',').toStdString());
        EXPECT_TRUE(allActions);
        // The response is not compared here, since it comes from the click that closed the box and
        // not from Escape.
        if (c.expected < 0) {
            EXPECT_TRUE(stayedOpen);
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(response.button, c.expected);
        }
    }
}

struct AnsweringPresenter : AlertPresenter {
    QList<Alert> seen;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
        // Button 2 does not exist in the alert used below, so this answer can only have come from
        // here.
        return { 2, true };
    }
};

TEST(AlertPresenter, InstalledPresenterAnswersUntilRemoved)
{
    AnsweringPresenter answering;
    AlertPresenter* previous = AlertPresenter::install(&answering);
    Alert alert;
    alert.messageText = "m";
    const AlertResponse response = AlertPresenter::run(alert);
    EXPECT_EQ(response.button, 2);
    ASSERT_EQ(answering.seen.size(), 1);
    EXPECT_EQ(answering.seen[0].messageText, "m");
    // Puts the former presenter back before answering goes out of scope, and checks that install
    // returns the one it replaces.
    EXPECT_EQ(AlertPresenter::install(previous), &answering);
}

} // namespace
