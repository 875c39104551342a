#pragma once

#include <QList>
#include <QWidget>

class AvatarCache;
class CommandPaletteModel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// The command palette layer: a dimmed backdrop over the whole inbox and, centred on it, a panel with the search field
// over the list of matching contacts and actions, one of them highlighted. It draws the model and forwards the typed
// query, the arrow keys, Return, Escape, clicks on rows and on the backdrop; it never hides itself (the inbox removes
// it when the model asks to open, act or close).
class CommandPaletteView final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int panelWidth = 560;
    static constexpr int maxListHeight = 320;

    // The model outlives the view.
    // Contacts' pictures come from `avatars`; without it their tiles are drawn.
    explicit CommandPaletteView(CommandPaletteModel* model, AvatarCache* avatars = nullptr, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_field; }
    QWidget* panel() const { return m_panel; }
    // The row widgets, in the model's order.
    QList<QWidget*> rows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void highlight();
    void placePanel();

    CommandPaletteModel* m_model;
    AvatarCache* m_avatars;
    QWidget* m_panel;
    QLineEdit* m_field;
    QScrollArea* m_scroll;
    QWidget* m_listContent;
    QVBoxLayout* m_listLayout;
    QList<QWidget*> m_rows;
};
