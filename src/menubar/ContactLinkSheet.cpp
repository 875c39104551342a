#include "menubar/ContactLinkSheet.h"

#include "menubar/MenuBarPanelState.h"
#include "menubar/MenuRows.h"
#include "menubar/ProposalController.h"
#include "ui/AppFont.h"
#include "ui/Divider.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/RecordRows.h"
#include "ui/SymbolLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;
} // namespace

ContactLinkSheet::ContactLinkSheet(ProposalController* controller, MenuBarPanelState& state, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_state(state)
    , m_search(new QLineEdit(this))
    , m_coalesce(new QTimer(this))
{
    m_coalesce->setSingleShot(true);
    m_coalesce->setInterval(0);
    connect(m_coalesce, &QTimer::timeout, this, &ContactLinkSheet::refresh);
    setObjectName(u"contactLinkSheet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 14, 14, 14);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(colorText(u"Link Contact"_s, 14, QFont::DemiBold, QorvTheme::foreground()));
    m_header = titles;
    header->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName(u"closeButton"_s);
    close->setAutoRaise(true);
    close->setIcon(Icon::icon(u"xmark.circle.fill"_s, QorvTheme::muted().resolve(QorvTheme::appearanceOf(this)), 18));
    connect(close, &QToolButton::clicked, this, [this] {
        if (m_controller)
            m_controller->closeLinking();
    });
    header->addWidget(close);
    layout->addLayout(header);
    layout->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(14, 14, 14, 14);
    body->setSpacing(10);
    m_search->setObjectName(u"contactSearch"_s);
    m_search->setPlaceholderText(u"Search CRM contacts"_s);
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.setContactSearch(text); });
    body->addWidget(m_search);
    auto* scroll = m_scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(300);
    auto* listWidget = column(0);
    auto* list = static_cast<QVBoxLayout*>(listWidget->layout());
    m_empty = emptyText(QString());
    m_empty->setContentsMargins(0, 4, 0, 0);
    list->addWidget(m_empty);
    m_rows = std::make_unique<RecordRows<ContactLinkRow>>(
        list, 1, listWidget, [](const ContactLinkRow& contact) { return contact.id; },
        [this](const ContactLinkRow& contact, QWidget*) { return dividedRow(contactRow(contact), u"contactRow"_s); });
    scroll->setWidget(listWidget);
    body->addWidget(scroll);
    layout->addLayout(body);
    layout->addStretch(1);

    if (controller)
        connect(controller, &ProposalController::contactsChanged, this, &ContactLinkSheet::scheduleRefresh);
    connect(&state, &MenuBarPanelState::contactLinkChanged, this, &ContactLinkSheet::scheduleRefresh);
    refresh();
}

void ContactLinkSheet::scheduleRefresh()
{
    if (!m_coalesce->isActive())
        m_coalesce->start();
}

void ContactLinkSheet::refresh()
{
    if (m_search->text() != m_state.contactSearch())
        m_search->setText(m_state.contactSearch());
    while (m_header->count() > 1) {
        QLayoutItem* item = m_header->takeAt(1);
        delete item->widget();
        delete item;
    }
    if (const auto& proposal = m_state.linkingProposal())
        m_header->addWidget(colorText(proposal->title, 11.5, QFont::Normal, QorvTheme::muted(), 1));

    const QList<ContactLinkRow> contacts = m_controller ? m_controller->contacts() : QList<ContactLinkRow>();
    m_empty->setText(m_controller ? m_controller->contactsEmptyText() : u"No CRM contacts available."_s);
    m_empty->setVisible(contacts.isEmpty());
    m_rows->sync(contacts);
    const auto& rows = m_rows->rows();
    for (qsizetype i = 0; i < rows.size(); ++i)
        showDividerUnder(rows.at(i), i + 1 < rows.size());
    // The list takes the height of its rows, up to its maximum: a scroll area keeps the size its content asked for
    // when it was set, so the contacts of a read that came after it showed one row high.
    m_scroll->setMinimumHeight(std::min(m_scroll->maximumHeight(), m_scroll->widget()->sizeHint().height()));
}

ContactLinkSheet::~ContactLinkSheet() = default;

QWidget* ContactLinkSheet::contactRow(const ContactLinkRow& contact)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    auto* icon = new SymbolLabel(u"person.crop.circle"_s, QorvTheme::primary(), 16);
    icon->setFixedWidth(20);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = column(2);
    texts->layout()->addWidget(colorText(contact.name, 12.5, QFont::DemiBold, QorvTheme::foreground(), 1));
    texts->layout()->addWidget(colorText(contact.detail.isEmpty() ? contact.platforms : contact.detail, 11.5,
                                         QFont::Normal, QorvTheme::muted(), 2));
    row->addWidget(texts, 1);
    auto* select = new QPushButton(u"Select"_s);
    select->setObjectName(u"selectButton"_s);
    select->setFont(AppFont::ui(11.5));
    connect(select, &QPushButton::clicked, this, [this, id = contact.id] {
        if (m_controller)
            m_controller->selectContact(id);
    });
    row->addWidget(select, 0, Qt::AlignTop);
    return line;
}
