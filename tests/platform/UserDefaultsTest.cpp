/*
 * Checks a settings store with two layers: values set by the user, kept in a file, and registered
 * defaults, which answer only where no user value exists. Persistence is tested by writing with
 * one object, calling sync and reading the same path with a second object, which knows just what
 * reached the file. Each test has its own temporary directory, so no stored value carries over to
 * another.
 */
#include "platform/defaults/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    QString iniPath() const { return m_dir.filePath(QStringLiteral("Glimmora.conf")); }
};

TEST_F(UserDefaultsTest, RegisteredValueAnswersUntilTheUserSetsOneAndAfterItIsRemoved)
{
    UserDefaults defaults(iniPath());
    defaults.registerDefaults({ { QStringLiteral("lastUsedLayout"), 1 } });
    EXPECT_EQ(defaults.integerValue(QStringLiteral("lastUsedLayout")), 1);
    EXPECT_FALSE(defaults.hasUserValue(QStringLiteral("lastUsedLayout")));

    defaults.setValue(QStringLiteral("lastUsedLayout"), 2);
    EXPECT_EQ(defaults.integerValue(QStringLiteral("lastUsedLayout")), 2);

    // Removing the user's 2 uncovers the registered 1 again; the key does not become empty.
    defaults.removeValue(QStringLiteral("lastUsedLayout"));
    EXPECT_EQ(defaults.integerValue(QStringLiteral("lastUsedLayout")), 1);
    EXPECT_FALSE(defaults.value(QStringLiteral("unknownKey")).isValid());
}

TEST_F(UserDefaultsTest, UserValuesPersistAndRegisteredOnesAreNeverWritten)
{
    {
        UserDefaults defaults(iniPath());
        defaults.registerDefaults({ { QStringLiteral("showQuickStartGuide"), true } });
        defaults.setValue(QStringLiteral("runNumber"), 7);
        defaults.setValue(QStringLiteral("enableExifDataEditing"), true);
        // Writes the values out before the file is read directly below.
        defaults.sync();
    }
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Defaults must stay out of the file; once written, they would count as user values and hide a
    // default changed later.
    EXPECT_FALSE(file.readAll().contains("showQuickStartGuide"));

    UserDefaults reread(iniPath());
    EXPECT_EQ(reread.integerValue(QStringLiteral("runNumber")), 7);
    EXPECT_TRUE(reread.boolValue(QStringLiteral("enableExifDataEditing")));
    // The new object has no registered defaults and the file lacks the key, so the answer is false
    // although the first object had registered true.
    EXPECT_FALSE(reread.boolValue(QStringLiteral("showQuickStartGuide")));
}

TEST_F(UserDefaultsTest, TypedReadsConvertTexts)
{
    UserDefaults defaults(iniPath());
    // One stored value and what each typed read makes of it. Integers are cut, not rounded: "0.8"
    // gives 0 and 2.75 gives 2. The boolean agrees with that integer, so "0.8" is false, while
    // "YES" counts as 1.
    const struct {
        QVariant stored;
        qint64 integer;
        bool boolean;
        double real;
        QString text;
    } cases[] = {
        { QStringLiteral("15"), 15, true, 15.0, QStringLiteral("15") },
        { QStringLiteral("0.8"), 0, false, 0.8, QStringLiteral("0.8") },
        { QStringLiteral("YES"), 1, true, 1.0, QStringLiteral("YES") },
        { QStringLiteral("abc"), 0, false, 0.0, QStringLiteral("abc") },
        { true, 1, true, 1.0, QStringLiteral("1") },
        { 2.75, 2, true, 2.75, QStringLiteral("2.75") },
    };
    for (const auto& c : cases) {
        // Registering the same key again replaces the value of the previous round.
        defaults.registerDefaults({ { QStringLiteral("k"), c.stored } });
        EXPECT_EQ(defaults.integerValue(QStringLiteral("k")), c.integer) << c.stored.toString().toStdString();
        EXPECT_EQ(defaults.boolValue(QStringLiteral("k")), c.boolean) << c.stored.toString().toStdString();
        EXPECT_DOUBLE_EQ(defaults.doubleValue(QStringLiteral("k")), c.real)
            << c.stored.toString().toStdString();
        EXPECT_EQ(defaults.stringValue(QStringLiteral("k")), c.text);
    }
    // Values written by the user come back from the file as texts.
    defaults.setValue(QStringLiteral("b"), false);
    defaults.sync();
    UserDefaults reread(iniPath());
    EXPECT_FALSE(reread.boolValue(QStringLiteral("b")));
    EXPECT_EQ(reread.integerValue(QStringLiteral("b")), 0);
}

TEST_F(UserDefaultsTest, EveryWriteAndRemovalSignalsItsKey)
{
    UserDefaults defaults(iniPath());
    QSignalSpy spy(&defaults, &UserDefaults::valueChanged);
    defaults.setValue(QStringLiteral("a"), 1);
    // Setting an equal value signals again, so two writes and one removal make three signals.
    defaults.setValue(QStringLiteral("a"), 1);
    defaults.removeValue(QStringLiteral("a"));
    ASSERT_EQ(spy.count(), 3);
    for (const auto& args : spy)
        EXPECT_EQ(args.at(0).toString(), QStringLiteral("a"));
}

} // namespace
