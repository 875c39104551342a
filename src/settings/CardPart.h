#pragma once

#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

// A piece of a card drawn from a record and drawn again only when the record changed; a record drawn as nothing (a
// null widget) leaves the piece hidden, taking no room. For what the user reads (a status line, an error, a notice):
// a redrawn piece is made of new widgets, so the fields and choices the user works in are kept by the card itself.
// `Record` compares with ==.
template<class Record> class CardPart final : public QWidget
{
public:
    using Draw = std::function<QWidget*(const Record&, QWidget* parent)>;

    explicit CardPart(Draw draw, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_draw(std::move(draw))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        setVisible(false);
    }

    void draw(const Record& record)
    {
        if (m_record && *m_record == record)
            return;
        m_record = record;
        QWidget* drawn = m_draw(record, this);
        if (m_drawn) {
            // The old drawing may be delivering the click that led here; until it goes it is out of the tree, so no
            // look-up by name finds it.
            layout()->removeWidget(m_drawn);
            m_drawn->hide();
            m_drawn->setParent(nullptr);
            m_drawn->deleteLater();
        }
        m_drawn = drawn;
        if (m_drawn)
            layout()->addWidget(m_drawn);
        setVisible(m_drawn != nullptr);
        // A layout shows a widget added to a shown parent only on a later turn: until then the piece would be empty.
        if (m_drawn && isVisible())
            m_drawn->show();
    }

    QWidget* drawn() const { return m_drawn; }

private:
    Draw m_draw;
    std::optional<Record> m_record;
    QWidget* m_drawn = nullptr;
};
