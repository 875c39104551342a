#pragma once

#include <QWidget>

class QAbstractButton;

// The frame of one inspector section: its title in capitals beside a disclosure arrow, and the content 7 px below,
// shown only while expanded. It has no background of its own and takes the full width.
class InspectorCard final : public QWidget
{
    Q_OBJECT

public:
    InspectorCard(const QString& title, QWidget* content, bool expanded, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QWidget* content() const { return m_content; }
    QAbstractButton* header() const { return m_header; }

signals:
    // The user toggled the disclosure.
    void toggled(bool expanded);

private:
    QString m_title;
    QWidget* m_content;
    QAbstractButton* m_header;
    bool m_expanded;
};
