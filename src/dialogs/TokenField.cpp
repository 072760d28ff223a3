/*
 * Edits a list of strings in one line, drawing each as a chip or plain text. The caret and the
 * anchor are gap indexes between tokens, and the selection is whatever lies between them. Key,
 * mouse and input-method handlers change m_tokens, m_pending and the caret, then relayout rebuilds
 * m_items and the scroll offset, from which painting and hit testing work. So relayout has to
 * follow a change before gapX, gapAt or tokenAt are used again. commitPending and removeSelection
 * emit nothing themselves but return whether the list changed, which lets a caller announce it
 * through edited().
 */
#include "dialogs/TokenField.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {
constexpr int kMargin = 4;
constexpr int kSpacing = 3;
constexpr int kChipPadding = 6;
const QColor kChipFill(208, 223, 245);
const QColor kChipBorder(140, 168, 212);
} // namespace

TokenField::TokenField(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    relayout();
}

void TokenField::setTokens(const QStringList& tokens)
{
    m_tokens = tokens;
    m_pending.clear();
    m_caret = m_anchor = int(m_tokens.size());
    relayout();
}

void TokenField::setStyleProvider(std::function<TokenStyle(const QString&)> provider)
{
    // The provider is asked about every token at each relayout, so it also runs while the user
    // types or resizes. Its answer is cached in the items, hence the relayout here.
    m_styleProvider = std::move(provider);
    relayout();
}

TokenField::TokenStyle TokenField::styleForToken(const QString& token) const
{
    return m_styleProvider ? m_styleProvider(token) : TokenStyle::Rounded;
}

void TokenField::setCaretPosition(int position)
{
    commitPending();
    moveCaret(position, false);
}

void TokenField::setSelection(int first, int count)
{
    // Committing first lets the clamps below see the grown list. With 5 tokens, first 3 and count
    // 4 give anchor 3 and caret 5; a negative count selects nothing.
    commitPending();
    first = qBound(0, first, int(m_tokens.size()));
    m_anchor = first;
    m_caret = qBound(first, first + count, int(m_tokens.size()));
    relayout();
}

void TokenField::insertToken(const QString& token)
{
    // The order decides where things land: the removal puts the caret at the selection's start,
    // the typed text goes in there, and the token follows it. With "ab" typed between A and C,
    // inserting X gives A, ab, X, C and caret 3.
    const bool removed = removeSelection();
    const bool committed = commitPending();
    // An empty token adds nothing, but the steps above may already have changed the list.
    if (token.isEmpty()) {
        if (removed || committed)
            edited();
        return;
    }
    m_tokens.insert(m_caret, token);
    m_caret = m_anchor = m_caret + 1;
    relayout();
    edited();
}

QRect TokenField::tokenRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    return m_items.at(index).rect.translated(-m_scroll, 0);
}

QSize TokenField::sizeHint() const
{
    // This is the chip height used in relayout plus a margin above and below: a font height of 16
    // gives 28, leaving 4 pixels on each side of a 20-pixel chip.
    const int h = fontMetrics().height() + 2 * kMargin + 4;
    return { 260, h };
}

QSize TokenField::minimumSizeHint() const
{
    return { 60, sizeHint().height() };
}

void TokenField::relayout()
{
    // Places the items from left to right in unscrolled coordinates. A chip with 20 pixels of text
    // starts at 4 and is 20 + 12 = 32 wide, so the next one starts at 4 + 32 + 3 = 39.
    const QFontMetrics fm = fontMetrics();
    const int chipHeight = fm.height() + 4;
    const int top = (height() - chipHeight) / 2;
    m_items.clear();
    int x = kMargin;
    for (int i = 0; i < m_tokens.size(); ++i) {
        // Typed text takes up room before the token at the caret. At the end of the list no token
        // follows, so there x doesn't include it.
        if (i == m_caret && !m_pending.isEmpty())
            x += fm.horizontalAdvance(m_pending) + kSpacing;
        Item item;
        item.rounded = styleForToken(m_tokens.at(i)) == TokenStyle::Rounded;
        const int w = fm.horizontalAdvance(m_tokens.at(i)) + (item.rounded ? 2 * kChipPadding : 0);
        item.rect = QRect(x, top, w, chipHeight);
        m_items << item;
        x += w + kSpacing;
    }
    // Keep the caret in view; what fits is never scrolled.
    const int caret = gapX(m_caret) + (m_pending.isEmpty() ? 0 : fm.horizontalAdvance(m_pending));
    // The caret may lie beyond x when text is being typed after the last token, so the larger of
    // the two decides.
    if (qMax(caret, x) <= width() - kMargin)
        m_scroll = 0;
    // Brings the caret to two margins from the right edge: at width 100 and caret 150 the scroll
    // becomes 58 and the caret shows at 92.
    if (caret - m_scroll > width() - kMargin)
        m_scroll = caret - width() + 2 * kMargin;
    // The same for the left edge, where the caret ends up one margin in: caret 39 gives scroll 35.
    // The scroll never goes below 0.
    if (caret - m_scroll < kMargin)
        m_scroll = qMax(0, caret - kMargin);
    update();
}

int TokenField::gapX(int gap) const
{
    // For the caret's gap this is where the typed text starts, since relayout pushed the next
    // token to the right by the text's width and one spacing.
    if (gap < m_items.size())
        return m_items.at(gap).rect.left()
            - (gap == m_caret && !m_pending.isEmpty() ? fontMetrics().horizontalAdvance(m_pending) + kSpacing
                                                      : 0);
    if (m_items.isEmpty())
        return kMargin;
    // QRect::right() is the last pixel inside the rectangle, so the 1 is needed to reach the x at
    // which relayout would place another token.
    return m_items.last().rect.right() + 1 + kSpacing;
}

void TokenField::edited()
{
    emit tokensEdited(m_tokens);
}

bool TokenField::commitPending()
{
    if (m_pending.isEmpty())
        return false;
    m_tokens.insert(m_caret, m_pending);
    m_pending.clear();
    // Moving the anchor along with the caret leaves no selection behind the new token.
    m_caret = m_anchor = m_caret + 1;
    relayout();
    return true;
}

bool TokenField::removeSelection()
{
    if (!hasSelection())
        return false;
    // Taken before the removal and used for both ends, because the old caret or anchor could point
    // past the shortened list.
    const int first = selectionStart();
    m_tokens.remove(first, selectionLength());
    m_caret = m_anchor = first;
    relayout();
    return true;
}

void TokenField::typeText(const QString& text)
{
    // Typing "ab,c" into an empty field makes the token "ab", announced once, and leaves "c"
    // pending at caret 1. Unprintable characters are dropped.
    for (const QChar c : text) {
        if (c == u',') {
            if (commitPending())
                edited();
            continue;
        }
        if (!c.isPrint())
            continue;
        // Only the first character that is really typed replaces the selection. The list has then
        // already changed, although the new text is no token yet.
        if (removeSelection())
            edited();
        m_pending += c;
    }
    relayout();
}

void TokenField::moveCaret(int position, bool extend)
{
    // The clamp lets callers pass caret - 1 or caret + 1 without checking the ends. Typed text
    // must be committed before, as it would otherwise travel with the caret.
    m_caret = qBound(0, position, int(m_tokens.size()));
    if (!extend)
        m_anchor = m_caret;
    relayout();
}

int TokenField::gapAt(const QPoint& pos) const
{
    // Item rectangles are unscrolled, so the scroll is added back. With chips at 4 to 35 and 39 to
    // 70, x = 10 gives gap 0, x = 25 gap 1 and x = 60 gap 2.
    const int x = pos.x() + m_scroll;
    for (int i = 0; i < m_items.size(); ++i)
        if (x < m_items.at(i).rect.center().x())
            return i;
    return int(m_items.size());
}

int TokenField::tokenAt(const QPoint& pos) const
{
    const QPoint p = pos + QPoint(m_scroll, 0);
    // A click slightly above or below a chip still hits it; the spacing between chips and the room
    // after the last one give -1.
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items.at(i).rect.adjusted(0, -kMargin, 0, kMargin).contains(p))
            return i;
    return -1;
}

void TokenField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.rect = rect();
    frame.lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    if (hasFocus())
        frame.state |= QStyle::State_HasFocus;
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &frame, &p, this);

    // The frame is drawn in widget coordinates; from here on the clip keeps scrolled tokens off
    // it, and the translation lets the unscrolled item rectangles be used directly.
    p.setClipRect(rect().adjusted(2, 2, -2, -2));
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-m_scroll, 0);
    const QPalette& pal = palette();
    const int first = selectionStart();
    const int last = first + selectionLength();
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items.at(i);
        const bool selected = i >= first && i < last;
        // Half a pixel inwards puts the one-pixel antialiased outline on pixel centres, which
        // keeps it sharp.
        const QRectF r = QRectF(item.rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (item.rounded) {
            p.setPen(selected ? pal.color(QPalette::Highlight).darker(120) : kChipBorder);
            p.setBrush(selected ? pal.color(QPalette::Highlight) : kChipFill);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        } else if (selected) {
            p.fillRect(item.rect, pal.color(QPalette::Highlight));
        }
        p.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
        p.drawText(item.rect, Qt::AlignCenter, m_tokens.at(i));
    }
    const QFontMetrics fm = fontMetrics();
    const int caretX = gapX(m_caret);
    if (!m_pending.isEmpty()) {
        p.setPen(pal.color(QPalette::Text));
        p.drawText(QRect(caretX, 0, fm.horizontalAdvance(m_pending), height()), Qt::AlignVCenter, m_pending);
    }
    if (m_dragging && m_dropGap >= 0) {
        // Centres the mark in the spacing: for a gap at x = 39 it covers pixels 36 and 37, between
        // a chip ending at 35 and the next one.
        const int x = gapX(m_dropGap) - (kSpacing + 1) / 2;
        p.fillRect(QRect(x - 1, kMargin, 2, height() - 2 * kMargin), pal.color(QPalette::Highlight));
    } else if (hasFocus() && !hasSelection()) {
        const int x = caretX + (m_pending.isEmpty() ? -(kSpacing + 1) / 2 : fm.horizontalAdvance(m_pending));
        p.fillRect(QRect(x, kMargin, 1, height() - 2 * kMargin), pal.color(QPalette::Text));
    }
}

void TokenField::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (commitPending()) {
            edited();
            return;
        }
        event->ignore(); // an empty Return is the dialog's
        return;
    case Qt::Key_Backspace:
        // Backspace works on the nearest thing first: a typed character, then the selection, then
        // the token before the caret.
        if (!m_pending.isEmpty()) {
            m_pending.chop(1);
            relayout();
        } else if (removeSelection()) {
            edited();
        } else if (m_caret > 0) {
            m_tokens.removeAt(m_caret - 1);
            m_caret = m_anchor = m_caret - 1;
            relayout();
            edited();
        }
        return;
    case Qt::Key_Delete:
        if (!m_pending.isEmpty())
            return;
        if (removeSelection()) {
            edited();
        } else if (m_caret < m_tokens.size()) {
            m_tokens.removeAt(m_caret);
            relayout();
            edited();
        }
        return;
    case Qt::Key_Left:
        // The commit leaves the caret after the new token, so Left then steps back over it. With
        // tokens 1 and 2 selected, plain Left goes to gap 1 and plain Right to gap 3 instead of
        // moving one step.
        if (commitPending())
            edited();
        moveCaret(!shift && hasSelection() ? selectionStart() : m_caret - 1, shift);
        return;
    case Qt::Key_Right:
        if (commitPending())
            edited();
        moveCaret(!shift && hasSelection() ? selectionStart() + selectionLength() : m_caret + 1, shift);
        return;
    case Qt::Key_Home:
        if (commitPending())
            edited();
        moveCaret(0, shift);
        return;
    case Qt::Key_End:
        if (commitPending())
            edited();
        moveCaret(int(m_tokens.size()), shift);
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // These carry control characters as text, so the typing branch below would accept the
        // event and the parent would never get it.
        event->ignore();
        return;
    default:
        break;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        setSelection(0, int(m_tokens.size()));
        return;
    }
    const QString text = event->text();
    if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        typeText(text);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TokenField::inputMethodEvent(QInputMethodEvent* event)
{
    // Committed input-method text takes the same path as keys, so a comma in it also ends a token.
    if (!event->commitString().isEmpty())
        typeText(event->commitString());
    event->accept();
}

QVariant TokenField::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The rectangle is asked for in widget coordinates, hence the subtracted scroll.
    if (query == Qt::ImCursorRectangle)
        return QRect(gapX(m_caret) - m_scroll, kMargin, 1, height() - 2 * kMargin);
    if (query == Qt::ImEnabled)
        return true;
    return QWidget::inputMethodQuery(query);
}

void TokenField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Committing shifts token indexes and positions, so it has to come before the hit test.
    if (commitPending())
        edited();
    const QPoint pos = event->position().toPoint();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    m_pressedToken = tokenAt(pos);
    m_pressPos = pos;
    m_dragging = false;
    if (m_pressedToken >= 0 && !shift) {
        const bool inSelection = hasSelection() && m_pressedToken >= selectionStart()
            && m_pressedToken < selectionStart() + selectionLength();
        // A press inside the selection keeps it, so that a drag can move all of its tokens. A
        // release without a drag narrows it to the pressed one.
        if (!inSelection)
            setSelection(m_pressedToken, 1);
    } else {
        moveCaret(gapAt(pos), shift);
    }
}

void TokenField::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressedToken < 0)
        return;
    const QPoint pos = event->position().toPoint();
    // Small movements of the hand during a click don't start a drag; once started, it continues
    // even if the pointer returns.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    m_dropGap = gapAt(pos);
    update();
}

void TokenField::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The drag state is reset before any of the returns below, so the next press starts afresh.
    const bool dragging = m_dragging;
    m_dragging = false;
    const int pressed = m_pressedToken;
    m_pressedToken = -1;
    if (!dragging) {
        if (pressed >= 0 && !(event->modifiers() & Qt::ShiftModifier))
            setSelection(pressed, 1);
        update();
        return;
    }
    const int gap = gapAt(event->position().toPoint());
    const int first = selectionStart();
    const int count = selectionLength();
    m_dropGap = -1;
    // A drop inside the dragged tokens moves nothing.
    if (count == 0 || (gap >= first && gap <= first + count)) {
        update();
        return;
    }
    const QStringList moved = m_tokens.mid(first, count);
    m_tokens.remove(first, count);
    // The gap was counted with the dragged tokens still in the list. Dragging A, B of A, B, C, D
    // to gap 3 gives 3 - 2 = 1 and the order C, A, B, D; the moved tokens stay selected.
    const int at = gap > first ? gap - count : gap;
    for (int i = 0; i < moved.size(); ++i)
        m_tokens.insert(at + i, moved.at(i));
    m_anchor = at;
    m_caret = at + count;
    relayout();
    edited();
}

void TokenField::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Frame and caret are drawn according to the focus.
    update();
}

void TokenField::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    // A menu popping up (the token menu) leaves the field being edited.
    if (event->reason() != Qt::PopupFocusReason && commitPending())
        edited();
    update();
}

void TokenField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chips' vertical position and the scroll depend on the widget's size.
    relayout();
}
