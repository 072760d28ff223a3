#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The reader of the small XML files the application writes itself (settings
// files, presets files and the presets shipped with it). It reads one whole
// file, requires the XML declaration, and builds a tree of elements with their
// attributes and at most one text each. Names, texts and values are spans of
// the buffer, decoded in place (entity references) the first time they are
// asked for. No document types, CDATA, processing instructions or mixed
// content; comments may stand wherever blanks may. Each problem is written as
// one line to the error stream and makes the parse fail.
class XMLParser {
public:
    enum TokenType {
        TokenTypeNone = 0,
        TokenTypeHeaderStart,
        TokenTypeHeaderEnd,
        TokenTypeTagStart,
        TokenTypeClosingTagStart,
        TokenTypeTagEnd,
        TokenTypeEmptyTagEnd,
        TokenTypeEqualSign,
        TokenTypeSingleQuote,
        TokenTypeDoubleQuote,
        TokenTypeData,
    };
    static const char* const tokenTypeNames[11];
    static const char* const tokenLiterals[11];

    // Files larger than this are refused as unreadable.
    static constexpr uint64_t kMaximumFileSize = 64ull * 1024 * 1024;
    // Elements nested deeper than this are refused: the tree is read and freed
    // recursively, and our files nest only a few levels (groups of groups a few more).
    static constexpr uint32_t kMaximumNestingDepth = 256;

    struct Token {
        TokenType type = TokenTypeNone;
        const char* text = tokenLiterals[TokenTypeNone];
        uint32_t length = 0;
        uint32_t line = 0;
    };

    // A string of the tree: a span of the buffer, decoded in place once.
    struct Span {
        char* text = nullptr;
        uint32_t length = 0;
        bool decoded = false;
        bool failed = false;
    };

    class Attribute {
    public:
        const char* getName() const;
        const char* getValue() const;
        void dump(std::ostream& out) const;

    private:
        friend class XMLParser;
        mutable Span m_name;
        mutable Span m_value;
        XMLParser* m_parser = nullptr;
    };

    class Element {
    public:
        // The element's name; "" when it cannot be decoded.
        const char* getName() const;
        // The element's text; "" when it has none or it cannot be decoded.
        const char* getText() const;
        bool hasText() const { return m_text.text != nullptr; }

        uint32_t getAttributeCount() const { return static_cast<uint32_t>(m_attributes.size()); }
        // "" for an index beyond getAttributeCount().
        const char* getAttributeName(uint32_t index) const;
        const char* getAttributeValue(uint32_t index) const;
        // The value of the first attribute of exactly that name; null when none.
        const char* getAttribute(const char* name) const;

        uint32_t getSubElementCount() const { return static_cast<uint32_t>(m_subElements.size()); }
        // Null when index is out of range.
        Element* getSubElement(uint32_t index) const;
        // The first sub-element of exactly that name, null when none.
        Element* findSubElement(const char* name) const;
        // The text of findSubElement(name), null when there is no such element.
        const char* getSubElementText(const char* name) const;

        void dump(std::ostream& out) const;

    private:
        friend class XMLParser;
        mutable Span m_name;
        mutable Span m_text;
        std::vector<std::unique_ptr<Attribute>> m_attributes;
        std::vector<std::unique_ptr<Element>> m_subElements;
        XMLParser* m_parser = nullptr;
    };

    XMLParser();
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Reads and parses the file; true when both succeeded without an error.
    bool parseFile(const char* path);
    // Reads the whole file into a buffer of the parser's own.
    bool openFile(const char* path);
    // Parses data (not owned; decoding writes into it) or, without data, the
    // buffer read by openFile().
    bool parse(char* data = nullptr, uint32_t size = 0);

    Element* header() const { return m_header.get(); }
    Element* root() const { return m_root.get(); }
    bool errorOccurred() const { return m_errorOccurred; }

    // The stream for error lines (standard error by default) and the name
    // printed in positioned messages (may be null).
    void setErrorStream(std::ostream* stream) { m_errorStream = stream; }
    void setContextName(const char* name) { m_contextName = name; }

    void reportError(const char* message, bool withPosition);
    // Decodes span in place; null (after an error line) when it holds an
    // unknown entity reference.
    const char* decodeEntities(Span& span);

    void dumpToken(std::ostream& out) const;

private:
    bool parseHeader();
    std::unique_ptr<Element> parseElement(bool header);
    int nextToken();
    TokenType peekToken();
    bool expectToken(TokenType kind, TokenType alternative, bool report);
    bool skipComment();
    void skipBlanksAndComments();
    void putBack();
    void reportError(const std::string& message, bool withPosition);

    uint32_t m_line = 1;
    Token m_token;
    char* m_buffer = nullptr;
    char* m_cursor = nullptr;
    char* m_end = nullptr;
    bool m_ownsBuffer = false;
    std::unique_ptr<Element> m_header;
    std::unique_ptr<Element> m_root;
    bool m_errorOccurred = false;
    std::ostream* m_errorStream;
    const char* m_contextName = nullptr;
    bool m_insideQuotedValue = false;
    uint32_t m_depth = 0;
};
