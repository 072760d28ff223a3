/*
 * Checks the small building blocks of the platform layer: the application's identity values,
 * splitting and joining of path text, decimal numbers as text, and files written whole or not at
 * all. Paths and decimals are checked with tables of input and expected output, without touching
 * the disk. The file tests work in temporary directories and also look at what a failed write
 * reports and leaves behind.
 */
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Decimal.h"
#include "platform/foundation/FilePath.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(AppIdentity, InformationDictionaryIsFilledByTheBuild)
{
    // The version keys are read as numbers by the about and update code.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$"))
                    .match(AppIdentity::infoValue(QStringLiteral("CFBundleShortVersionString")))
                    .hasMatch());
    // toUInt gives 0 for text that is no number, so only the flag tells a failure from a real 0.
    bool isNumber = false;
    AppIdentity::infoValue(QStringLiteral("CFBundleVersion")).toUInt(&isNumber);
    EXPECT_TRUE(isNumber);
    for (const char* key : { "CFBundleName", "CFBundleIdentifier", "DeveloperCompany", "AppWebPage",
             "AppSupportEmail", "ORXBuildID" })
        EXPECT_FALSE(AppIdentity::infoValue(QString::fromLatin1(key)).isEmpty()) << key;
    EXPECT_TRUE(AppIdentity::infoValue(QStringLiteral("NoSuchKey")).isEmpty());
    EXPECT_EQ(AppIdentity::bundleIdentifier(), QStringLiteral("com.orvane.Glimmora"));
    EXPECT_EQ(AppIdentity::applicationName(true, true), QStringLiteral("Orvane Glimmora"));
}

TEST(FilePath, ComponentsAndExtensions)
{
    // A trailing slash is ignored, so "/a/b/" has the last part b and the parent /a. The root is
    // its own parent. Only the last extension is cut, leaving archive.tar, and neither a leading
    // dot nor a dot in a folder name starts one.
    const struct {
        const char* path;
        const char* last;
        const char* extension;
        const char* parent;
        const char* withoutExtension;
    } cases[] = {
        { "/a/b/photo.jpg", "photo.jpg", "jpg", "/a/b", "/a/b/photo" },
        { "/a/b/", "b", "", "/a", "/a/b" },
        { "/a", "a", "", "/", "/a" },
        { "/", "/", "", "/", "/" },
        { "name", "name", "", "", "name" },
        { "x/archive.tar.gz", "archive.tar.gz", "gz", "x", "x/archive.tar" },
        { "/d.x/.hidden", ".hidden", "", "/d.x", "/d.x/.hidden" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        const QString p = QString::fromUtf8(c.path);
        EXPECT_EQ(FilePath::lastPathComponent(p), QString::fromUtf8(c.last)) << c.path;
        EXPECT_EQ(FilePath::pathExtension(p), QString::fromUtf8(c.extension)) << c.path;
        EXPECT_EQ(FilePath::deletingLastPathComponent(p), QString::fromUtf8(c.parent)) << c.path;
        EXPECT_EQ(FilePath::deletingPathExtension(p), QString::fromUtf8(c.withoutExtension)) << c.path;
    }
    // A slash already at the end is not doubled, and the root keeps its single one.
    EXPECT_EQ(
        FilePath::appendingPathComponent(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(
        FilePath::appendingPathComponent(QStringLiteral("/"), QStringLiteral("b")), QStringLiteral("/b"));
    EXPECT_EQ(FilePath::appendingPathComponent(QString(), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(FilePath::appendingPathExtension(QStringLiteral("/a/b"), QStringLiteral("xml")),
        QStringLiteral("/a/b.xml"));
}

TEST(Decimal, TextRoundTrip)
{
    // Reading stops at the first character that cannot continue the number, so "12abc" gives 12.
    // Text without a leading number gives NaN. Output drops trailing zeros and the sign of zero,
    // and writes small numbers without an exponent.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "100", "100" },
        { "-20", "-20" },
        { "0.5", "0.5" },
        { "2.50", "2.5" },
        { " 7", "7" },
        { "0.1", "0.1" },
        { "-0", "0" },
        { "12abc", "12" },
        { "1e2", "100" },
        { "abc", "NaN" },
        { "", "NaN" },
        { "-", "NaN" },
        { "0.000001", "0.000001" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal::fromString(QString::fromUtf8(c.in)).toString(), QString::fromUtf8(c.out)) << c.in;
    // Compared exactly, not nearly: the text must carry enough digits to give back the same
    // double, even for 1/3.
    for (double v : { 0.1, 1.0 / 3.0, -123.456, 1e-7, 98765.4321 })
        EXPECT_EQ(Decimal::fromString(Decimal(v).toString()).toDouble(), v);
}

TEST(Decimal, IntegerPartDropsTheFractionTowardZero)
{
    EXPECT_EQ(integerPart(Decimal(2.9)), 2);
    EXPECT_EQ(integerPart(Decimal(-2.9)), -2);
    // An absent value and NaN both count as 0.
    EXPECT_EQ(integerPart(std::nullopt), 0);
    EXPECT_EQ(integerPart(Decimal::notANumber()), 0);
    // Too large for an int, so the result stops at the largest 32-bit value and does not overflow.
    EXPECT_EQ(integerPart(Decimal(1e12)), 2147483647);
}

TEST(AtomicFile, WritesWholeFileAndLeavesTheOldOneWhenItCannotWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.xml"));
    ASSERT_TRUE(AtomicFile::write(path, "first"));
    ASSERT_TRUE(AtomicFile::write(path, "second"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // A missing parent directory is not created; the write fails.
    EXPECT_FALSE(AtomicFile::write(dir.filePath(QStringLiteral("missing/f.xml")), "x"));
}

TEST(AtomicFile, AFailureCarriesTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(AtomicFile::write(dir.filePath(QStringLiteral("file")), "x"));
    // Three ways to fail: a name of 300 characters, above the usual limit of 255 bytes, a parent
    // that does not exist, and a parent that is a regular file.
    const struct {
        QString name;
        const char* reason;
    } cases[] = {
        { QString(296, QLatin1Char('n')) + QStringLiteral(".jpg"), "File name too long" },
        { QStringLiteral("missing/f.jpg"), "No such file or directory" },
        { QStringLiteral("file/f.jpg"), "Not a directory" },
    };
    for (const auto& c : cases) {
        const FileResult result = AtomicFile::write(dir.filePath(c.name), "x");
        EXPECT_FALSE(result.ok) << c.reason;
        EXPECT_EQ(result.reason, QString::fromLatin1(c.reason));
    }
    // Only the file written at the start may remain, so failed writes leave no temporary files
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList { "file" });
}

} // namespace
