#include "platform/appkit/MessageBoxAlertPresenter.h"

#include "platform/appkit/AlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the message box that is about to open: ticks its checkbox and
// presses the button with the given title.
void answerNextMessageBox(const QString& buttonTitle, bool tick, QString* seenText, QString* seenInfo)
{
    QTimer::singleShot(0, [=] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        *seenText = box->text();
        *seenInfo = box->informativeText();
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
    EXPECT_EQ(response.button, 1);
    EXPECT_TRUE(response.suppressed);

    alert.buttons.clear();
    alert.suppressionText.clear();
    answerNextMessageBox("OK", true, &text, &info);
    const AlertResponse ok = MessageBoxAlertPresenter().runModal(alert);
    EXPECT_EQ(ok.button, 0);
    EXPECT_FALSE(ok.suppressed);
}

struct AnsweringPresenter : AlertPresenter {
    QList<Alert> seen;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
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
    EXPECT_EQ(AlertPresenter::install(previous), &answering);
}

} // namespace
