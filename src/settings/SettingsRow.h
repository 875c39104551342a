#pragma once

#include <QWidget>

class QLabel;
class QVBoxLayout;

// One labelled row inside a Settings card: the title (and a detail that wraps, when given and not empty) on the
// left taking the remaining width, the control at the trailing edge in at most 250 of width.
class SettingsRow final : public QWidget
{
    Q_OBJECT

public:
    SettingsRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent = nullptr);

    // An empty detail shows nothing under the title.
    void setDetail(const QString& detail);

    static constexpr int controlMaxWidth = 250;

private:
    QVBoxLayout* m_labels;
    QLabel* m_detail = nullptr;
};
