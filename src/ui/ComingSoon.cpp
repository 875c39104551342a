#include "ui/ComingSoon.h"

#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"

#include <QBoxLayout>
#include <QLabel>

ComingSoon::ComingSoon(const QString& title, const QString& icon, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QWidget(this);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    stack->addWidget(new SymbolLabel(icon, QorvTheme::muted(), 46, column), 0, Qt::AlignHCenter);

    auto* heading = new QLabel(title, column);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(AppFont::serif(22, QFont::DemiBold));
    stack->addWidget(heading, 0, Qt::AlignHCenter);

    auto* note = new QLabel(QStringLiteral("Porting from the Qorv web app…"), column);
    note->setFont(AppFont::ui(13));
    note->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(note, 0, Qt::AlignHCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column, 0, Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
