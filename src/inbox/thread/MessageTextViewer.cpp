#include "inbox/thread/MessageTextViewer.h"

#include "ui/AppFont.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr qreal textSize = 13;
constexpr int margin = 12;
constexpr QSize initialSize(560, 640);

// The view's text, whose selection copies as the message's characters.
class TextView final : public QPlainTextEdit
{
public:
    TextView(const MessageTextViewer* viewer, QWidget* parent)
        : QPlainTextEdit(parent)
        , m_viewer(viewer)
    {
    }

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        const QTextCursor cursor = textCursor();
        auto* mime = new QMimeData;
        mime->setText(m_viewer->originalText(cursor.selectionStart(), cursor.selectionEnd()));
        return mime;
    }

private:
    const MessageTextViewer* m_viewer;
};
} // namespace

MessageTextViewer::MessageTextViewer(const QString& text, QWidget* parent)
    : QDialog(parent)
    , m_text(text)
    , m_view(new TextView(this, this))
{
    setObjectName(QStringLiteral("messageTextViewer"));
    setWindowTitle(QStringLiteral("Message"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(initialSize);

    // A paragraph is laid out as one piece the moment any of it shows: a long one is cut into blocks, at a space near
    // the end of each stretch (the space becomes the break), else between two graphemes (a break is inserted).
    QString shown;
    shown.reserve(text.size() + text.size() / blockLimit + 1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? text.size() : end + 1;
        qsizetype from = start;
        while (end - from > blockLimit) {
            const qsizetype limit = from + blockLimit;
            qsizetype space = limit - 1;
            while (space > limit - blockLimit / 4 && !text.at(space).isSpace())
                --space;
            if (text.at(space).isSpace()) {
                shown += QStringView(text).mid(from, space - from);
                shown += QLatin1Char('\n');
                from = space + 1;
                continue;
            }
            constexpr qsizetype window = 16;
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme,
                                          QStringView(text).mid(limit - window, 2 * window));
            graphemes.setPosition(window);
            const qsizetype back
                = graphemes.isAtBoundary() ? 0 : window - qMax<qsizetype>(0, graphemes.toPreviousBoundary());
            shown += QStringView(text).mid(from, limit - back - from);
            m_inserted << shown.size();
            shown += QLatin1Char('\n');
            from = limit - back;
        }
        // The document keeps a line break written as CR LF as one character.
        if (end - from >= 2 && text.at(end - 1) == QLatin1Char('\n') && text.at(end - 2) == QLatin1Char('\r')) {
            shown += QStringView(text).mid(from, end - 2 - from);
            m_dropped << shown.size();
            shown += QLatin1Char('\n');
        } else {
            shown += QStringView(text).mid(from, end - from);
        }
        start = end;
    }

    m_view->setObjectName(QStringLiteral("messageText"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_view->setFont(AppFont::ui(textSize));
    m_view->setPlainText(shown);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(m_view);
}

MessageTextViewer::~MessageTextViewer() = default;

qsizetype MessageTextViewer::originalPosition(qsizetype shown) const
{
    const auto before = [shown](const QList<qsizetype>& positions) {
        return std::lower_bound(positions.cbegin(), positions.cend(), shown) - positions.cbegin();
    };
    return shown - before(m_inserted) + before(m_dropped);
}

QString MessageTextViewer::originalText(qsizetype from, qsizetype to) const
{
    const qsizetype start = originalPosition(from);
    return m_text.mid(start, qMax<qsizetype>(0, originalPosition(to) - start));
}
