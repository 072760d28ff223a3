#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The names an export preset's file-name tokens may use: the sequence tokens
// the export engine numbers, and the information tokens a photo answers
// (ImageObject::stringForInfoToken). Any other text in a file name is literal.
// The export preset editor offers them in these groups.
class FilenameTokens {
public:
    struct Group {
        QString title;
        QStringList tokens;
    };

    // "sequence #" to "sequence ####".
    static QStringList sequenceTokens();
    // Every information token, in the groups' order.
    static QStringList infoTokens();
    // The sequence tokens first, then the information tokens by subject.
    static const QList<Group>& groups();
    // Whether the text is a sequence or information token.
    static bool isKnownToken(const QString& text);
};
