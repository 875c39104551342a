#include "dev/kit/DevFormControls.h"

#include "dev/kit/DevSurface.h"
#include "ui/AppFont.h"
#include "ui/ClampedText.h"
#include "ui/FocusOutline.h"
#include "ui/PillButton.h"
#include "ui/QorvTheme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <limits>

DevTextField::DevTextField(const QString& label, const QString& placeholder, QWidget* parent, bool monospaced)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(DevFormControls::caption(label, this));
    auto* box = new DevSurface(QorvTheme::panelSecondary(), 1.0, QorvTheme::border(), 1.0, this);
    box->setFixedHeight(32);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 0, 9, 0);
    m_edit = new QLineEdit(box);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    // A field keeps what is pasted or stored whole: the default 32,767 characters would drop the rest silently.
    m_edit->setMaxLength(std::numeric_limits<int>::max());
    m_edit->setFont(monospaced ? AppFont::mono(12.2) : AppFont::ui(12.5));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(palette);
    row->addWidget(m_edit);
    FocusOutline::around(m_edit, box, 7);
    column->addWidget(box);
    connect(m_edit, &QLineEdit::textEdited, this, &DevTextField::edited);
}

void DevTextField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

DevSegment::DevSegment(const QString& label, const QList<DevChoice>& choices, QWidget* parent)
    : QWidget(parent)
    , m_choices(choices)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(DevFormControls::caption(label, this));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const DevChoice& choice : choices) {
        auto* button = new PillButton(choice.label, PillButton::secondaryColors(), this);
        button->setFont(AppFont::ui(11.5, QFont::DemiBold));
        button->setHeight(30);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The sheets are narrow for six equal choices: a caption that ends with an ellipsis reads whole here.
        button->setToolTip(choice.label);
        connect(button, &QAbstractButton::clicked, this, [this, value = choice.value] { emit chosen(value); });
        row->addWidget(button, 1);
        m_buttons << button;
    }
    // An empty row keeps its height.
    if (choices.isEmpty())
        row->addSpacing(30);
    column->addLayout(row);
}

void DevSegment::setSelection(const QString& value)
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        const bool selected = m_choices.at(i).value == value;
        PillButton::Colors colors = selected ? PillButton::primaryColors() : PillButton::secondaryColors();
        m_buttons.at(i)->setColors(colors);
        m_buttons.at(i)->setProperty("selected", selected);
    }
}

PillButton* DevSegment::button(const QString& value) const
{
    for (qsizetype i = 0; i < m_choices.size(); ++i) {
        if (m_choices.at(i).value == value)
            return m_buttons.at(i);
    }
    return nullptr;
}

QStringList DevSegment::selectedValues() const
{
    QStringList values;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i)->property("selected").toBool())
            values << m_choices.at(i).value;
    }
    return values;
}

QWidget* DevFormControls::caption(const QString& text, QWidget* parent)
{
    return new ClampedText(text, AppFont::ui(10.5, QFont::DemiBold), QorvTheme::muted(), 1, parent);
}

QPlainTextEdit* DevFormControls::textEditor(int minimumHeight, QWidget* parent, QWidget** holder)
{
    auto* box = new DevSurface(QorvTheme::panelSecondary(), 1.0, QorvTheme::border(), 1.0, parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* editor = new QPlainTextEdit(box);
    editor->setFont(AppFont::ui(12.5));
    editor->setFrameShape(QFrame::NoFrame);
    editor->viewport()->setAutoFillBackground(false);
    editor->setMinimumHeight(minimumHeight - 12);
    editor->setTabChangesFocus(true);
    layout->addWidget(editor);
    FocusOutline::around(editor, box, 7);
    *holder = box;
    return editor;
}

QWidget* DevFormControls::header(const QString& title, const QString& subtitle, const QString& badge, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(3);
    auto* titleText = new ClampedText(title, AppFont::ui(18, QFont::DemiBold), QorvTheme::foreground(), 1, header);
    titleText->setObjectName(QStringLiteral("title"));
    titles->addWidget(titleText);
    auto* subtitleText = new ClampedText(subtitle, AppFont::ui(12), QorvTheme::muted(), 2, header);
    subtitleText->setObjectName(QStringLiteral("subtitle"));
    titles->addWidget(subtitleText);
    row->addLayout(titles, 1);
    auto* badgeBox = new DevSurface(QorvTheme::primary(), 0.12, std::nullopt, 1.0, header, 5);
    auto* badgeLayout = new QHBoxLayout(badgeBox);
    badgeLayout->setContentsMargins(6, 1, 6, 1);
    auto* badgeText = new ClampedText(badge, AppFont::ui(9.8, QFont::DemiBold), QorvTheme::primary(), 1, badgeBox);
    badgeText->setObjectName(QStringLiteral("badge"));
    badgeLayout->addWidget(badgeText);
    row->addWidget(badgeBox, 0, Qt::AlignTop);
    return header;
}
