/*
 * Builds a message box from an alert, runs it and translates the clicked button back into an index
 * of the alert's button list.
 */
#include "platform/appkit/MessageBoxAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

AlertResponse MessageBoxAlertPresenter::runModal(const Alert& alert)
{
    QMessageBox box(QApplication::activeWindow());
    switch (alert.style) {
    case Alert::Style::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Alert::Style::Informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Alert::Style::Critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);

    // An alert without buttons gets a single OK, so buttons.first() below is always valid.
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    QList<QPushButton*> buttons;
    // Every button is an action of its own: none stands for "rejected", so
    // Escape presses only the button named for it.
    for (const QString& title : titles)
        buttons.append(box.addButton(title, QMessageBox::ActionRole));
    box.setDefaultButton(buttons.first());
    int escape = alert.escapeButton;
    // An index outside the list falls back to the only button, or to one titled "Cancel". For
    // "Delete" and "Cancel" that gives 1; with neither case indexOf gives -1 and no escape button
    // is set.
    if (escape < 0 || escape >= buttons.size())
        escape = titles.size() == 1 ? 0 : titles.indexOf(QStringLiteral("Cancel"));
    if (escape >= 0)
        box.setEscapeButton(buttons.at(escape));

    QCheckBox* suppression = nullptr;
    if (!alert.suppressionText.isEmpty()) {
        suppression = new QCheckBox(alert.suppressionText, &box);
        suppression->setChecked(alert.suppressionChecked);
        box.setCheckBox(suppression);
    }

    box.exec();

    AlertResponse response;
    // The index matches the order of alert.buttons because the buttons were added in that order.
    // If no listed button was clicked, the response is 0, the first button.
    const int index = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
    response.button = index < 0 ? 0 : index;
    response.suppressed = suppression && suppression->isChecked();
    return response;
}
