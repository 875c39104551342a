#pragma once

#include <QWidget>

#include <memory>

class QBoxLayout;
class QLabel;
class QPushButton;

// An inline notice that a failed action leaves behind: a warning symbol, the message (at most three lines, plain
// text) and a button to dismiss it. Hidden while its text is empty; the owner clears the text on dismissal.
class MessageBar final : public QWidget
{
    Q_OBJECT

public:
    explicit MessageBar(QWidget* parent = nullptr);
    ~MessageBar() override;

    QString text() const;
    void setText(const QString& text);
    QPushButton* dismissButton() const { return m_dismiss; }

    // Adds the bar at the end of `layout` lying over the top of what comes next, instead of taking room there: it
    // showing, changing its text or going moves nothing the layout holds. For a bar beside a list of rows with
    // buttons: a message that pushed the rows down would put another row under the pointer that just pressed one,
    // and a second press would act on it. Bars added one after another lie one under the other. The bar becomes a
    // child of the layout's widget; `layout` must be installed.
    void addLyingOver(QBoxLayout* layout);

signals:
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Place;
    class PlaceItem;

    QLabel* m_label;
    QPushButton* m_dismiss;
    // Where the bar lies when it lies over a layout, shared with the layout's item for it and the bars beside it.
    std::shared_ptr<Place> m_place;
};
