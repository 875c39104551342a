#include "ui/ThemeTint.h"

#include "ui/QorvTheme.h"

#include <QEvent>
#include <QWidget>

namespace {
// Lives as a child of the widget it colours and watches its events; the colours go with the widget.
class AppearanceFollower final : public QObject
{
public:
    AppearanceFollower(QWidget* widget, const QString& key)
        : QObject(widget)
        , m_widget(widget)
    {
        setObjectName(key);
        widget->installEventFilter(this);
    }

    void setApply(std::function<void(Appearance)> apply)
    {
        m_apply = std::move(apply);
        m_applied = QorvTheme::appearanceOf(m_widget);
        m_apply(m_applied);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_widget)
            return false;
        if (event->type() == ThemeTint::appearanceChangeEvent()) {
            reapply();
            return false;
        }
        switch (event->type()) {
        case QEvent::ApplicationPaletteChange:
        case QEvent::PaletteChange:
        case QEvent::ParentChange:
        case QEvent::Show:
            reapply();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void reapply()
    {
        // Applying sets the palette again; the appearance it was applied for stops that from repeating.
        if (const Appearance now = QorvTheme::appearanceOf(m_widget); now != m_applied) {
            m_applied = now;
            m_apply(now);
        }
    }

    QWidget* m_widget;
    std::function<void(Appearance)> m_apply;
    Appearance m_applied = Appearance::Light;
};

void install(QWidget* widget, const QString& key, std::function<void(Appearance)> apply)
{
    auto* follower = widget->findChild<AppearanceFollower*>(key, Qt::FindDirectChildrenOnly);
    if (!follower)
        follower = new AppearanceFollower(widget, key);
    follower->setApply(std::move(apply));
}
} // namespace

void ThemeTint::setColor(QWidget* widget, QPalette::ColorRole role, const ThemeColor& color)
{
    install(widget, QStringLiteral("themeTint.role.%1").arg(int(role)), [widget, role, color](Appearance appearance) {
        QPalette palette = widget->palette();
        palette.setColor(role, color.resolve(appearance));
        widget->setPalette(palette);
    });
}

void ThemeTint::setStyleSheet(QWidget* widget, std::function<QString(Appearance)> sheet)
{
    install(widget, QStringLiteral("themeTint.styleSheet"),
            [widget, sheet = std::move(sheet)](Appearance appearance) { widget->setStyleSheet(sheet(appearance)); });
}

void ThemeTint::seeThrough(QWidget* field)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
}

void ThemeTint::follow(QWidget* widget, const QString& key, std::function<void(Appearance)> apply)
{
    install(widget, QStringLiteral("themeTint.") + key, std::move(apply));
}

QEvent::Type ThemeTint::appearanceChangeEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}
