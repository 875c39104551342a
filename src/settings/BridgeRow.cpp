#include "settings/BridgeRow.h"

#include "settings/CardWidgets.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BridgeRow::BridgeRow(const QString& name, const QString& sub, bool connected, const QString& detail,
                     const QString& button, QWidget* parent)
    : QWidget(parent)
{
    // 38 high, and higher where the second line is a path or reason too long for one line: it wraps, where cut at
    // the button it ran on under it.
    setMinimumHeight(38);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_icon = new SymbolLabel(QStringLiteral("circle"), QorvTheme::muted(), 12, this);
    m_icon->setFixedWidth(16);
    row->addWidget(m_icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardWidgets::label(name, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), this));
    m_second = CardWidgets::label(QString(), AppFont::ui(10.5), QorvTheme::muted(), this);
    m_second->setMinimumWidth(0);
    m_second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_second->setWordWrap(true);
    texts->addWidget(m_second);
    row->addLayout(texts, 1);
    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_button);
    setState(sub, connected, detail, button);
}

void BridgeRow::setState(const QString& sub, bool connected, const QString& detail, const QString& button)
{
    const QString shown = detail.isEmpty() ? sub : detail;
    if (m_second->text() != shown) {
        m_second->setText(shown);
        m_second->setToolTip(shown);
    }
    if (m_button->text() != button)
        m_button->setText(button);
    if (m_connected == connected)
        return;
    m_connected = connected;
    m_icon->setSymbol(connected ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("circle"),
                      connected ? CardWidgets::successGreen() : QorvTheme::muted());
    ThemeTint::setColor(m_second, QPalette::WindowText, connected ? QorvTheme::foreground() : QorvTheme::muted());
    if (connected)
        CardWidgets::makePlain(m_button, QorvTheme::muted());
    else
        CardWidgets::makeFilled(m_button);
}

QString BridgeRow::shownLine() const
{
    return m_second->text();
}
