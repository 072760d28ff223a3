#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

// A one-line field of file-name tokens: each token is drawn as a rounded chip
// or as plain text (the style provider decides), with a caret between them.
// Typed text gathers at the caret until ',' or Return (or leaving the field)
// makes it a token; Backspace and Delete remove the token before or after the
// caret, or the selected ones; Shift with the arrows or a click selects; a
// chip dragged within the field moves the selected tokens. Every edit of the
// list is announced once through tokensEdited; setTokens announces nothing.
class TokenField : public QWidget {
    Q_OBJECT

public:
    enum class TokenStyle { PlainText, Rounded };

    explicit TokenField(QWidget* parent = nullptr);

    QStringList tokens() const { return m_tokens; }
    // Shows the list; the caret goes to the end, typed text and the selection are dropped.
    void setTokens(const QStringList& tokens);

    void setStyleProvider(std::function<TokenStyle(const QString&)> provider);
    TokenStyle styleForToken(const QString& token) const;

    // The field is being edited while it has the keyboard focus.
    bool isBeingEdited() const { return hasFocus(); }

    // The caret sits before the token of that index (0 to the number of tokens).
    int caretPosition() const { return m_caret; }
    void setCaretPosition(int position);
    // Selects count tokens from first on; the caret goes after them.
    void setSelection(int first, int count);
    bool hasSelection() const { return m_anchor != m_caret; }
    int selectionStart() const { return qMin(m_anchor, m_caret); }
    int selectionLength() const { return qAbs(m_anchor - m_caret); }
    // Text typed at the caret that is not a token yet.
    QString pendingText() const { return m_pending; }

    // Replaces the selection by the token, at the caret; typed text becomes a
    // token first. One edit.
    void insertToken(const QString& token);

    // Where token index is drawn, in widget coordinates; empty for no token.
    QRect tokenRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void tokensEdited(const QStringList& tokens);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct Item {
        QRect rect; // unscrolled
        bool rounded = false;
    };

    void relayout();
    void edited();
    // Makes the typed text a token at the caret; true when there was some.
    bool commitPending();
    // Removes the selected tokens; true when there were some.
    bool removeSelection();
    void typeText(const QString& text);
    void moveCaret(int position, bool extend);
    int gapAt(const QPoint& pos) const;
    int tokenAt(const QPoint& pos) const;
    int gapX(int gap) const;

    QStringList m_tokens;
    QString m_pending;
    int m_caret = 0;
    int m_anchor = 0;
    std::function<TokenStyle(const QString&)> m_styleProvider;
    QList<Item> m_items;
    int m_scroll = 0;
    int m_pressedToken = -1;
    QPoint m_pressPos;
    bool m_dragging = false;
    int m_dropGap = -1;
};
