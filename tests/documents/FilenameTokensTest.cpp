/*
 * Checks the token names offered for file names against a photo object that has to recognise them,
 * and the fixed list of sequence tokens.
 */
#include "documents/FilenameTokens.h"

#include "documents/ImageObject.h"

#include <QSet>
#include <gtest/gtest.h>

// The editor's menu offers exactly the names a photo answers, each once.
TEST(FilenameTokens, InformationTokensAreThePhotosTokens)
{
    // No file exists at this path: the names must be recognised without any load.
    const ImageObjectPtr image = ImageObject::create(QStringLiteral("/nonexistent/photo.jpg"));
    const QStringList info = FilenameTokens::infoTokens();
    EXPECT_EQ(info.size(), 59);
    EXPECT_EQ(QSet<QString>(info.begin(), info.end()).size(), info.size());
    for (const QString& token : info) {
        // Reset for each token, so an earlier success can't hide an unknown name.
        bool exists = false;
        image->stringForInfoToken(token, &exists);
        EXPECT_TRUE(exists) << token.toStdString();
    }
    EXPECT_EQ(FilenameTokens::sequenceTokens(),
        (QStringList { "sequence #", "sequence ##", "sequence ###", "sequence ####" }));
    EXPECT_TRUE(FilenameTokens::isKnownToken(QStringLiteral("sequence ##")));
    EXPECT_FALSE(FilenameTokens::isKnownToken(QStringLiteral("Title")));
}
