#pragma once

#include "ui/KeyedRows.h"
#include "ui/RowFocus.h"

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <utility>

// A record and the key its row is kept by.
template<class Record> struct RecordSeed
{
    QString id;
    Record record;

    bool operator==(const RecordSeed& other) const { return id == other.id && record == other.record; }
};

// One record drawn as a row by a function, and drawn again only when the record changed. For rows simple enough to
// draw anew as a whole; which rows stay, go or move is KeyedRows' job. The row takes the drawn widget's object name,
// so a row is found by the name its drawing gives it.
template<class Record> class RecordRow final : public QWidget
{
public:
    using Draw = std::function<QWidget*(const Record&, QWidget*)>;

    RecordRow(const RecordSeed<Record>& seed, Draw draw, QWidget* parent)
        : QWidget(parent)
        , m_seed(seed)
        , m_draw(std::move(draw))
        , m_drawn(m_draw(seed.record, this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_drawn);
        setObjectName(m_drawn->objectName());
    }

    const RecordSeed<Record>& seed() const { return m_seed; }
    void setSeed(const RecordSeed<Record>& seed)
    {
        m_seed = seed;
        QWidget* drawn = m_draw(seed.record, this);
        delete layout()->replaceWidget(m_drawn, drawn);
        // A layout shows a widget added to a shown parent only on the next turn: until then the row would be empty,
        // and a list scrolled near its end would jump.
        if (isVisible() && !(drawn->isHidden() && drawn->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            drawn->show();
        RowFocus::carry(m_drawn, drawn);
        // The old drawing may be inside one of its buttons' signals: it goes on the next turn of the loop, and until
        // then it is out of the tree, so no look-up by name finds it.
        m_drawn->hide();
        m_drawn->setParent(nullptr);
        m_drawn->deleteLater();
        m_drawn = drawn;
        setObjectName(m_drawn->objectName());
    }

    QWidget* drawn() const { return m_drawn; }

private:
    RecordSeed<Record> m_seed;
    Draw m_draw;
    QWidget* m_drawn;
};

// The rows of a list of records in a box layout from position `first` on, kept by `key`: a record that did not change
// keeps its row untouched, a changed one is drawn again in its place. Records with the same key are told apart by
// their order among them.
template<class Record> class RecordRows final
{
public:
    using Key = std::function<QString(const Record&)>;
    using Draw = typename RecordRow<Record>::Draw;

    RecordRows(QBoxLayout* layout, int first, QWidget* parent, Key key, Draw draw)
        : m_key(std::move(key))
        , m_rows(layout, first, [parent, draw = std::move(draw)](const RecordSeed<Record>& seed) {
            return new RecordRow<Record>(seed, draw, parent);
        })
    {
    }

    void sync(const QList<Record>& records)
    {
        QList<RecordSeed<Record>> seeds;
        seeds.reserve(records.size());
        QHash<QString, int> seen;
        for (const Record& record : records) {
            QString key = m_key(record);
            if (const int repeat = seen[key]++; repeat > 0)
                key += QLatin1Char('\n') + QString::number(repeat);
            seeds.append({ key, record });
        }
        m_rows.sync(seeds);
    }

    // Hides the rows whose records `shown` turns down and shows the others: a filter over the rows of the last
    // sync() (a search) makes and drops no row, so typing it costs no widgets.
    void filter(const std::function<bool(const Record&)>& shown)
    {
        const RowsLaidOutOnce once(m_rows.layout());
        for (RecordRow<Record>* row : m_rows.rows()) {
            const bool visible = shown(row->seed().record);
            if (row->isHidden() == visible)
                row->setVisible(visible);
        }
    }

    const QList<RecordRow<Record>*>& rows() const { return m_rows.rows(); }
    // The rows shown, with those waiting in their places for the pointer to leave (KeyedRows).
    int count() const { return int(m_rows.rows().size()); }
    bool isHolding() const { return m_rows.isHolding(); }
    void setAfterHold(std::function<void()> afterHold) { m_rows.setAfterHold(std::move(afterHold)); }

private:
    Key m_key;
    KeyedRows<RecordSeed<Record>, RecordRow<Record>> m_rows;
};

// One record drawn in a layout of its own, drawn again only when it changed.
template<class Record> class RecordBlock final
{
public:
    RecordBlock(QBoxLayout* layout, QWidget* parent, typename RecordRow<Record>::Draw draw)
        : m_rows(
            layout, 0, parent, [](const Record&) { return QString(); }, std::move(draw))
    {
    }

    void show(const Record& record) { m_rows.sync({ record }); }
    QWidget* drawn() const { return m_rows.rows().isEmpty() ? nullptr : m_rows.rows().constFirst()->drawn(); }

private:
    RecordRows<Record> m_rows;
};
