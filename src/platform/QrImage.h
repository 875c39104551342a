#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The modules of one QR code, without its quiet zone: `width` rows of `width` modules, row after row.
struct QrModules
{
    int width = 0;
    QByteArray dark; // one byte per module, 1 for dark

    bool isDark(int x, int y) const { return dark.at(qsizetype(y) * width + x) != 0; }
};

// QR codes through libqrencode: the UTF-8 bytes of a text in 8-bit mode at error-correction level M. Pure, any thread.
class QrImage final
{
public:
    QrImage() = delete;

    // Nothing when the text cannot be encoded: empty, or longer than a code holds at level M.
    static std::optional<QrModules> encode(const QString& text);
};
