#pragma once

#include <QWidget>

class QLabel;

// The day label between the messages of two days: the label upper-cased, centred on a small capsule.
class DateSeparator final : public QWidget
{
    Q_OBJECT

public:
    explicit DateSeparator(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    // The label as shown: upper-cased by the Unicode rules, whatever the locale.
    static QString shownText(const QString& text);

private:
    QLabel* m_label;
};
