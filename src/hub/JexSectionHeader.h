#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// The bar above a hub list: the module's title and count, a search field that reports every edit as it stands, and
// one action button.
class JexSectionHeader final : public QWidget
{
    Q_OBJECT

public:
    JexSectionHeader(const QString& title, const QString& searchPlaceholder, const QString& actionTitle,
                     const QString& actionIcon, QWidget* parent = nullptr);

    void setCount(const QString& count);
    QLineEdit* searchField() const { return m_search; }
    QPushButton* actionButton() const { return m_action; }

signals:
    void searchEdited(const QString& search);
    void actionTriggered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_count;
    QLineEdit* m_search;
    QPushButton* m_action;
};
