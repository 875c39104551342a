#include "dev/browser/DevBrowserBugSheet.h"

#include "browserqa/ChromiumBrowserController.h"
#include "dev/browser/DevBrowserEvidencePreview.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/kit/DevSurface.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/FocusOutline.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace DevBrowserBugSheetParts {
const QList<std::pair<QString, QString>> severities { { QStringLiteral("high"), QStringLiteral("High") },
                                                      { QStringLiteral("medium"), QStringLiteral("Medium") },
                                                      { QStringLiteral("low"), QStringLiteral("Low") } };

QLabel* caption(const QString& text, QWidget* parent)
{
    return new TextLabel(text, AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, parent);
}

// A one-line field in the sheet's rounded box.
QLineEdit* field(const QString& placeholder, qreal fontSize, int height, QWidget* parent, QWidget** box)
{
    auto* frame = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, parent);
    frame->setFixedHeight(height);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(9, 0, 9, 0);
    auto* edit = new QLineEdit(frame);
    edit->setFrame(false);
    edit->setFont(AppFont::ui(fontSize));
    edit->setPlaceholderText(placeholder);
    ThemeTint::seeThrough(edit);
    layout->addWidget(edit);
    FocusOutline::around(edit, frame, 7);
    *box = frame;
    return edit;
}
} // namespace DevBrowserBugSheetParts

using namespace DevBrowserBugSheetParts;

DevBrowserBugSheet::DevBrowserBugSheet(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(new TextLabel(QStringLiteral("Submit Browser Bug"), AppFont::ui(18, QFont::DemiBold),
                                    TextLabel::Tone::Foreground, this));
    auto* subtitle = new TextLabel(
        QStringLiteral("Creates a project task with URL, screenshot, console errors, failed requests, and your note."),
        AppFont::ui(12), TextLabel::Tone::Muted, this);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    m_badge = new TextLabel(QString(), AppFont::ui(10, QFont::DemiBold), TextLabel::Tone::Primary, this);
    header->addWidget(m_badge, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(6);
    titleColumn->addWidget(caption(QStringLiteral("Title"), this));
    QWidget* titleBox = nullptr;
    m_title = field(QStringLiteral("What broke?"), 13, 34, this, &titleBox);
    titleColumn->addWidget(titleBox);
    column->addLayout(titleColumn);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(10);
    auto* left = new QWidget(this);
    left->setFixedWidth(210);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(8);
    leftColumn->addWidget(caption(QStringLiteral("Severity"), left));
    auto* severityRow = new QHBoxLayout;
    severityRow->setSpacing(6);
    for (const auto& [value, label] : severities) {
        auto* button = new PillButton(label, PillButton::secondaryColors(), left);
        button->setHeight(30);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setProperty("severity", value);
        connect(button, &QAbstractButton::clicked, controller, [controller, value] {
            controller->updateState([&](DevWorkspaceState& state) { state.browserBugSeverity = value; });
        });
        m_severities.append(button);
        severityRow->addWidget(button);
    }
    leftColumn->addLayout(severityRow);
    leftColumn->addWidget(caption(QStringLiteral("Owner"), left));
    QWidget* ownerBox = nullptr;
    m_owner = field(QStringLiteral("unassigned, Codex, teammate"), 12.5, 32, left, &ownerBox);
    leftColumn->addWidget(ownerBox);
    leftColumn->addStretch(1);
    middle->addWidget(left, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addWidget(caption(QStringLiteral("Evidence Preview"), this));
    right->addWidget(new DevBrowserEvidencePreview(controller, this));
    middle->addLayout(right, 1);
    column->addLayout(middle);

    auto* noteColumn = new QVBoxLayout;
    noteColumn->setSpacing(6);
    noteColumn->addWidget(caption(QStringLiteral("Note"), this));
    auto* noteBox = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, this);
    noteBox->setFixedHeight(92);
    auto* noteLayout = new QVBoxLayout(noteBox);
    noteLayout->setContentsMargins(6, 6, 6, 6);
    m_note = new QPlainTextEdit(noteBox);
    m_note->setFrameShape(QFrame::NoFrame);
    m_note->setFont(AppFont::ui(12.5));
    ThemeTint::seeThrough(m_note);
    m_note->setAccessibleName(QStringLiteral("Note"));
    m_note->setTabChangesFocus(true);
    noteLayout->addWidget(m_note);
    FocusOutline::around(m_note, noteBox, 7);
    noteColumn->addWidget(noteBox);
    column->addLayout(noteColumn);

    m_failure = new QLabel(this);
    m_failure->setFont(AppFont::ui(11.5));
    m_failure->setWordWrap(true);
    QPalette red = m_failure->palette();
    red.setColor(QPalette::WindowText, QorvTheme::systemRed().dark());
    m_failure->setPalette(red);
    m_failure->hide();
    column->addWidget(m_failure);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_cancel = new PillButton(QStringLiteral("Cancel"), PillButton::secondaryColors(), this);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_create = new PillButton(QStringLiteral("Create Bug Task"), PillButton::primaryColors(), this);
    m_create->setSymbol(QStringLiteral("checkmark.circle.fill"));
    buttons->addWidget(m_create);
    column->addLayout(buttons);

    connect(m_title, &QLineEdit::textEdited, controller, [controller](const QString& text) {
        controller->updateState([&](DevWorkspaceState& state) { state.browserBugTitle = text; });
    });
    connect(m_owner, &QLineEdit::textEdited, controller, [controller](const QString& text) {
        controller->updateState([&](DevWorkspaceState& state) { state.browserBugOwner = text; });
    });
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_note->toPlainText();
        if (text != m_controller->state().bugNote)
            m_controller->updateState([&](DevWorkspaceState& state) { state.bugNote = text; });
    });
    connect(m_cancel, &QAbstractButton::clicked, controller,
            [controller] { controller->setSheetPresented(DevWorkspaceSheet::BrowserBug, false); });
    connect(m_create, &QAbstractButton::clicked, this, [this] {
        DevBrowserTab(*m_controller).submitBug([sheet = QPointer(this)](const Result<void>& filed) {
            if (!sheet)
                return;
            sheet->m_failure->setText(filed.ok() ? QString() : filed.error());
            sheet->m_failure->setVisible(!filed.ok());
        });
    });

    connect(controller, &DevWorkspaceController::viewChanged, this, &DevBrowserBugSheet::refresh);
    connect(controller, &DevWorkspaceController::selectionChanged, this, &DevBrowserBugSheet::refresh);
    if (ChromiumBrowserController* browser = controller->browser()) {
        for (auto signal :
             { &ChromiumBrowserController::consoleEventsChanged, &ChromiumBrowserController::networkEventsChanged })
            connect(browser, signal, this, [this] { m_browserChanged.request(); });
    }
    refresh();
}

void DevBrowserBugSheet::refresh()
{
    const DevWorkspaceState& state = m_controller->state();
    const DevBrowserTab tab(*m_controller);
    m_badge->setText(DevBrowserTab::signalText(tab.progress().issueCount));
    if (m_title->text() != state.browserBugTitle)
        m_title->setText(state.browserBugTitle);
    if (m_owner->text() != state.browserBugOwner)
        m_owner->setText(state.browserBugOwner);
    if (m_note->toPlainText() != state.bugNote)
        m_note->setPlainText(state.bugNote);
    for (PillButton* button : m_severities) {
        const bool selected = button->property("severity").toString() == state.browserBugSeverity;
        button->setColors(selected ? PillButton::primaryColors() : PillButton::secondaryColors());
        button->setChecked(selected);
    }
    m_create->setEnabled(!state.browserBugTitle.trimmed().isEmpty() && tab.hasProject() && !state.bugFiling);
}

PillButton* DevBrowserBugSheet::severityButton(const QString& value) const
{
    for (PillButton* button : m_severities) {
        if (button->property("severity").toString() == value)
            return button;
    }
    return nullptr;
}

QString DevBrowserBugSheet::badgeText() const
{
    return m_badge->text();
}

QString DevBrowserBugSheet::failureText() const
{
    return m_failure->isHidden() ? QString() : m_failure->text();
}
