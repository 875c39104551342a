#include "dev/projects/DevProjectRail.h"

#include "dev/kit/DevButton.h"
#include "dev/projects/DevProjectListModel.h"
#include "dev/projects/DevProjectRowDelegate.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/Divider.h"
#include "ui/FocusOutline.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace DevProjectRailLooks {
DevLook squareLook(const QString& symbol, bool primary)
{
    DevLook look;
    look.symbol = symbol;
    look.symbolSize = 10.5;
    look.content = primary ? ThemeColor::fixed(0xFFFFFF) : QorvTheme::muted();
    look.fill = primary ? QorvTheme::primaryBtn() : QorvTheme::panel();
    look.stroke = primary ? std::nullopt : std::optional<ThemeColor>(QorvTheme::border());
    look.width = 22;
    look.height = 22;
    look.radius = 6;
    return look;
}

DevLook scopeLook(bool selected)
{
    DevLook look;
    look.font = AppFont::ui(10.8, selected ? QFont::DemiBold : QFont::Normal);
    look.content = selected ? QorvTheme::primary() : QorvTheme::muted();
    look.fill = selected ? QorvTheme::primary() : QorvTheme::panelSecondary();
    look.fillOpacity = selected ? 0.12 : 1.0;
    look.stroke = selected ? QorvTheme::primary() : QorvTheme::border();
    look.strokeOpacity = selected ? 0.25 : 1.0;
    look.radius = -1;
    look.paddingX = 4;
    look.height = 24;
    return look;
}

// The search box: a rounded field on the panel colour with a border.
class SearchBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Appearance appearance = QorvTheme::appearanceOf(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
        painter.fillPath(path, QorvTheme::panel().resolve(appearance));
        painter.setPen(QPen(QorvTheme::border().resolve(appearance), 1));
        painter.drawPath(path);
    }
};

class HeaderBand final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QorvTheme::panelSecondary().resolve(QorvTheme::appearanceOf(this)));
    }
};
} // namespace DevProjectRailLooks

using namespace DevProjectRailLooks;

DevProjectRail::DevProjectRail(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_model(new DevProjectListModel(controller, this))
    , m_list(new QListView(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    auto* scopes = new QHBoxLayout;
    scopes->setContentsMargins(6, 6, 6, 6);
    scopes->setSpacing(4);
    for (TerminalWorkspaceScope scope : allTerminalWorkspaceScopes()) {
        auto* chip = new DevButton(scopeLook(false), this);
        chip->setText(terminalWorkspaceScopeChipLabel(scope));
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setMinimumWidth(0);
        connect(chip, &QAbstractButton::clicked, controller, [controller, scope] { controller->setScope(scope); });
        scopes->addWidget(chip, 1);
        m_scopes << chip;
    }
    column->addLayout(scopes);
    column->addWidget(new Divider(Qt::Horizontal, QorvTheme::border(), 1.0, this));

    m_list->setModel(m_model);
    // A stop of its own: the arrows move through the projects.
    FocusOutline::install(m_list, QStringLiteral("Projects"));
    m_list->setItemDelegate(new DevProjectRowDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setUniformItemSizes(false);
    m_list->setContentsMargins(0, 7, 0, 7);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        const DevRailRow& row = m_model->row(index.row());
        if (row.kind == DevRailRow::Kind::Project)
            m_controller->selectProject(row.project.id);
    });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex index = m_list->indexAt(point);
        if (!index.isValid() || m_model->row(index.row()).kind != DevRailRow::Kind::Project)
            return;
        QMenu* menu = makeProjectMenu(m_model->row(index.row()).project.id, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_list->viewport()->mapToGlobal(point));
    });
    column->addWidget(m_list, 1);
    // The list was made first, before the header and the chips above it: Tab reaches it after them.
    QWidget::setTabOrder(m_scopes.constLast(), m_list);

    connect(controller, &DevWorkspaceController::searchFocusRequested, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::listsChanged,
                         &DevWorkspaceController::selectionChanged })
        connect(controller, signal, this, &DevProjectRail::refresh);
    refresh();
}

QWidget* DevProjectRail::makeHeader()
{
    auto* band = new HeaderBand(this);
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(9, 8, 9, 8);
    column->setSpacing(7);

    const WorkConsoleContext& context = m_controller->context();
    // The rail is too narrow for any console's name beside the count and the two buttons, or for its subtitle on one
    // line: the name has the band's whole width on its line, the subtitle wraps under it, and the count and the
    // buttons end the band's next line.
    auto* title = new QHBoxLayout;
    title->setSpacing(7);
    auto* icon = new SymbolLabel(context.icon, QorvTheme::primary(), 12, band);
    title->addWidget(icon);
    auto* heading
        = new ClampedText(context.title, AppFont::ui(12.5, QFont::DemiBold), QorvTheme::foreground(), 1, band);
    heading->setObjectName(QStringLiteral("railTitle"));
    // Cut with an ellipsis only where a name is longer than any console's, and then whole in its tooltip.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->setToolTip(heading->text());
    title->addWidget(heading, 1);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addLayout(title);

    const int indent = icon->sizeHint().width() + title->spacing();
    auto* subtitleLine = new QHBoxLayout;
    subtitleLine->addSpacing(indent);
    auto* subtitle = new ClampedText(context.subtitle, AppFont::ui(9.5), QorvTheme::muted(), 0, band);
    subtitle->setObjectName(QStringLiteral("railSubtitle"));
    subtitle->setWholeWords(true);
    subtitleLine->addWidget(subtitle, 1);
    titles->addLayout(subtitleLine);

    auto* under = new QHBoxLayout;
    under->setSpacing(7);
    under->addStretch(1);
    m_count = new TextLabel(QStringLiteral("0"), AppFont::mono(10.3), TextLabel::Tone::Muted, band);
    under->addWidget(m_count);
    m_add = new DevButton(squareLook(QStringLiteral("plus"), true), band);
    m_add->setToolTip(QStringLiteral("Add project"));
    connect(m_add, &QAbstractButton::clicked, m_controller, &DevWorkspaceController::beginCreateProject);
    under->addWidget(m_add);
    m_edit = new DevButton(squareLook(QStringLiteral("slider.horizontal.3"), false), band);
    m_edit->setToolTip(QStringLiteral("Edit selected project"));
    connect(m_edit, &QAbstractButton::clicked, m_controller, [controller = m_controller] {
        if (const OpsProjectRow* project = controller->selectedProject())
            controller->beginEditProject(project->id);
    });
    under->addWidget(m_edit);
    column->addLayout(titles);
    column->addLayout(under);

    auto* search = new SearchBox(band);
    search->setFixedHeight(26);
    auto* row = new QHBoxLayout(search);
    row->setContentsMargins(7, 0, 7, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolLabel(QStringLiteral("magnifyingglass"), QorvTheme::muted(), 10.5, search));
    m_search = new QLineEdit(search);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Projects"));
    m_search->setFont(AppFont::ui(11.5));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    ThemeTint::seeThrough(m_search);
    connect(m_search, &QLineEdit::textChanged, m_controller, &DevWorkspaceController::setSearch);
    row->addWidget(m_search, 1);
    FocusOutline::around(m_search, search, 7);
    row->addWidget(new TextLabel(QStringLiteral("\u2303\u21E7K"), AppFont::mono(9.5), TextLabel::Tone::Muted, search));
    column->addWidget(search);
    return band;
}

QMenu* DevProjectRail::makeProjectMenu(const QString& projectId, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QColor color = QorvTheme::foreground().resolve(QorvTheme::appearanceOf(this));
    connect(menu->addAction(Icon::icon(QStringLiteral("slider.horizontal.3"), color), QStringLiteral("Edit Project")),
            &QAction::triggered, m_controller,
            [controller = m_controller, projectId] { controller->beginEditProject(projectId); });
    connect(menu->addAction(Icon::icon(QStringLiteral("folder"), color), QStringLiteral("Open Folder")),
            &QAction::triggered, m_controller,
            [controller = m_controller, projectId] { controller->openProjectFolder(projectId); });
    connect(menu->addAction(Icon::icon(QStringLiteral("terminal"), color), QStringLiteral("New Terminal Here")),
            &QAction::triggered, m_controller,
            [controller = m_controller, projectId] { controller->newTerminalHere(projectId); });
    return menu;
}

void DevProjectRail::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const QList<TerminalWorkspaceScope>& scopes = allTerminalWorkspaceScopes();
    for (qsizetype i = 0; i < scopes.size(); ++i)
        m_scopes.at(i)->setLook(scopeLook(scopes.at(i) == state.scope));
    m_count->setText(QString::number(m_model->projectCount()));
    m_edit->setEnabled(m_controller->selectedProject() != nullptr);
    if (m_search->text() != state.search)
        m_search->setText(state.search);
}

void DevProjectRail::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}
