#pragma once

#include <QString>
#include <QUuid>
#include <QWidget>

// One labelled figure. Every value gets a fresh id when it is built, so two stats with the same texts differ.
class Stat final
{
public:
    Stat(const QString& label, const QString& value, const QString& icon, const QString& sub = QString());

    QUuid id;
    QString label; // caption above the figure
    QString value; // the figure, already formatted
    QString icon; // symbol name at the caption's right end
    QString sub; // one line of detail under the figure; may be empty
};

// A stat on a glass card. It takes all the width it is offered and is as tall as its three lines, whether or not
// the detail line is empty.
class StatCard final : public QWidget
{
    Q_OBJECT

public:
    explicit StatCard(const Stat& stat, QWidget* parent = nullptr);

    const Stat& stat() const { return m_stat; }

private:
    Stat m_stat;
};
