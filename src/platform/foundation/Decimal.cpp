/*
 * Reads and writes decimal numbers with from_chars and to_chars, which ignore the locale, so the
 * decimal separator is a point everywhere. One scanner marks out the leading number and converts
 * it for the three readers, which differ in their input and in what they give when there is none:
 * NaN or 0.0. Integer conversions saturate instead of overflowing.
 */
#include "platform/foundation/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Parses the leading decimal number of [p, end); returns false when none.
bool parseLeading(const char* p, const char* end, double* out)
{
    while (p < end && isBlank(*p))
        ++p;
    // The sign is read by hand because from_chars accepts no leading plus; it is applied to the
    // finished value.
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* numberStart = p;
    int digits = 0;
    while (p < end && isDigit(*p)) {
        ++p;
        ++digits;
    }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isDigit(*p)) {
            ++p;
            ++digits;
        }
    }
    // Digits on either side of the point suffice, so "5." and ".5" are numbers while "-" and "."
    // are not.
    if (digits == 0)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        // The exponent counts just when a digit follows it: "1e+" and "1em" both read as 1, with p
        // left in front of the e.
        const char* e = p + 1;
        if (e < end && (*e == '+' || *e == '-'))
            ++e;
        if (e < end && isDigit(*e)) {
            while (e < end && isDigit(*e))
                ++e;
            p = e;
        }
    }
    double v = 0.0;
    const auto result = std::from_chars(numberStart, p, v, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: a negative exponent underflows to 0,
        // anything else overflows.
        bool negativeExponent = false;
        // from_chars does not store a value when out of range, so one is chosen here: "1e-400"
        // gives 0 and "1e400" infinity.
        for (const char* q = numberStart; q + 1 < p; ++q) {
            if ((*q == 'e' || *q == 'E') && q[1] == '-')
                negativeExponent = true;
        }
        v = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return false;
    }
    *out = negative ? -v : v;
    return true;
}

} // namespace

Decimal Decimal::notANumber()
{
    return Decimal(std::numeric_limits<double>::quiet_NaN());
}

Decimal Decimal::fromString(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    double v = 0.0;
    if (!parseLeading(bytes.constData(), bytes.constData() + bytes.size(), &v))
        return notANumber();
    return Decimal(v);
}

Decimal Decimal::fromUtf8(const char* text)
{
    if (!text)
        return notANumber();
    double v = 0.0;
    if (!parseLeading(text, text + std::strlen(text), &v))
        return notANumber();
    return Decimal(v);
}

double Decimal::leadingValue(const char* text)
{
    double v = 0.0;
    if (!text || !parseLeading(text, text + std::strlen(text), &v))
        return 0.0;
    return v;
}

bool Decimal::isNaN() const
{
    return std::isnan(m_value);
}

qint64 Decimal::toInt64() const
{
    if (std::isnan(m_value))
        return 0;
    const double t = std::trunc(m_value);
    // The constant is 2^63, the nearest double to the largest qint64. Testing with >= keeps 2^63
    // itself, which does not fit, out of the cast; infinities saturate here too.
    if (t >= 9.2233720368547748e18)
        return std::numeric_limits<qint64>::max();
    if (t <= -9.2233720368547748e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(t);
}

int32_t Decimal::toInt32() const
{
    // Going through toInt64 settles NaN and huge values first; 3e9 then becomes 2147483647.
    const qint64 v = toInt64();
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

QString Decimal::toString() const
{
    if (std::isnan(m_value))
        return QStringLiteral("NaN");
    if (std::isinf(m_value))
        return m_value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Catches negative zero as well, which would otherwise print as "-0".
    if (m_value == 0.0)
        return QStringLiteral("0");
    // Fixed notation needs up to 309 digits for the largest doubles and over 320 characters for
    // the smallest, so the buffer has room to spare.
    char buffer[400];
    // Fixed notation, shortest digits that read back as the same double; an
    // integral value has no fraction to print.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QString::number(m_value, 'g', 17);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool Decimal::operator==(const Decimal& other) const
{
    // Two NaN values are equal here, unlike plain doubles, so a setting that is not a number does
    // not differ from itself.
    if (isNaN() || other.isNaN())
        return isNaN() && other.isNaN();
    return m_value == other.m_value;
}

int32_t integerPart(const Number& n)
{
    return n ? n->toInt32() : 0;
}
