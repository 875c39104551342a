#include "dev/DevSrsPanel.h"

#include "dev/DevCardKit.h"
#include "dev/DevSrsTab.h"
#include "dev/DevWorkspaceController.h"
#include "ui/ClampedText.h"
#include "ui/ClearLayoutLater.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

DevSrsPanel::DevSrsPanel(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_document = new QVBoxLayout;
    m_document->setSpacing(10);
    column->addLayout(m_document);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_create = DevCardKit::pill(QStringLiteral("Create SRS"), QStringLiteral("doc.badge.plus"), true, 32, this);
    m_propose = DevCardKit::pill(QStringLiteral("Propose Decision"), QStringLiteral("checkmark.seal"), false, 32, this);
    actions->addWidget(m_create);
    actions->addWidget(m_propose);
    actions->addStretch(1);
    column->addLayout(actions);
    m_error = new MessageBar(this);
    column->addWidget(m_error);

    connect(m_create, &QAbstractButton::clicked, this,
            [this] { m_error->setText(DevSrsTab(*m_controller).createSrs().error()); });
    connect(m_propose, &QAbstractButton::clicked, this,
            [this] { m_error->setText(DevSrsTab(*m_controller).proposeDecision().error()); });
    connect(m_error, &MessageBar::dismissRequested, this, [this] { m_error->setText(QString()); });
    connect(controller, &DevWorkspaceController::devRowsChanged, this, &DevSrsPanel::refresh);
    connect(controller, &DevWorkspaceController::selectionChanged, this, &DevSrsPanel::refresh);
    refresh();
}

void DevSrsPanel::refresh()
{
    // Both actions write for the selected project; without one they say why instead of doing nothing.
    const bool hasProject = m_controller->selectedProject() != nullptr;
    const QString why = hasProject ? QString() : QStringLiteral("Select a project first");
    for (PillButton* action : { m_create, m_propose }) {
        action->setEnabled(hasProject);
        action->setToolTip(why);
    }

    const std::optional<DevSRSRow>& srs = m_controller->state().devSRS;
    if (m_drawn && m_shown == srs)
        return;
    m_drawn = true;
    m_shown = srs;
    clearLayoutLater(m_document);
    const QList<QPair<QString, QString>> blocks = DevSrsTab::blocks(srs);
    if (blocks.isEmpty())
        m_document->addWidget(DevCardKit::emptyText(QStringLiteral("No SRS exists for this project yet."), this));
    for (const auto& [title, text] : blocks)
        m_document->addWidget(DevCardKit::textBlock(title, text, this));
    m_create->setColors(srs ? PillButton::secondaryColors() : PillButton::primaryColors());
}

QStringList DevSrsPanel::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_document->count(); ++i) {
        const QWidget* widget = m_document->itemAt(i)->widget();
        QStringList parts;
        for (const ClampedText* text : widget->findChildren<ClampedText*>())
            parts << text->text();
        if (const auto* own = qobject_cast<const ClampedText*>(widget))
            parts << own->text();
        texts << parts.join(QLatin1Char('|'));
    }
    return texts;
}

QString DevSrsPanel::errorText() const
{
    return m_error->text();
}
