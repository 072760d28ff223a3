#pragma once

#include "app/MainWindowController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

// The application controller. So far it offers the class services: the product
// and company names, the application support and temporary directories (all
// forwarded to the application identity, which the layers below use directly),
// and the registration of the user defaults.
class AppController : public QObject {
    Q_OBJECT

public:
    // "Orvane" (the company of the application's own metadata when asked for).
    static QString companyName(bool fromBundle);
    // "Glimmora", with the company name and a blank in front when withCompany
    // is set. Files name the application with (true, false).
    static QString applicationName(bool fromBundle, bool withCompany);
    // "com.orvane.Glimmora".
    static QString applicationBundleIdentifier();

    // The user's application data directory with the company and application
    // names appended (~/.local/share/Orvane/Glimmora), created when missing.
    // Absent, after an "ERROR: " line, when it cannot be made or something
    // other than a real directory stands there.
    static std::optional<QString> applicationSupportDirectory();

    // This process's own temporary directory (mode 0700), made on the first
    // call; every call gives the same path.
    static QString temporaryDirectory();
    // Removes the temporary directory with its contents, if this process made
    // it; called when the application terminates.
    static void removeTemporaryDirectory();

    // Replaces a non-directory item at path (a symbolic link itself is
    // removed, never its target), creates the directory without parents when
    // missing, and tells whether a real directory stands there afterwards.
    static bool ensureDirectoryExistsAtPath(const QString& path);

    // Registers the default values of every user-defaults key, once per process.
    static void registerDefaults();

    // The main window's controller (non-owning; null while there is no main window).
    // Read on the GUI thread.
    MainWindowController* mainWindowController() const { return m_mainWindowController; }
    void setMainWindowController(MainWindowController* controller) { m_mainWindowController = controller; }

private:
    QPointer<MainWindowController> m_mainWindowController;
};
