#pragma once

#include <QDialog>

class PairingController;
class QLabel;
class QPushButton;
class QStackedWidget;
class QRCodeView;

// "Link <name>": the engine's code as a QR image with the phone's steps, "Connected" once linked, why the engine is
// in error, else a spinner with "Starting…". Follows the controller; "Done" (and Return) closes it.
class PairingSheet final : public QDialog
{
    Q_OBJECT

public:
    // The controller outlives the sheet.
    explicit PairingSheet(PairingController* controller, QWidget* parent = nullptr);

    // The page shown: 0 connected, 1 QR code, 2 starting, 3 failed.
    int currentPage() const;
    QString failureText() const;
    QRCodeView* qrView() const { return m_qr; }
    QPushButton* doneButton() const { return m_done; }

public slots:
    void reject() override;

private:
    void refresh();

    PairingController* m_controller;
    QStackedWidget* m_pages;
    QRCodeView* m_qr;
    QLabel* m_failure;
    QPushButton* m_done;
};
