#pragma once

// The independent metadata reader the tests check written files with.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// Runs exiftool with the arguments; true when it ended well, with its output when asked.
inline bool runExiftool(const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("exiftool"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// Every tag of the file as exiftool sees it, numbers as numbers, "Group:Tag" keys; empty when it fails.
inline QJsonObject exiftoolTags(const QString& path)
{
    QByteArray json;
    if (!runExiftool({ QStringLiteral("-j"), QStringLiteral("-n"), QStringLiteral("-G"), path }, &json))
        return {};
    const QJsonArray files = QJsonDocument::fromJson(json).array();
    return files.isEmpty() ? QJsonObject() : files.first().toObject();
}
