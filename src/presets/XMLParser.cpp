/*
 * Turns XML text in a writable buffer into a tree of elements. nextToken() cuts the buffer into
 * tokens, using the type of the token before to decide how far a name, a text or a value reaches,
 * and parseElement() builds the tree from them, calling itself for sub-elements. The tree keeps
 * spans of the buffer; the getters decode them at first use by writing into that buffer, so it has
 * to outlive the tree. The steps share m_errorOccurred, which is never cleared: one error, even
 * one found by a getter after the parse, marks the parser as failed for good.
 */
#include "presets/XMLParser.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

// Indexed by TokenType, so the order has to follow the enum; used for messages and dumps.
const char* const XMLParser::tokenTypeNames[11] = {
    "WRONG",
    "start of a header tag",
    "end of a header tag",
    "start of a tag",
    "start of a closing tag",
    "end of a tag",
    "end of an empty element",
    "equal sign",
    "single quote",
    "double quote",
    "data",
};

// Also indexed by TokenType. nextToken() moves the cursor by the length of these strings, so a
// punctuation entry has to match the bytes it stands for exactly. The entry for data is empty,
// which tells expectToken() to leave it out of its message.
const char* const XMLParser::tokenLiterals[11] = {
    "wrong!!!",
    "<?",
    "?>",
    "<",
    "</",
    ">",
    "/>",
    "=",
    "'",
    "\"",
    "",
};

namespace {

// What the getters return in place of null, so that callers can compare or print the result
// unchecked.
const char* const kEmpty = "";

bool startsWith(const char* p, const char* end, const char* literal)
{
    // The length is compared first because the buffer handed to parse() need not end in a NUL; a
    // match never reads at or beyond end.
    const size_t n = std::strlen(literal);
    return static_cast<size_t>(end - p) >= n && std::memcmp(p, literal, n) == 0;
}

// A line end is LF, or CR directly followed by LF.
bool isLineEndAt(const char* p, const char* end)
{
    // Reads *p at once, so p has to be before end. A CR without an LF is ordinary data.
    return *p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n');
}

uint32_t countLineFeeds(const char* p, const char* end)
{
    // Counting LF alone is enough for both kinds of line end, since CR LF holds just one.
    uint32_t n = 0;
    for (; p < end; ++p)
        n += *p == '\n';
    return n;
}

// Appends the UTF-8 bytes of a code point at out; returns the byte count.
int encodeUtf8(uint32_t cp, char* out)
{
    // Writes one to four bytes and no NUL. The first byte tells the length and each later byte
    // carries six bits: U+20AC becomes E2 82 AC. The caller has already ruled out surrogates and
    // values beyond U+10FFFF.
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Reads a numeric reference "&#...;" at p; returns its length, or 0 when it
// names no character (no digits, NUL, a surrogate, beyond U+10FFFF).
size_t numericReference(const char* p, const char* end, uint32_t* codePoint)
{
    // The caller has matched "&#", so these two bytes exist. For "&#xE9;" the result is 6 and the
    // code point 0xE9.
    const char* q = p + 2;
    int base = 10;
    if (q < end && (*q == 'x' || *q == 'X')) {
        base = 16;
        ++q;
    }
    uint64_t value = 0;
    int digits = 0;
    for (; q < end; ++q, ++digits) {
        int d;
        if (*q >= '0' && *q <= '9')
            d = *q - '0';
        else if (base == 16 && *q >= 'a' && *q <= 'f')
            d = *q - 'a' + 10;
        else if (base == 16 && *q >= 'A' && *q <= 'F')
            d = *q - 'A' + 10;
        else
            break;
        value = value * base + d;
        // Tested after each digit, so a long run of digits gives up early and value cannot
        // overflow.
        if (value > 0x10FFFF)
            return 0;
    }
    // Running into end counts as a failure too: the semicolon has to lie within the same span.
    if (digits == 0 || q >= end || *q != ';')
        return 0;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = static_cast<uint32_t>(value);
    return static_cast<size_t>(q + 1 - p);
}

} // namespace

// ---- accessors ----

const char* XMLParser::Attribute::getName() const
{
    // The first call decodes the span in place although the method is const, which is why the
    // spans are mutable. The pointer leads into the parser's buffer and is valid as long as that
    // is.
    const char* s = m_parser->decodeEntities(m_name);
    return s ? s : kEmpty;
}

const char* XMLParser::Attribute::getValue() const
{
    const char* s = m_parser->decodeEntities(m_value);
    return s ? s : kEmpty;
}

void XMLParser::Attribute::dump(std::ostream& out) const
{
    // Both strings are decoded before anything is written, so a failure leaves no half entry in
    // the output.
    const char* n = getName();
    const char* v = getValue();
    if (m_parser->errorOccurred())
        return;
    out << '"' << n << "\" = \"" << v << "\"; ";
}

const char* XMLParser::Element::getName() const
{
    const char* s = m_parser->decodeEntities(m_name);
    return s ? s : kEmpty;
}

const char* XMLParser::Element::getText() const
{
    // An element without text is answered here; hasText() tells it from one whose text cannot be
    // decoded.
    if (!m_text.text)
        return kEmpty;
    const char* s = m_parser->decodeEntities(m_text);
    return s ? s : kEmpty;
}

const char* XMLParser::Element::getAttributeName(uint32_t index) const
{
    return index < m_attributes.size() ? m_attributes[index]->getName() : kEmpty;
}

const char* XMLParser::Element::getAttributeValue(uint32_t index) const
{
    return index < m_attributes.size() ? m_attributes[index]->getValue() : kEmpty;
}

const char* XMLParser::Element::getAttribute(const char* name) const
{
    for (const auto& a : m_attributes) {
        // strcmp works here because getName() has ended the name with a NUL. Null for a missing
        // attribute stays distinct from "" for an empty value.
        if (std::strcmp(a->getName(), name) == 0)
            return a->getValue();
    }
    return nullptr;
}

XMLParser::Element* XMLParser::Element::getSubElement(uint32_t index) const
{
    return index < m_subElements.size() ? m_subElements[index].get() : nullptr;
}

XMLParser::Element* XMLParser::Element::findSubElement(const char* name) const
{
    for (const auto& e : m_subElements) {
        if (std::strcmp(e->getName(), name) == 0)
            return e.get();
    }
    return nullptr;
}

const char* XMLParser::Element::getSubElementText(const char* name) const
{
    const Element* e = findSubElement(name);
    return e ? e->getText() : nullptr;
}

void XMLParser::Element::dump(std::ostream& out) const
{
    // Decoded first, as in Attribute::dump(). Sub-elements are only counted, not printed.
    const char* n = getName();
    const char* t = m_text.text ? getText() : nullptr;
    if (m_parser->errorOccurred())
        return;
    out << "XML element \"" << n << '"' << ", " << m_attributes.size() << " attributes";
    if (!m_attributes.empty()) {
        out << " (";
        for (const auto& a : m_attributes)
            a->dump(out);
        out << ")";
    }
    out << ", " << m_subElements.size() << " subelement(s)";
    if (t)
        out << ":  \"" << t << '"';
    else
        out << ":  empty";
}

// ---- parser ----

XMLParser::XMLParser()
    : m_errorStream(&std::cerr)
{
}

XMLParser::~XMLParser()
{
    // The tree goes before the buffer its spans point into. A buffer passed to parse() stays with
    // the caller and is not deleted.
    m_header.reset();
    m_root.reset();
    if (m_ownsBuffer)
        delete[] m_buffer;
}

bool XMLParser::parseFile(const char* path)
{
    if (!openFile(path))
        return false;
    return parse();
}

bool XMLParser::openFile(const char* path)
{
    // A parser that already has a buffer refuses a second file without an error line and keeps
    // what it has.
    if (m_buffer)
        return false;
    // Opened without blocking, so that a path naming a pipe or a device fails as an
    // unreadable file instead of waiting for a writer; then read as usual.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    std::FILE* file = nullptr;
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags >= 0)
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        // On success the stream owns the descriptor and fclose() closes it; on failure it has to
        // be closed here.
        file = ::fdopen(fd, "rb");
        if (!file)
            ::close(fd);
    }
    if (!file) {
        reportError("cannot open the file \"" + std::string(path) + "\"", true);
        return false;
    }
    struct stat st;
    // Only a regular file has a size that can be relied on for the buffer; anything else leaves
    // sized false and ends as unreadable below.
    const bool sized = ::fstat(fileno(file), &st) == 0 && S_ISREG(st.st_mode);
    const uint64_t size = sized ? static_cast<uint64_t>(st.st_size) : 0;
    // Settings files are small; anything this large is no file of ours.
    char* buffer = sized && size <= kMaximumFileSize ? new (std::nothrow) char[size + 1] : nullptr;
    // Too large a file, a failed allocation and a short read, as when the file shrinks after
    // fstat(), all end here. An empty file passes and fails later for want of a header.
    if (!buffer || std::fread(buffer, 1, size, file) != size) {
        delete[] buffer;
        std::fclose(file);
        reportError("cannot read the file \"" + std::string(path) + "\"", true);
        return false;
    }
    std::fclose(file);
    // One byte beyond the data, so that a decoded string always has room for its end.
    buffer[size] = '\0';
    m_buffer = buffer;
    m_ownsBuffer = true;
    m_cursor = buffer;
    m_end = buffer + size;
    return !m_errorOccurred;
}

bool XMLParser::parse(char* data, uint32_t size)
{
    // Null data or a size of 0 selects the buffer from openFile(); without one the call fails with
    // no error line.
    if (data && size) {
        if (m_ownsBuffer)
            delete[] m_buffer;
        m_buffer = data;
        m_ownsBuffer = false;
        m_cursor = data;
        m_end = data + size;
    } else if (!m_buffer) {
        return false;
    }
    // The root is read only after a valid header, as parseElement() continues from where the
    // header left the cursor.
    if (parseHeader())
        m_root = parseElement(false);
    if (m_errorOccurred)
        return false;
    // Blanks and comments may follow the root. An unclosed comment sets the error flag, hence the
    // second check.
    skipBlanksAndComments();
    if (m_errorOccurred)
        return false;
    // The root stays set in this case, so callers have to go by the result and not by root() being
    // non-null.
    if (m_cursor < m_end) {
        reportError("unexpected end of XML file (maybe multiple root elements)", true);
        return false;
    }
    return true;
}

bool XMLParser::parseHeader()
{
    m_header = parseElement(true);
    // The length is tested before the comparison, which covers the first three bytes of the name
    // only. When parseElement() has failed, its own error line comes before this one.
    if (!m_header || m_header->m_name.length < 3 || std::memcmp(m_header->m_name.text, "xml", 3) != 0) {
        m_header.reset();
        reportError("missing the standard XML header tag <?xml ...?>", true);
        return false;
    }
    return !m_errorOccurred;
}

std::unique_ptr<XMLParser::Element> XMLParser::parseElement(bool header)
{
    if (!expectToken(header ? TokenTypeHeaderStart : TokenTypeTagStart, TokenTypeNone, true))
        return nullptr;
    // Lowers the depth again on every way out, so m_depth counts open ancestors and not siblings.
    // The root is at depth 1; depth 256 is accepted and 257 refused.
    struct DepthGuard {
        uint32_t& depth;
        ~DepthGuard() { --depth; }
    } guard { ++m_depth };
    if (m_depth > kMaximumNestingDepth) {
        reportError("the elements are nested too deeply", true);
        return nullptr;
    }
    if (!expectToken(TokenTypeData, TokenTypeNone, true))
        return nullptr;
    auto element = std::make_unique<Element>();
    element->m_parser = this;
    // The cast is valid because data tokens point into the writable buffer. Punctuation tokens
    // point to constant literals and must never be stored in a span, so each such cast follows a
    // check for TokenTypeData.
    element->m_name.text = const_cast<char*>(m_token.text);
    element->m_name.length = m_token.length;

    nextToken();
    while (m_token.type != TokenTypeTagEnd && m_token.type != TokenTypeEmptyTagEnd) {
        // nextToken() has already written its line, so no second one is added. Plain end of input
        // sets no error; it gives TokenTypeNone and is reported by the type check below.
        if (m_errorOccurred)
            return nullptr;
        if (header && m_token.type == TokenTypeHeaderEnd)
            return element;
        if (m_token.type != TokenTypeData) {
            reportError("expected an attribute or end of tag", true);
            return nullptr;
        }
        auto attribute = std::make_unique<Attribute>();
        attribute->m_parser = this;
        attribute->m_name.text = const_cast<char*>(m_token.text);
        attribute->m_name.length = m_token.length;
        // An empty value still satisfies this chain, because nextToken() returns a data token of
        // length 0 after an opening quote.
        if (!expectToken(TokenTypeEqualSign, TokenTypeNone, true)
            || !expectToken(TokenTypeDoubleQuote, TokenTypeSingleQuote, true)
            || !expectToken(TokenTypeData, TokenTypeNone, true))
            return nullptr;
        attribute->m_value.text = const_cast<char*>(m_token.text);
        attribute->m_value.length = m_token.length;
        // Either kind of quote is allowed here, yet it matches the opening one, as the value was
        // read up to a quote of that same kind.
        if (!expectToken(TokenTypeDoubleQuote, TokenTypeSingleQuote, true))
            return nullptr;
        element->m_attributes.push_back(std::move(attribute));
        nextToken();
    }
    // The loop was left by ">" or "/>", while a header may end only with "?>".
    if (header) {
        reportError("expected an attribute or end of tag", true);
        return nullptr;
    }
    if (m_token.type == TokenTypeEmptyTagEnd)
        return element;

    // Text is optional, so a different token is put back without an error. Blanks before the text
    // are skipped and those after it kept: "  x " between the tags gives "x ".
    if (expectToken(TokenTypeData, TokenTypeNone, false)) {
        element->m_text.text = const_cast<char*>(m_token.text);
        element->m_text.length = m_token.length;
    }
    // Text after a sub-element ends this loop as a data token and then fails the check for the
    // closing tag, which is how mixed content is refused.
    while (peekToken() == TokenTypeTagStart) {
        std::unique_ptr<Element> sub = parseElement(false);
        if (!sub || m_errorOccurred)
            return nullptr;
        element->m_subElements.push_back(std::move(sub));
    }
    // The names are compared as raw bytes, before any decoding. A name mismatch gives only the
    // line below; a wrong token gives its own line first.
    if (expectToken(TokenTypeClosingTagStart, TokenTypeNone, true)
        && expectToken(TokenTypeData, TokenTypeNone, true) && m_token.length == element->m_name.length
        && std::memcmp(m_token.text, element->m_name.text, m_token.length) == 0
        && expectToken(TokenTypeTagEnd, TokenTypeNone, true))
        return element;
    reportError(
        "the element \"" + std::string(element->m_name.text, element->m_name.length) + "\" is not closed!",
        true);
    return nullptr;
}

void XMLParser::skipBlanksAndComments()
{
    // An unclosed comment makes skipComment() return true with the error flag set, so the flag has
    // to be part of the condition.
    while (m_cursor < m_end && !m_errorOccurred) {
        const char c = *m_cursor;
        if (c == ' ' || c == '\t') {
            ++m_cursor;
        } else if (c == '\n') {
            ++m_line;
            ++m_cursor;
        } else if (c == '\r' && m_cursor + 1 < m_end && m_cursor[1] == '\n') {
            ++m_line;
            m_cursor += 2;
        } else if (!skipComment()) {
            break;
        }
    }
}

bool XMLParser::skipComment()
{
    if (!startsWith(m_cursor, m_end, "<!--"))
        return false;
    // The search starts after the opening, so its dashes cannot serve as part of the end mark:
    // "<!-->" leaves the comment open.
    m_cursor += 4;
    while (m_cursor < m_end) {
        if (startsWith(m_cursor, m_end, "-->")) {
            m_cursor += 3;
            return true;
        }
        if (*m_cursor == '\n')
            ++m_line;
        ++m_cursor;
    }
    reportError("unexpected end of file", true);
    return true;
}

int XMLParser::nextToken()
{
    // Saved before the token is reset, since the type of the token before decides below how data
    // is read.
    const TokenType previous = m_token.type;
    const char* start = m_cursor;
    m_token = Token();

    // Inside quotes, blanks and "<!--" belong to the value and have to be kept.
    if (!m_insideQuotedValue)
        skipBlanksAndComments();
    // At the end of input the token stays TokenTypeNone and no error is set; the caller decides
    // whether that is allowed.
    if (m_errorOccurred || m_cursor >= m_end)
        return static_cast<int>(m_cursor - start);
    // Taken after the blanks and before the token's own line ends are counted, so it is the line
    // where the token starts and putBack() can return to it.
    m_token.line = m_line;

    auto makeData = [this](const char* dataEnd) {
        m_token.type = TokenTypeData;
        m_token.text = m_cursor;
        m_token.length = static_cast<uint32_t>(dataEnd - m_cursor);
        m_line += countLineFeeds(m_cursor, dataEnd);
        m_cursor = const_cast<char*>(dataEnd);
    };
    auto makePunctuation = [this](TokenType type) {
        m_token.type = type;
        m_token.text = tokenLiterals[type];
        m_token.length = static_cast<uint32_t>(std::strlen(tokenLiterals[type]));
        m_cursor += m_token.length;
    };

    // Only the quote that opened the value ends it, so "it's" in double quotes is one value, and
    // '<', '>' and '=' are plain data. Without a closing quote the value runs to the end of input
    // and the next token is missing.
    if (m_insideQuotedValue && (previous == TokenTypeSingleQuote || previous == TokenTypeDoubleQuote)) {
        const char quote = previous == TokenTypeSingleQuote ? '\'' : '"';
        const char* q = m_cursor;
        while (q < m_end && *q != quote)
            ++q;
        makeData(q);
    } else if (previous == TokenTypeTagEnd && *m_cursor != '<') {
        const char* q = m_cursor;
        while (q < m_end && *q != '<')
            ++q;
        makeData(q);
    } else {
        switch (*m_cursor) {
        case '<':
            // The two-byte marks are tested first because both begin with '<'.
            if (startsWith(m_cursor, m_end, "<?"))
                makePunctuation(TokenTypeHeaderStart);
            else if (startsWith(m_cursor, m_end, "</"))
                makePunctuation(TokenTypeClosingTagStart);
            else
                makePunctuation(TokenTypeTagStart);
            break;
        case '=':
            makePunctuation(TokenTypeEqualSign);
            break;
        case '>':
            makePunctuation(TokenTypeTagEnd);
            break;
        case '?':
            if (!startsWith(m_cursor, m_end, "?>")) {
                reportError("expected a closing header tag \"?>\"", true);
                break;
            }
            makePunctuation(TokenTypeHeaderEnd);
            break;
        case '/':
            if (!startsWith(m_cursor, m_end, "/>")) {
                reportError("expected a closing empty tag \"/>\"", true);
                break;
            }
            makePunctuation(TokenTypeEmptyTagEnd);
            break;
        case '"':
            makePunctuation(TokenTypeDoubleQuote);
            // The opening quote sets the flag and the closing one clears it. Both kinds share it,
            // as a quote of the other kind within a value is consumed as data.
            m_insideQuotedValue = !m_insideQuotedValue;
            break;
        case '\'':
            makePunctuation(TokenTypeSingleQuote);
            m_insideQuotedValue = !m_insideQuotedValue;
            break;
        default: {
            const char* q = m_cursor;
            // An element name may hold '=', and an attribute name ends there: version="1.0" gives
            // the name "version", then the equal sign. A closing tag's name runs to '>' or the
            // line end.
            if (previous == TokenTypeHeaderStart || previous == TokenTypeTagStart) {
                while (q < m_end && *q != ' ' && *q != '\t' && *q != '>' && !isLineEndAt(q, m_end))
                    ++q;
            } else if (previous == TokenTypeClosingTagStart) {
                while (q < m_end && *q != '>' && !isLineEndAt(q, m_end))
                    ++q;
            } else {
                while (q < m_end && *q != ' ' && *q != '\t' && *q != '=' && !isLineEndAt(q, m_end))
                    ++q;
            }
            makeData(q);
            break;
        }
        }
    }
    return static_cast<int>(m_cursor - start);
}

void XMLParser::putBack()
{
    // The skipped blanks stay skipped; the token itself is read again, and the
    // line ends inside it are counted again then.
    m_cursor -= m_token.length;
    m_line = m_token.line ? m_token.line : m_line;
}

XMLParser::TokenType XMLParser::peekToken()
{
    // Afterwards m_token describes the coming token while the cursor stands before it. End of
    // input and an error both give TokenTypeNone.
    nextToken();
    if (m_errorOccurred)
        return TokenTypeNone;
    putBack();
    return m_token.type;
}

bool XMLParser::expectToken(TokenType kind, TokenType alternative, bool report)
{
    nextToken();
    if (m_errorOccurred)
        return false;
    if (kind == TokenTypeNone && alternative == TokenTypeNone)
        return true;
    // TokenTypeNone is excluded first, so that the end of input never counts as a match.
    if (m_token.type != TokenTypeNone
        && (m_token.type == kind || (alternative != TokenTypeNone && m_token.type == alternative)))
        return true;
    // A quiet mismatch leaves the token for the next call. A reported one stays consumed, since
    // the parse has failed anyway.
    if (!report) {
        putBack();
        return false;
    }
    std::string message = std::string("expected ") + tokenTypeNames[kind];
    // A missing equal sign gives: expected equal sign "=". For data only the type name is printed.
    if (*tokenLiterals[kind])
        message += std::string(" \"") + tokenLiterals[kind] + '"';
    if (alternative != TokenTypeNone) {
        message += std::string(" or ") + tokenTypeNames[alternative];
        if (*tokenLiterals[alternative])
            message += std::string(" \"") + tokenLiterals[alternative] + '"';
    }
    reportError(message, true);
    return false;
}

void XMLParser::reportError(const char* message, bool withPosition)
{
    reportError(std::string(message), withPosition);
}

void XMLParser::reportError(const std::string& message, bool withPosition)
{
    // Set before the stream is looked at, so that errors make the parse fail even with no stream.
    m_errorOccurred = true;
    if (!m_errorStream)
        return;
    std::string line = "ERROR";
    if (withPosition) {
        if (m_contextName)
            line += std::string(m_contextName) + ' ';
        line += " (line " + std::to_string(m_line);
        if (m_token.type != TokenTypeNone)
            line += ", near \"" + std::string(m_token.text, m_token.length) + '"';
        line += ')';
    }
    line += ":  " + message + '\n';
    *m_errorStream << line;
    m_errorStream->flush();
}

const char* XMLParser::decodeEntities(Span& span)
{
    // A failed span is reported once; later calls return null with no further line.
    if (span.failed)
        return nullptr;
    // Decoding twice would change the string: "&amp;lt;" stands for "&lt;" and would become "<"
    // the second time.
    if (span.decoded)
        return span.text;
    if (!span.text || span.length == 0)
        return kEmpty;
    char* const begin = span.text;
    const char* const end = begin + span.length;
    // First check every reference, so that a failure leaves the span intact.
    for (const char* r = begin; r < end; ++r) {
        if (*r != '&')
            continue;
        uint32_t cp = 0;
        size_t n = 0;
        if (startsWith(r, end, "&gt;") || startsWith(r, end, "&lt;"))
            n = 4;
        else if (startsWith(r, end, "&amp;"))
            n = 5;
        else if (startsWith(r, end, "&quot;") || startsWith(r, end, "&apos;"))
            n = 6;
        else if (startsWith(r, end, "&#"))
            n = numericReference(r, end, &cp);
        if (n == 0) {
            span.failed = true;
            // No position is given, because spans are decoded after the parse, when the current
            // line and token say nothing about this one.
            reportError(
                "unknown entity reference: \"" + std::string(r, static_cast<size_t>(end - r)) + "\"", false);
            return nullptr;
        }
        // One less than the length, as the loop adds the last step itself.
        r += n - 1;
    }
    // The write position never passes the read position, so one buffer is enough: the 6 bytes of
    // "a&lt;b" become the 3 of "a<b".
    char* w = begin;
    for (const char* r = begin; r < end;) {
        if (*r != '&') {
            *w++ = *r++;
            continue;
        }
        if (startsWith(r, end, "&gt;")) {
            *w++ = '>';
            r += 4;
        } else if (startsWith(r, end, "&lt;")) {
            *w++ = '<';
            r += 4;
        } else if (startsWith(r, end, "&amp;")) {
            *w++ = '&';
            r += 5;
        } else if (startsWith(r, end, "&quot;")) {
            *w++ = '"';
            r += 6;
        } else if (startsWith(r, end, "&apos;")) {
            *w++ = '\'';
            r += 6;
        } else {
            uint32_t cp = 0;
            // The result needs no check, since the first pass accepted this same reference.
            const size_t n = numericReference(r, end, &cp);
            // A reference is never shorter than the bytes it stands for.
            char bytes[4];
            const int count = encodeUtf8(cp, bytes);
            r += n;
            std::memcpy(w, bytes, static_cast<size_t>(count));
            w += count;
        }
    }
    *w = '\0';
    // The NUL just written replaces the byte after the span when there was no reference to shorten
    // it, such as the closing quote of a value. Decoding therefore has to wait until the parser
    // has read past that byte.
    span.length = static_cast<uint32_t>(w - begin);
    span.decoded = true;
    return span.text;
}

void XMLParser::dumpToken(std::ostream& out) const
{
    // Built from the length because a token in the buffer has no NUL at its end.
    out << "Token \"" << std::string(m_token.text, m_token.length) << "\" of the type "
        << tokenTypeNames[m_token.type] << " at line # " << m_token.line;
}
