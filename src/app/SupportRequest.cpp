/*
 * Builds the support addresses as encoded bytes and parses them at the end with QUrl::fromEncoded.
 * Each variable query value passes through component() first, so the separators written here are
 * the only ones the parser sees. The e-mail address takes mailBody() as its body value, line
 * breaks and all.
 */
#include "app/SupportRequest.h"

namespace {

QByteArray component(const QString& value)
{
    // Only the unreserved characters stay as they are.
    return QUrl::toPercentEncoding(value);
}

} // namespace

QString SupportRequest::productName()
{
    return QStringLiteral("Glimmora (for Linux)");
}

QUrl SupportRequest::pageUrl(const QString& webPage, bool support, const QString& version,
    const QString& buildId, const std::optional<QString>& osText)
{
    QString parent = webPage;
    // Trailing slashes go first, or the cut below would remove only an empty last part:
    // "host/a/b/" becomes "host/a/b" and then "host/a". A page without any slash, "host", is kept
    // whole.
    while (parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    const qsizetype slash = parent.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        parent.truncate(slash);
    // The scheme is added here, so webPage is expected without one.
    QByteArray address = "https://" + parent.toUtf8() + '/' + (support ? "support" : "feedback");
    address += "?product=" + component(productName()) + "&mas=NO&version=" + component(version)
        + "&buildID=" + component(buildId) + "&osversion=" + component(osText.value_or(QString()));
    // The text is already escaped, so it must go through fromEncoded; strict mode gives an invalid
    // QUrl for a malformed address instead of repairing it.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QString SupportRequest::mailBody(const QString& product, const QString& version, const QString& buildId,
    const std::optional<QString>& osText)
{
    QString body = QStringLiteral("\n  *** Issue description ***\n\n");
    body += QStringLiteral(
        "[ Please replace this with the issue description. Describe what you were doing when the problem "
        "appeared, as detailed as possible. If relevant, please attach whatever can help us to reproduce the "
        "problem. A couple of images you were working with can often help. In many cases we need your exact "
        "processing configuration, which you can export as a preset: configure an image, and create a preset "
        "from it (opt to include all the options). Then export this preset to a file and attach it here. "
        "]\n");
    body += QStringLiteral("\n\n  *** Software configuration ***\n\n");
    body += QStringLiteral("Product:  %1\n").arg(product);
    // Every line fills in its own placeholders before it is appended, so a "%1" inside a product
    // or version text is not taken for a placeholder by a later arg().
    body += QStringLiteral("Version:  %1  %2\n").arg(version, QString());
    body += QStringLiteral("Build ID:  %1\n").arg(buildId);
    body += QStringLiteral("Operating system:  ")
        + osText.value_or(QStringLiteral("[ PLEASE SPECIFY YOUR LINUX DISTRIBUTION AND VERSION ]"));
    return body;
}

QUrl SupportRequest::mailUrl(const QString& address, const QString& product, const QString& version,
    const QString& buildId, const std::optional<QString>& osText)
{
    const QByteArray url = "mailto:" + address.toUtf8()
        + "?subject=" + component(product + QStringLiteral(" Support Request"))
        + "&body=" + component(mailBody(product, version, buildId, osText));
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}
