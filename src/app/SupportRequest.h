#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The addresses of the support and feedback pages and of a support e-mail,
// built from the product's web page, version, build and operating system.
// Every value is escaped as a URL component, so "&", "=", "#", "+" or "?" in
// it stay inside that value.
class SupportRequest {
public:
    // "Glimmora (for Linux)".
    static QString productName();
    // "support" (support true) or "feedback" beside the web page: the web
    // page's parent directory with the page name and the query of product,
    // "NO", version, build ID and operating system (empty when unknown).
    static QUrl pageUrl(const QString& webPage, bool support, const QString& version, const QString& buildId,
        const std::optional<QString>& osText);
    // A new message to the address with the subject "<product> Support
    // Request" and mailBody().
    static QUrl mailUrl(const QString& address, const QString& product, const QString& version,
        const QString& buildId, const std::optional<QString>& osText);
    // The message text: the issue placeholder and the software configuration;
    // a request to name the system when it is unknown.
    static QString mailBody(const QString& product, const QString& version, const QString& buildId,
        const std::optional<QString>& osText);
};
