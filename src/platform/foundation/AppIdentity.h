#pragma once

#include "platform/foundation/FileResult.h"

#include <QString>
#include <QVariantMap>
#include <optional>

// Who the application is and where it keeps its files: the names of product and
// company, the bundle identifier, the built-in information dictionary, the
// per-user data directory and the per-process temporary directory. Every layer
// may ask; the application controller's class services forward here.
class AppIdentity {
public:
    // The information dictionary compiled into the program: CFBundleName,
    // CFBundleShortVersionString, CFBundleVersion, CFBundleIdentifier,
    // DeveloperCompany, AppWebPage, AppSupportEmail and ORXBuildID.
    static const QVariantMap& infoDictionary();
    // One value of the information dictionary as text; empty when absent.
    static QString infoValue(const QString& key);

    // "Orvane"; from the information dictionary's DeveloperCompany when
    // fromBundle is set and that value is not empty.
    static QString companyName(bool fromBundle);
    // "Glimmora" (CFBundleName when fromBundle is set and that is not empty),
    // with the company name and a blank in front when withCompany is set.
    static QString applicationName(bool fromBundle, bool withCompany);
    // CFBundleIdentifier, else "com.orvane.Glimmora"; worked out once.
    static QString bundleIdentifier();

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
    // missing, and tells whether a real directory stands there afterwards;
    // when not, with the system's reason (ENOENT: a parent is missing).
    static FileResult ensureDirectoryExistsAtPath(const QString& path);
};
