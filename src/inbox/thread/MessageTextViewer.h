#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QPlainTextEdit;

// The whole text of a long message in a window of its own: read-only, scrollable, selectable. Only what scrolls into
// view is laid out: the text is held as paragraphs of at most blockLimit characters (a longer one is split where a
// line may break), each laid out when it is first seen, and a copied selection gives back the message's own
// characters.
class MessageTextViewer final : public QDialog
{
    Q_OBJECT

public:
    static constexpr qsizetype blockLimit = 4000;

    explicit MessageTextViewer(const QString& text, QWidget* parent = nullptr);
    ~MessageTextViewer() override;

    const QString& text() const { return m_text; }
    QPlainTextEdit* view() const { return m_view; }
    // The message's characters between two positions of the view's document.
    QString originalText(qsizetype from, qsizetype to) const;

private:
    // The position in the message of a position in the view's document.
    qsizetype originalPosition(qsizetype shown) const;

    QString m_text;
    // Positions in the view's document, ascending: breaks inserted between two characters of the message, and breaks
    // that stand for a CR LF pair of it. (A break that stands for a space keeps its position.)
    QList<qsizetype> m_inserted;
    QList<qsizetype> m_dropped;
    QPlainTextEdit* m_view;
};
