#include "inbox/inspector/CRMPane.h"

#include "AI/AskJexController.h"
#include "base/RelTime.h"
#include "inbox/inspector/AddDealSheet.h"
#include "inbox/inspector/AskJexSheet.h"
#include "inbox/inspector/InspectorButton.h"
#include "inbox/inspector/InspectorCard.h"
#include "inbox/inspector/RoundedPanel.h"
#include "ui/AppFont.h"
#include "ui/ContactAvatar.h"
#include "ui/FocusChain.h"
#include "ui/FocusOutline.h"
#include "ui/MessageBar.h"
#include "ui/PlatformStyle.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/WrappingLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int avatarSize = 42;
constexpr int infoLabelWidth = 58;

enum class Tone { Foreground, Muted, Primary };

// A label that keeps to one line and ends in an ellipsis when it does not fit.
class ElidedLabel final : public QLabel
{
public:
    ElidedLabel(const QString& text, QWidget* parent)
        : QLabel(parent)
        , m_full(text)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setText(text);
    }

    void setFullText(const QString& text)
    {
        m_full = text;
        elide();
    }
    QString fullText() const { return m_full; }

    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(m_full), fontMetrics().height()); }
    // Any width will do: the text is cut to fit.
    QSize minimumSizeHint() const override { return QSize(0, fontMetrics().height()); }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        // Until a layout has given the label its width, the default size says nothing about the room it will have.
        if (!testAttribute(Qt::WA_Resized)) {
            setText(m_full);
            return;
        }
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width())));
    }

    QString m_full;
};

void applyTone(QLabel* label, Tone tone)
{
    // The palette's roles carry the theme colours (see QorvTheme): PlaceholderText is muted, Link is primary.
    if (tone == Tone::Muted)
        label->setForegroundRole(QPalette::PlaceholderText);
    else if (tone == Tone::Primary)
        label->setForegroundRole(QPalette::Link);
}

// A plain-text label: one line with an ellipsis (lines 1), wrapped up to `lines` lines, or wrapped without a limit
// (lines 0).
QLabel* makeLabel(const QString& text, const QFont& font, Tone tone, int lines, QWidget* parent = nullptr)
{
    QLabel* label = nullptr;
    if (lines == 1) {
        label = new ElidedLabel(text, parent);
    } else {
        label = new WrappingLabel(text, parent);
        label->setWordWrap(true);
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    if (lines > 1)
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * lines);
    if (lines == 1)
        static_cast<ElidedLabel*>(label)->setFullText(text);
    applyTone(label, tone);
    return label;
}

QLabel* emptyState(const QString& text)
{
    return makeLabel(text, AppFont::ui(11), Tone::Muted, 0);
}

// A symbol nudged down to sit on the first line of the text beside it.
QWidget* leadingSymbol(const QString& symbol, const ThemeColor& color, qreal size, int topInset)
{
    auto* holder = new QWidget();
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, topInset, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SymbolLabel(symbol, color, size));
    layout->addStretch(1);
    holder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return holder;
}

// The soft rounded background of a deal, note or task row, with its content 8 px inside.
RoundedPanel* rowPanel()
{
    auto* panel = new RoundedPanel(QorvTheme::panelSecondary(), 6);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return panel;
}

// The rebuild of one list of rows: the old rows go when it starts, and when it ends every widget up to the pane is
// told its size may have changed. Sizes cached by the enclosing layouts are otherwise kept while the pane has never
// been shown, and a section filled before its first show would be squeezed to its empty size. Tab then reaches the
// new rows in their card, not after the whole pane.
class RowRebuild final
{
public:
    explicit RowRebuild(QVBoxLayout* rows)
        : m_rows(rows)
    {
        // Released later, not at once: a row's own button may be the one whose click caused the reload.
        while (QLayoutItem* item = rows->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
    ~RowRebuild()
    {
        for (QWidget* widget = m_rows->parentWidget(); widget && !widget->isWindow(); widget = widget->parentWidget())
            widget->updateGeometry();
        FocusChain::keepInPlace(m_rows->parentWidget());
    }
    RowRebuild(const RowRebuild&) = delete;
    RowRebuild& operator=(const RowRebuild&) = delete;

private:
    QVBoxLayout* m_rows;
};

QVBoxLayout* sectionColumn(QWidget* content, int spacing)
{
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}
} // namespace

CRMPane::CRMPane(const JexAI& ai, InspectorEngine engine, const ContactRow& contact, const QList<NoteRow>& notes,
                 CRMPaneController::AddNote onAddNote, AvatarCache* avatars, QWidget* parent)
    : QWidget(parent)
    , m_ai(ai)
    , m_controller(new CRMPaneController(std::move(engine), contact, notes, std::move(onAddNote), this))
{
    setFixedWidth(paneWidth);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // Tab goes to the cards' controls, and the pane scrolls to the one it reaches.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    scroll->setWidget(content);
    // The scroll area fills its content with the window colour; the pane's own panel colour shows through instead.
    content->setAutoFillBackground(false);

    // Over the contact's name rather than over the cards below it, whose first rows have buttons.
    m_errorBar = new MessageBar(this);
    connect(m_errorBar, &MessageBar::dismissRequested, m_controller, &CRMPaneController::dismissError);
    m_errorBar->addLyingOver(column);
    buildHeader(column, avatars);

    auto* identity = new QWidget();
    m_identityRows = sectionColumn(identity, 7);
    m_identityCard = card(InspectorSection::Identity, identity);
    column->addWidget(m_identityCard);

    auto* memory = new QWidget();
    m_memoryRows = sectionColumn(memory, 6);
    column->addWidget(card(InspectorSection::Memory, memory));

    auto* divider = new RoundedPanel(QorvTheme::border(), 0);
    divider->setFixedHeight(1);
    column->addWidget(divider);

    auto* info = new QWidget();
    m_infoRows = sectionColumn(info, 5);
    column->addWidget(card(InspectorSection::Info, info));

    auto* deals = new QWidget();
    auto* dealsColumn = sectionColumn(deals, 7);
    auto* addDeal
        = new InspectorButton(InspectorButton::Look::Plain, QStringLiteral("Add Deal"), QStringLiteral("plus"), deals);
    addDeal->setForeground(QorvTheme::primary());
    dealsColumn->addWidget(addDeal, 0, Qt::AlignLeft);
    m_dealRows = new QVBoxLayout();
    m_dealRows->setSpacing(7);
    dealsColumn->addLayout(m_dealRows);
    column->addWidget(card(InspectorSection::Deals, deals));
    connect(addDeal, &QPushButton::clicked, m_controller, [this] { m_controller->setShowAddDeal(true); });

    auto* notesContent = new QWidget();
    auto* notesColumn = sectionColumn(notesContent, 6);
    notesColumn->addWidget(buildNotesInput());
    m_noteRows = new QVBoxLayout();
    m_noteRows->setSpacing(6);
    notesColumn->addLayout(m_noteRows);
    column->addWidget(card(InspectorSection::Notes, notesContent));

    auto* activity = new QWidget();
    m_activityRows = sectionColumn(activity, 7);
    column->addWidget(card(InspectorSection::Activity, activity));

    auto* tasks = new QWidget();
    auto* tasksColumn = sectionColumn(tasks, 7);
    tasksColumn->addWidget(buildTasksInput());
    m_taskRows = new QVBoxLayout();
    m_taskRows->setSpacing(7);
    tasksColumn->addLayout(m_taskRows);
    column->addWidget(card(InspectorSection::Tasks, tasks));

    column->addWidget(card(InspectorSection::Actions, buildActions()));
    column->addStretch(1);

    connect(m_controller, &CRMPaneController::contactChanged, this, &CRMPane::refreshHeader);
    connect(m_controller, &CRMPaneController::identityChanged, this, &CRMPane::refreshIdentity);
    connect(m_controller, &CRMPaneController::memoriesChanged, this, &CRMPane::refreshMemories);
    connect(m_controller, &CRMPaneController::notesChanged, this, &CRMPane::refreshNotes);
    connect(m_controller, &CRMPaneController::crmChanged, this, [this] {
        refreshInfo();
        refreshDeals();
        refreshActivity();
        refreshTasks();
    });
    connect(m_controller, &CRMPaneController::draftChanged, this, [this](const QString& draft) {
        if (m_noteField->text() != draft)
            m_noteField->setText(draft);
    });
    connect(m_controller, &CRMPaneController::taskDraftChanged, this, [this](const QString& taskDraft) {
        if (m_taskField->text() != taskDraft)
            m_taskField->setText(taskDraft);
    });
    connect(m_controller, &CRMPaneController::showAddDealChanged, this, &CRMPane::showAddDealSheet);
    connect(m_controller, &CRMPaneController::errorTextChanged, this, &CRMPane::refreshError);
    connect(m_controller, &CRMPaneController::sectionOpenChanged, this, [this](InspectorSection section, bool open) {
        if (InspectorCard* frame = cardFor(section))
            frame->setExpanded(open);
    });

    refreshHeader();
    refreshError();
    refreshIdentity();
    refreshMemories();
    refreshInfo();
    refreshDeals();
    refreshNotes();
    refreshActivity();
    refreshTasks();
}

void CRMPane::setContact(const ContactRow& contact)
{
    m_controller->setContact(contact);
}

void CRMPane::setNotes(const QList<NoteRow>& notes)
{
    m_controller->setNotes(notes);
}

InspectorCard* CRMPane::card(InspectorSection section, QWidget* content)
{
    auto* frame = new InspectorCard(CRMPaneController::sectionTitle(section), content,
                                    CRMPaneController::isSectionOpen(section), this);
    connect(frame, &InspectorCard::toggled, m_controller,
            [this, section](bool expanded) { m_controller->setSectionOpen(section, expanded); });
    m_cards.append(frame);
    return frame;
}

InspectorCard* CRMPane::cardFor(InspectorSection section) const
{
    const QString title = CRMPaneController::sectionTitle(section);
    for (InspectorCard* frame : m_cards) {
        if (frame->title() == title)
            return frame;
    }
    return nullptr;
}

void CRMPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QorvTheme::panel().resolve(QorvTheme::appearanceOf(this)));
}

// ---- Header and actions -------------------------------------------------------------------------------------------

void CRMPane::buildHeader(QVBoxLayout* column, AvatarCache* avatars)
{
    const ContactRow& contact = m_controller->contact();
    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    m_avatar = new ContactAvatar(contact.name, avatarSize, contact.avatarPath, QString(), this);
    m_avatar->setAvatarCache(avatars);
    header->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(2);
    m_name = makeLabel(QString(), AppFont::ui(14, QFont::DemiBold), Tone::Foreground, 1, this);
    m_subtitle = makeLabel(QString(), AppFont::ui(11), Tone::Muted, 1, this);
    titles->addWidget(m_name);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);

    m_badge = new RoundedPanel(QorvTheme::primary(), RoundedPanel::capsule, 0.12, this);
    auto* badgeRow = new QHBoxLayout(m_badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(5);
    badgeRow->addWidget(new SymbolLabel(QStringLiteral("person.2.fill"), QorvTheme::primary(), 9), 0, Qt::AlignVCenter);
    m_badgeText = makeLabel(QString(), AppFont::ui(10.5, QFont::Medium), Tone::Primary, 0, m_badge);
    m_badgeText->setWordWrap(false);
    m_badgeText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    badgeRow->addWidget(m_badgeText);
    column->addWidget(m_badge, 0, Qt::AlignLeft);
}

void CRMPane::refreshError()
{
    m_errorBar->setText(m_controller->errorText());
}

QWidget* CRMPane::buildActions()
{
    auto* actions = new QWidget();
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const auto quietAction = [actions](const QString& title, const QString& symbol) {
        auto* button = new InspectorButton(InspectorButton::Look::Quiet, title, symbol, actions);
        button->setTextFont(AppFont::ui(11, QFont::Medium));
        button->setSymbolSize(11);
        return button;
    };
    m_askJex = quietAction(QStringLiteral("Ask Jex"), QStringLiteral("sparkles"));
    connect(m_askJex, &QPushButton::clicked, this, &CRMPane::showAskJexSheet);
    m_message = quietAction(QStringLiteral("Message"), QStringLiteral("bubble.left"));
    row->addWidget(m_askJex, 1);
    row->addWidget(m_message, 1);
    connect(m_message, &QPushButton::clicked, m_controller, &CRMPaneController::message);
    return actions;
}

namespace {
// The borderless single-line input of Notes and Tasks and its "+" button; Return in the field adds, as the button does.
QWidget* inputRow(QLineEdit* field, InspectorButton* add, const QString& placeholder)
{
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new RoundedPanel(QorvTheme::panelSecondary(), 6, 1.0, row);
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->setContentsMargins(7, 7, 7, 7);
    field->setParent(frame);
    field->setFrame(false);
    field->setFont(AppFont::ui(12));
    field->setPlaceholderText(placeholder);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    frameLayout->addWidget(field);
    FocusOutline::around(field, frame, 6);
    layout->addWidget(frame, 1);
    add->setParent(row);
    add->setForeground(QorvTheme::primary());
    add->setSymbolSize(16);
    layout->addWidget(add, 0, Qt::AlignVCenter);
    return row;
}
} // namespace

QWidget* CRMPane::buildNotesInput()
{
    m_noteField = new QLineEdit(this);
    auto* add = new InspectorButton(InspectorButton::Look::Plain, QString(), QStringLiteral("plus"), this);
    add->setToolTip(QStringLiteral("Add note"));
    QWidget* row = inputRow(m_noteField, add, QStringLiteral("Add a note\u2026"));
    m_noteField->setText(m_controller->draft());
    connect(m_noteField, &QLineEdit::textEdited, m_controller, &CRMPaneController::setDraft);
    connect(add, &QPushButton::clicked, m_controller, &CRMPaneController::addNote);
    connect(m_noteField, &QLineEdit::returnPressed, m_controller, &CRMPaneController::addNote);
    return row;
}

QWidget* CRMPane::buildTasksInput()
{
    m_taskField = new QLineEdit(this);
    auto* add = new InspectorButton(InspectorButton::Look::Plain, QString(), QStringLiteral("plus"), this);
    add->setToolTip(QStringLiteral("Add task"));
    QWidget* row = inputRow(m_taskField, add, QStringLiteral("Add a task\u2026"));
    m_taskField->setText(m_controller->taskDraft());
    connect(m_taskField, &QLineEdit::textEdited, m_controller, &CRMPaneController::setTaskDraft);
    connect(add, &QPushButton::clicked, m_controller, &CRMPaneController::addTask);
    connect(m_taskField, &QLineEdit::returnPressed, m_controller, &CRMPaneController::addTask);
    return row;
}

void CRMPane::showAskJexSheet()
{
    if (m_askJexSheet)
        return;
    auto* controller = new AskJexController(m_ai, m_controller->db(), m_controller->contact(), m_controller->notes());
    auto* sheet = new AskJexSheet(controller, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_askJexSheet = sheet;
    sheet->open();
}

void CRMPane::showAddDealSheet(bool show)
{
    if (!show) {
        if (m_addDealSheet)
            m_addDealSheet->close();
        return;
    }
    if (m_addDealSheet)
        return;
    // Each presentation is a new sheet with empty fields; "Add" closes it once the deal is stored, and a deal that
    // was not stored keeps the sheet as typed, with the reason in the sheet as well as in the pane behind it.
    QPointer<CRMPaneController> controller = m_controller;
    auto* sheet = new AddDealSheet(
        m_controller->contact().name,
        [controller](const QString& name, const QString& stage, const QString& value) -> Result<void> {
            if (!controller)
                return Failure { QStringLiteral("Adding the deal failed: the contact's inspector was closed") };
            if (!controller->submitDeal(name, stage, value))
                return Failure { controller->errorText() };
            return {};
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, m_controller, [this] { m_controller->setShowAddDeal(false); });
    m_addDealSheet = sheet;
    sheet->open();
}

// ---- Refreshes ----------------------------------------------------------------------------------------------------

void CRMPane::refreshHeader()
{
    const ContactRow& contact = m_controller->contact();
    m_avatar->setContact(contact.name, contact.avatarPath, QString());
    static_cast<ElidedLabel*>(m_name)->setFullText(contact.name);
    static_cast<ElidedLabel*>(m_subtitle)
        ->setFullText(CRMPaneController::headerSubtitle(contact.platforms, &PlatformStyle::fullName));
    const std::optional<QString> badge = CRMPaneController::channelBadgeText(contact.platforms);
    m_badge->setVisible(badge.has_value());
    m_badgeText->setText(badge.value_or(QString()));
}

void CRMPane::refreshIdentity()
{
    const RowRebuild rebuild(m_identityRows);
    m_identityCard->setVisible(m_controller->hasIdentity());

    for (const MergeCandidateView& view : m_controller->candidates()) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        const QString& signal = view.candidate.signal;
        const bool weak = CRMPaneController::isWeakSignal(signal);
        layout->addWidget(new SymbolLabel(CRMPaneController::signalIcon(signal),
                                          weak ? QorvTheme::muted() : QorvTheme::primary(), 11),
                          0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        texts->addWidget(
            makeLabel(QStringLiteral("Same as %1?").arg(view.otherName), AppFont::ui(11.5), Tone::Foreground, 1));
        texts->addWidget(makeLabel(CRMPaneController::signalReason(signal), AppFont::ui(9.5), Tone::Muted, 1));
        layout->addLayout(texts, 1);
        auto* merge = new InspectorButton(InspectorButton::Look::Capsule, QStringLiteral("Merge"), QString(), row);
        merge->setTextFont(AppFont::ui(10.5, QFont::Medium));
        layout->addWidget(merge, 0, Qt::AlignVCenter);
        const MergeCandidate candidate = view.candidate;
        connect(merge, &QPushButton::clicked, m_controller, [this, candidate] { m_controller->merge(candidate); });
        m_identityRows->addWidget(row);
    }

    for (const MergeRecordView& view : m_controller->merges()) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(new SymbolLabel(QStringLiteral("person.2.circle.fill"), QorvTheme::primary(), 11), 0,
                          Qt::AlignVCenter);
        layout->addWidget(
            makeLabel(QStringLiteral("Merged with ") + view.mergedName, AppFont::ui(11.5), Tone::Foreground, 1), 1);
        auto* unmerge = new InspectorButton(InspectorButton::Look::Plain, QStringLiteral("Unmerge"), QString(), row);
        unmerge->setTextFont(AppFont::ui(10.5));
        layout->addWidget(unmerge, 0, Qt::AlignVCenter);
        const QString mergeId = view.record.id;
        connect(unmerge, &QPushButton::clicked, m_controller, [this, mergeId] { m_controller->unmerge(mergeId); });
        m_identityRows->addWidget(row);
    }
}

void CRMPane::refreshMemories()
{
    const RowRebuild rebuild(m_memoryRows);
    if (m_controller->memories().isEmpty()) {
        m_memoryRows->addWidget(
            emptyState(QStringLiteral("Nothing yet \u2014 agents save durable facts here as you work.")));
        return;
    }
    for (const MemoryEntry& entry : m_controller->memories()) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        layout->addWidget(leadingSymbol(QStringLiteral("brain"), QorvTheme::primary(), 10, 2));
        layout->addWidget(makeLabel(entry.body, AppFont::ui(11), Tone::Foreground, 0), 1, Qt::AlignTop);
        auto* forget
            = new InspectorButton(InspectorButton::Look::Plain, QString(), QStringLiteral("xmark.circle"), row);
        forget->setToolTip(QStringLiteral("Forget this"));
        layout->addWidget(forget, 0, Qt::AlignTop);
        const QString entryId = entry.id;
        connect(forget, &QPushButton::clicked, m_controller, [this, entryId] { m_controller->forgetMemory(entryId); });
        m_memoryRows->addWidget(row);
    }
}

void CRMPane::refreshInfo()
{
    const RowRebuild rebuild(m_infoRows);
    const QList<InfoPair> pairs = CRMPaneController::infoPairs(m_controller->contactInfo(), &PlatformStyle::fullName);
    if (pairs.isEmpty()) {
        m_infoRows->addWidget(emptyState(QStringLiteral(
            "No contact fields yet \u2014 emails, phones, platforms, and linked deal companies appear here.")));
        return;
    }
    for (const InfoPair& pair : pairs) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        QLabel* label = makeLabel(pair.label, AppFont::ui(10.5, QFont::Medium), Tone::Muted, 1);
        label->setFixedWidth(infoLabelWidth);
        layout->addWidget(label, 0, Qt::AlignTop);
        QLabel* value = makeLabel(pair.value, AppFont::ui(11), Tone::Foreground, 3);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(value, 1, Qt::AlignTop);
        m_infoRows->addWidget(row);
    }
}

void CRMPane::refreshDeals()
{
    const RowRebuild rebuild(m_dealRows);
    if (m_controller->deals().isEmpty()) {
        m_dealRows->addWidget(emptyState(QStringLiteral("No deals yet \u2014 add one for this contact.")));
        return;
    }
    for (const CRMDealRow& deal : m_controller->deals()) {
        RoundedPanel* row = rowPanel();
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(2);
        layout->addWidget(makeLabel(deal.name, AppFont::ui(11.5, QFont::Medium), Tone::Foreground, 2));
        auto* meta = new QHBoxLayout();
        meta->setSpacing(5);
        for (const QString& part : CRMPaneController::dealMeta(deal)) {
            QLabel* label = makeLabel(part, AppFont::ui(9.5), Tone::Muted, 0);
            label->setWordWrap(false);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            meta->addWidget(label);
        }
        meta->addStretch(1);
        layout->addLayout(meta);
        m_dealRows->addWidget(row);
    }
}

void CRMPane::refreshNotes()
{
    const RowRebuild rebuild(m_noteRows);
    for (const NoteRow& note : m_controller->notes()) {
        RoundedPanel* row = rowPanel();
        auto* layout = new QVBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(2);
        layout->addWidget(makeLabel(note.body, AppFont::ui(12), Tone::Foreground, 0));
        layout->addWidget(makeLabel(relTime(note.ts), AppFont::ui(9), Tone::Muted, 1));
        m_noteRows->addWidget(row);
    }
}

void CRMPane::refreshActivity()
{
    const RowRebuild rebuild(m_activityRows);
    if (m_controller->activity().isEmpty()) {
        m_activityRows->addWidget(
            emptyState(QStringLiteral("No activity yet \u2014 messages, notes, and call recordings appear here.")));
        return;
    }
    for (const ContactActivityRow& item : m_controller->activity()) {
        auto* row = new QWidget();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(7);
        layout->addWidget(leadingSymbol(CRMPaneController::activityIcon(item.kind), QorvTheme::primary(), 10, 2));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(makeLabel(item.title, AppFont::ui(11.5, QFont::Medium), Tone::Foreground, 1));
        texts->addWidget(makeLabel(CRMPaneController::activityDetail(item), AppFont::ui(10.5), Tone::Muted, 2));
        QLabel* time = makeLabel(relTime(item.ts), AppFont::ui(9), Tone::Muted, 1);
        auto* faded = new QGraphicsOpacityEffect(time);
        faded->setOpacity(0.75);
        time->setGraphicsEffect(faded);
        texts->addWidget(time);
        layout->addLayout(texts, 1);
        m_activityRows->addWidget(row);
    }
}

void CRMPane::refreshTasks()
{
    const RowRebuild rebuild(m_taskRows);
    if (m_controller->tasks().isEmpty()) {
        m_taskRows->addWidget(emptyState(QStringLiteral("No open tasks yet \u2014 add one for this contact.")));
        return;
    }
    for (const CRMTaskRow& task : m_controller->tasks()) {
        RoundedPanel* row = rowPanel();
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(7);
        auto* complete = new InspectorButton(InspectorButton::Look::Plain, QString(), QStringLiteral("circle"), row);
        complete->setSymbolSize(12);
        complete->setForeground(QorvTheme::primary());
        complete->setToolTip(QStringLiteral("Complete task"));
        layout->addWidget(complete, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(2);
        texts->addWidget(makeLabel(task.title, AppFont::ui(11.5), Tone::Foreground, 2));
        const QString meta = CRMPaneController::taskMeta(task);
        if (!meta.isEmpty())
            texts->addWidget(makeLabel(meta, AppFont::ui(9.5), Tone::Muted, 1));
        layout->addLayout(texts, 1);
        const QString taskId = task.id;
        connect(complete, &QPushButton::clicked, m_controller, [this, taskId] { m_controller->completeTask(taskId); });
        m_taskRows->addWidget(row);
    }
}
