#pragma once

#include <QWidget>

// One cell of the Ops tables: one line of text in a frame of fixed width, cut with an ellipsis when longer. The text
// comes from the shared tables: the cell keeps it as one plain, bounded line, so a stored megabyte is never measured.
// A header cell is 11 px semibold and muted whatever else is asked; a body cell is 12.5 px, semibold when bold, muted
// when muted. A cell aligned trailing (and vertically centred) keeps 16 px of room after its frame.
class ColText final : public QWidget
{
    Q_OBJECT

public:
    ColText(const QString& text, qreal width, Qt::Alignment align, bool header, bool muted, bool bold,
            QWidget* parent = nullptr);

    // The text as the cell keeps it: one plain line, bounded.
    QString text() const { return m_text; }
    QFont cellFont() const;
    bool drawsMuted() const { return m_header || m_muted; }
    // The text as drawn in the frame.
    QString drawnText() const { return m_drawn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_drawn;
    qreal m_width;
    Qt::Alignment m_align;
    bool m_header;
    bool m_muted;
    bool m_bold;
};
