#include "dev/tabs/DevSrsPanel.h"

#include "dev/kit/DevCardKit.h"
#include "dev/tabs/DevSrsTab.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/ClampedText.h"
#include "ui/MessageBar.h"
#include "ui/PillButton.h"
#include "ui/RecordRows.h"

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
    m_empty = DevCardKit::emptyText(QStringLiteral("No SRS exists for this project yet."), this);
    m_document->addWidget(m_empty);
    m_blocks = std::make_unique<RecordRows<QPair<QString, QString>>>(
        m_document, 1, this, [](const QPair<QString, QString>& block) { return block.first; },
        [](const QPair<QString, QString>& block, QWidget* into) {
            return DevCardKit::textBlock(block.first, block.second, into);
        });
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
    const QList<QPair<QString, QString>> blocks = DevSrsTab::blocks(srs);
    m_empty->setVisible(blocks.isEmpty());
    m_blocks->sync(blocks);
    m_create->setColors(srs ? PillButton::secondaryColors() : PillButton::primaryColors());
}

QStringList DevSrsPanel::shownTexts() const
{
    QStringList texts;
    if (m_empty->isVisibleTo(this))
        texts << m_empty->text();
    for (const auto* row : m_blocks->rows()) {
        const QWidget* widget = row->drawn();
        QStringList parts;
        for (const ClampedText* text : widget->findChildren<ClampedText*>())
            parts << text->text();
        if (const auto* own = qobject_cast<const ClampedText*>(widget))
            parts << own->text();
        texts << parts.join(QLatin1Char('|'));
    }
    return texts;
}

DevSrsPanel::~DevSrsPanel() = default;

QList<QWidget*> DevSrsPanel::blockWidgets() const
{
    QList<QWidget*> blocks;
    for (const auto* row : m_blocks->rows())
        blocks << row->drawn();
    return blocks;
}

QString DevSrsPanel::errorText() const
{
    return m_error->text();
}
