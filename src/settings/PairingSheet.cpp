#include "settings/PairingSheet.h"

#include "settings/PairingController.h"
#include "settings/QRCodeView.h"
#include "settings/StatusDot.h"
#include "ui/AppFont.h"
#include "ui/Icon.h"
#include "ui/QorvTheme.h"
#include "ui/SymbolLabel.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
constexpr int qrSize = 240;

QWidget* centredPage(QWidget* top, QWidget* caption)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(top, 0, Qt::AlignHCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return page;
}
} // namespace

PairingSheet::PairingSheet(PairingController* controller, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_pages(new QStackedWidget(this))
    , m_qr(new QRCodeView(QString(), qrSize))
    , m_failure(new TextLabel(QString(), AppFont::ui(11), TextLabel::Tone::Muted))
    , m_done(new QPushButton(QStringLiteral("Done"), this))
{
    setWindowTitle(m_controller->heading());
    setWindowModality(Qt::WindowModal);
    setFixedWidth(320);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    auto* heading
        = new TextLabel(m_controller->heading(), AppFont::ui(16, QFont::DemiBold), TextLabel::Tone::Foreground, this);
    layout->addWidget(heading, 0, Qt::AlignHCenter);

    const QColor green = StatusDot::color(StatusTone::Green);
    auto* seal = new QLabel;
    seal->setPixmap(Icon::pixmap(QStringLiteral("checkmark.seal.fill"), 44, green, devicePixelRatioF()));
    auto* connected = new QLabel(QStringLiteral("Connected"));
    connected->setStyleSheet(QStringLiteral("color: %1;").arg(green.name()));
    m_pages->addWidget(centredPage(seal, connected));

    auto* steps = new TextLabel(QStringLiteral("WhatsApp → Settings → Linked Devices → Link a Device, then scan."),
                                AppFont::ui(11), TextLabel::Tone::Muted);
    steps->setWordWrap(true);
    steps->setAlignment(Qt::AlignHCenter);
    m_pages->addWidget(centredPage(m_qr, steps));

    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    m_pages->addWidget(
        centredPage(spinner, new TextLabel(QStringLiteral("Starting…"), AppFont::ui(11), TextLabel::Tone::Muted)));

    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignHCenter);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pages->addWidget(centredPage(
        new SymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), QorvTheme::warning(), 44), m_failure));
    layout->addWidget(m_pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_done->setDefault(true);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);

    connect(m_done, &QPushButton::clicked, m_controller, &PairingController::done);
    connect(m_controller, &PairingController::changed, this, &PairingSheet::refresh);
    connect(m_controller, &PairingController::dismissRequested, this, [this] { QDialog::reject(); });
    refresh();
}

int PairingSheet::currentPage() const
{
    return m_pages->currentIndex();
}

QString PairingSheet::failureText() const
{
    return m_failure->text();
}

void PairingSheet::reject()
{
    m_controller->done();
}

void PairingSheet::refresh()
{
    switch (m_controller->view()) {
    case PairingController::View::Connected:
        m_pages->setCurrentIndex(0);
        break;
    case PairingController::View::Qr:
        m_qr->setPayload(m_controller->qrText());
        m_pages->setCurrentIndex(1);
        break;
    case PairingController::View::Starting:
        m_pages->setCurrentIndex(2);
        break;
    case PairingController::View::Failed:
        m_failure->setText(m_controller->failureText());
        m_pages->setCurrentIndex(3);
        break;
    }
}
