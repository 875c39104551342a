#include "settings/SettingsRow.h"

#include "ui/AppFont.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SettingsRow::SettingsRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(18);
    m_labels = new QVBoxLayout;
    m_labels->setSpacing(2);
    m_labels->addWidget(new TextLabel(title, AppFont::ui(12.5, QFont::Medium), TextLabel::Tone::Foreground, this));
    setDetail(detail);
    row->addLayout(m_labels, 1);
    if (control) {
        control->setMaximumWidth(controlMaxWidth);
        row->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void SettingsRow::setDetail(const QString& detail)
{
    if (detail.isEmpty()) {
        delete m_detail;
        m_detail = nullptr;
        return;
    }
    if (!m_detail) {
        m_detail = new TextLabel(detail, AppFont::ui(11), TextLabel::Tone::Muted, this);
        m_detail->setWordWrap(true);
        m_labels->addWidget(m_detail);
    } else if (m_detail->text() != detail) {
        m_detail->setText(detail);
    }
}
