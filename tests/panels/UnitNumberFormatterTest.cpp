// The unit formatters of numeric metadata fields: shown with the unit, typed with
// or without it, in the C locale whatever the user's locale.
#include "panels/UnitNumberFormatter.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// One row of a table: the typed text, whether the formatter must take it, and the number it must
// give. The number is not looked at when ok is false, so refused rows simply carry 0.
struct ReadCase {
    const char* text;
    bool ok;
    double value; // NaN: absent
};

// Feeds each row to valueForString. A refusal must come with an error text; an accepted row must
// give the number, or an invalid QVariant where the row says NaN.
void expectReads(const UnitNumberFormatter& formatter, const std::vector<ReadCase>& cases)
{
    for (const ReadCase& c : cases) {
        QVariant value;
        QString error;
        const bool ok = formatter.valueForString(QString::fromUtf8(c.text), &value, &error);
        EXPECT_EQ(ok, c.ok) << '"' << c.text << '"';
        if (!ok) {
            EXPECT_FALSE(error.isEmpty()) << c.text;
            continue;
        }
        // NaN is unequal even to itself, so absence has to be tested here and cannot go through
        // the comparison of doubles.
        if (std::isnan(c.value))
            EXPECT_FALSE(value.isValid()) << c.text;
        else
            EXPECT_DOUBLE_EQ(value.toDouble(), c.value) << c.text;
    }
}

} // namespace

TEST(UnitNumberFormatterTest, SecondsAreReadWithOrWithoutTheirUnit)
{
    const double absent = std::nan("");
    SecondsNumberFormatter seconds;
    expectReads(seconds,
        {
            { "0.004", true, 0.004 },
            { "0.004s", true, 0.004 },
            { "0.004 S", true, 0.004 },
            { "0.004 sec", true, 0.004 },
            { "0.004SEC  ", true, 0.004 },
            { "1/250", false, 0 },
            { "secs", false, 0 }, // the "s" is cut, "sec" is no number
            { "sec", false, 0 }, // all of it would be cut: read as it is
            { "s", false, 0 },
            { "0.004\t", false, 0 }, // only blanks are cut
            { "0.004 ms", false, 0 },
            { "0,004", false, 0 }, // C locale whatever the user's
            { "", true, absent },
        });
}

TEST(UnitNumberFormatterTest, MillimetresTakeOnlyTheirFullUnit)
{
    const double absent = std::nan("");
    MmNumberFormatter mm;
    expectReads(mm,
        {
            { "35 mm", true, 35 },
            { "35mm", true, 35 },
            { "35 MM", true, 35 },
            { "35 mM ", true, 35 },
            { "35", true, 35 },
            { "35 m", false, 0 },
            { "mm", false, 0 },
            { "", true, absent },
        });
}

TEST(UnitNumberFormatterTest, ValuesShowWithTheUnitAndMarkersAsTheyAre)
{
    const QLocale previous;
    // German writes a decimal comma and groups thousands with a point, so a formatter that
    // followed the default locale would show "0,004" and "1.234,5" below. The default is
    // process-wide, hence the restore at the end.
    QLocale::setDefault(QLocale(QLocale::German));
    SecondsNumberFormatter seconds;
    MmNumberFormatter mm;
    EXPECT_EQ(seconds.stringForValue(0.004), "0.004 sec");
    // The endless fraction is cut to five digits, while 0.004 and 30 get no padding zeros.
    EXPECT_EQ(seconds.stringForValue(1.0 / 3.0), "0.33333 sec");
    EXPECT_EQ(seconds.stringForValue(30.0), "30 sec");
    EXPECT_EQ(mm.stringForValue(qint64(50)), "50 mm");
    EXPECT_EQ(mm.stringForValue(1234.5), "1234.5 mm");
    EXPECT_EQ(seconds.stringForValue(QVariant()), "") << "an absent value is the empty nil symbol";
    EXPECT_EQ(seconds.stringForValue(QStringLiteral("Multiple values")), "Multiple values");
    EXPECT_EQ(mm.stringForValue(QStringLiteral("No selection")), "No selection");
    // What it shows it reads back.
    QVariant value;
    ASSERT_TRUE(seconds.valueForString(seconds.stringForValue(0.004), &value));
    EXPECT_DOUBLE_EQ(value.toDouble(), 0.004);
    QLocale::setDefault(previous);
}

TEST(UnitNumberFormatterTest, AsValidatorItAcceptsOnlyWhatItReads)
{
    MmNumberFormatter mm;
    int pos = 0;
    // Unreadable text is Intermediate and not Invalid: an input field blocks keys that lead to
    // Invalid, and "35 m" has to be passed on the way to "35 mm". Empty text is Acceptable because
    // it reads as an absent value.
    for (const auto& [text, state] : std::vector<std::pair<QString, QValidator::State>> {
             { "35 mm", QValidator::Acceptable },
             { "35 m", QValidator::Intermediate },
             { "", QValidator::Acceptable },
             { "abc", QValidator::Intermediate },
         }) {
        // validate takes its text by non-const reference, so it needs a copy of the const element.
        QString input = text;
        EXPECT_EQ(mm.validate(input, pos), state) << text.toStdString();
    }
}
