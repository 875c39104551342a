#include "settings/BridgeRow.h"

#include "settings/CardWidgets.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BridgeRow::BridgeRow(const QString& name, const QString& sub, bool connected, const QString& detail,
                     const QString& button, QWidget* parent)
    : QWidget(parent)
    , m_shownLine(detail.isEmpty() ? sub : detail)
{
    setFixedHeight(38);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* icon = connected
        ? new SymbolLabel(QStringLiteral("checkmark.seal.fill"), CardWidgets::successGreen(), 12, this)
        : new SymbolLabel(QStringLiteral("circle"), QorvTheme::muted(), 12, this);
    icon->setFixedWidth(16);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(CardWidgets::label(name, AppFont::ui(12.5, QFont::Medium), QorvTheme::foreground(), this));
    QLabel* second = CardWidgets::label(m_shownLine, AppFont::ui(10.5),
                                        connected ? QorvTheme::foreground() : QorvTheme::muted(), this);
    second->setToolTip(m_shownLine);
    second->setMinimumWidth(0);
    second->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(second);
    row->addLayout(texts, 1);
    m_button = connected ? CardWidgets::plainButton(button, QorvTheme::muted(), this)
                         : CardWidgets::filledButton(button, this);
    row->addWidget(m_button);
}

QString BridgeRow::shownLine() const
{
    return m_shownLine;
}
