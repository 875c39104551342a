#include "dev/browser/DevBrowserEvidencePreview.h"

#include "base/OutsideText.h"
#include "browserqa/ChromiumBrowserController.h"
#include "dev/browser/DevBrowserTab.h"
#include "dev/browser/DevBrowserThumbnail.h"
#include "dev/kit/DevSurface.h"
#include "dev/workspace/DevWorkspaceController.h"
#include "ui/AppFont.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"
#include "ui/ThemeTint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace DevBrowserEvidencePreviewParts {
const QStringList rowLabels { QStringLiteral("URL"), QStringLiteral("Console"), QStringLiteral("Network"),
                              QStringLiteral("Saved") };

QString elided(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("none") : OutsideText::shown(text);
}

// A problem row: a warm symbol, the title and the detail cut in the middle. Both come from the page: only their
// bounded prefixes are laid out.
QWidget* problemRow(const QString& icon, const QString& pageTitle, const QString& pageDetail, QWidget* parent)
{
    const QString title = OutsideText::shown(pageTitle, OutsideText::wordUnits);
    const QString detail = OutsideText::shown(pageDetail);
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new SymbolLabel(icon, ThemeColor::fixed(0xE3A082), 10.5, row));
    auto* titleLabel = new TextLabel(title, AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Foreground, row);
    titleLabel->setObjectName(QStringLiteral("problemTitle"));
    layout->addWidget(titleLabel);
    auto* detailLabel = new TextLabel(QString(), AppFont::ui(10.5), TextLabel::Tone::Muted, row);
    detailLabel->setObjectName(QStringLiteral("problemDetail"));
    detailLabel->setText(QFontMetrics(detailLabel->font()).elidedText(detail, Qt::ElideMiddle, 360));
    detailLabel->setToolTip(detail);
    detailLabel->setMinimumWidth(40);
    layout->addWidget(detailLabel, 1);
    return row;
}
} // namespace DevBrowserEvidencePreviewParts

using namespace DevBrowserEvidencePreviewParts;

DevBrowserEvidencePreview::DevBrowserEvidencePreview(DevWorkspaceController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new DevSurface(QorvTheme::panelSecondary(), 1, QorvTheme::border(), 1, this);
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SymbolLabel(QStringLiteral("camera.viewfinder"), QorvTheme::foreground(), 12, box));
    header->addWidget(
        new TextLabel(QStringLiteral("Evidence"), AppFont::ui(12, QFont::DemiBold), TextLabel::Tone::Foreground, box));
    header->addStretch(1);
    // A plain label: its colour follows the readiness with each refresh.
    m_readiness = new QLabel(box);
    m_readiness->setFont(AppFont::ui(10.5, QFont::DemiBold));
    header->addWidget(m_readiness);
    column->addLayout(header);

    auto* detail = new QHBoxLayout;
    detail->setSpacing(10);
    m_thumbnail = new DevBrowserThumbnail(box);
    detail->addWidget(m_thumbnail, 0, Qt::AlignTop);
    auto* rows = new QVBoxLayout;
    rows->setSpacing(7);
    for (const QString& label : rowLabels) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = new TextLabel(label, AppFont::ui(10.5, QFont::DemiBold), TextLabel::Tone::Muted, box);
        name->setFixedWidth(54);
        row->addWidget(name, 0, Qt::AlignBaseline);
        auto* value = new TextLabel(QString(), AppFont::ui(11.5, QFont::Medium), TextLabel::Tone::Foreground, box);
        value->setMinimumWidth(40);
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(value, 1, Qt::AlignBaseline);
        m_values.append(value);
        rows->addLayout(row);
    }
    rows->addStretch(1);
    detail->addLayout(rows, 1);
    column->addLayout(detail);

    m_problems = new QWidget(box);
    m_problemRows = new QVBoxLayout(m_problems);
    m_problemRows->setContentsMargins(0, 0, 0, 0);
    m_problemRows->setSpacing(4);
    column->addWidget(m_problems);
    m_noProblems = new TextLabel(
        QStringLiteral("No browser warnings, console errors, failed requests, or HTTP errors captured yet."),
        AppFont::ui(11.2), TextLabel::Tone::Muted, box);
    m_noProblems->setWordWrap(true);
    column->addWidget(m_noProblems);

    for (auto signal : { &DevWorkspaceController::viewChanged, &DevWorkspaceController::devRowsChanged,
                         &DevWorkspaceController::selectionChanged })
        connect(controller, signal, this, &DevBrowserEvidencePreview::refresh);
    if (ChromiumBrowserController* browser = controller->browser()) {
        for (auto signal :
             { &ChromiumBrowserController::frameImageChanged, &ChromiumBrowserController::currentURLChanged,
               &ChromiumBrowserController::consoleEventsChanged, &ChromiumBrowserController::networkEventsChanged })
            connect(browser, signal, this, [this] { m_browserChanged.request(); });
    }
    refresh();
}

void DevBrowserEvidencePreview::refresh()
{
    const DevBrowserTab tab(*m_controller);
    const DevBrowserProgress progress = tab.progress();
    const bool ready = DevBrowserTab::evidenceReady(progress);
    m_readiness->setText(ready ? QStringLiteral("ready") : QStringLiteral("not captured"));
    ThemeTint::setColor(m_readiness, QPalette::WindowText, ready ? QorvTheme::primary() : QorvTheme::muted());

    const ChromiumBrowserController* browser = m_controller->browser();
    m_thumbnail->setImage(browser ? browser->frameImage() : QImage());
    const qsizetype consoleCount = browser ? browser->consoleEvents().size() : 0;
    const qsizetype networkCount = browser ? browser->networkEvents().size() : 0;
    const QStringList values { progress.displayURL, QStringLiteral("%1 warning/error").arg(consoleCount),
                               QStringLiteral("%1 failed/http").arg(networkCount), progress.evidenceLabel };
    for (int i = 0; i < m_values.size(); ++i) {
        QLabel* label = m_values[i];
        const QString text = elided(values[i]);
        label->setToolTip(text);
        label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideMiddle, qMax(80, label->width())));
        label->setProperty("fullText", text);
    }

    while (QLayoutItem* item = m_problemRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (browser) {
        for (const BrowserConsoleEvent& event : browser->consoleEvents().mid(0, 2))
            m_problemRows->addWidget(
                problemRow(QStringLiteral("exclamationmark.triangle"), event.level, event.text, m_problems));
        for (const BrowserNetworkEvent& event : browser->networkEvents().mid(0, 2))
            m_problemRows->addWidget(problemRow(QStringLiteral("network.slash"),
                                                event.statusCode ? QString::number(*event.statusCode) : event.kind,
                                                event.url, m_problems));
    }
    m_problems->setVisible(progress.issueCount > 0);
    m_noProblems->setVisible(progress.issueCount == 0);
}

QString DevBrowserEvidencePreview::readiness() const
{
    return m_readiness->text();
}

QString DevBrowserEvidencePreview::value(const QString& label) const
{
    const qsizetype index = rowLabels.indexOf(label);
    return index < 0 ? QString() : m_values[index]->property("fullText").toString();
}

QStringList DevBrowserEvidencePreview::problemRows() const
{
    QStringList rows;
    for (int i = 0; i < m_problemRows->count(); ++i) {
        QWidget* row = m_problemRows->itemAt(i)->widget();
        rows << row->findChild<QLabel*>(QStringLiteral("problemTitle"))->text() + QLatin1Char(' ')
                + row->findChild<QLabel*>(QStringLiteral("problemDetail"))->toolTip();
    }
    return rows;
}

bool DevBrowserEvidencePreview::showsFrame() const
{
    return m_thumbnail->hasImage();
}
