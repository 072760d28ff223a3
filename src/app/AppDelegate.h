#pragma once

#include "app/AppController.h"

#include <QObject>
#include <QPointer>

// The application delegate: the root from which documents, the batch processor and
// the export engine reach the application controller. There is one per process, made
// with the main window; until then shared() is null.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the process, or null while there is none.
    static AppDelegate* shared();

    // The application controller (non-owning; owned with the main window).
    AppController* appController() const { return m_appController; }
    void setAppController(AppController* controller) { m_appController = controller; }

private:
    QPointer<AppController> m_appController;
};
