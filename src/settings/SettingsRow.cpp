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
    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addWidget(new TextLabel(title, AppFont::ui(12.5, QFont::Medium), TextLabel::Tone::Foreground, this));
    if (!detail.isEmpty()) {
        auto* detailLabel = new TextLabel(detail, AppFont::ui(11), TextLabel::Tone::Muted, this);
        detailLabel->setWordWrap(true);
        labels->addWidget(detailLabel);
    }
    row->addLayout(labels, 1);
    if (control) {
        control->setMaximumWidth(controlMaxWidth);
        row->addWidget(control, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}
