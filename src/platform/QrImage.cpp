#include "platform/QrImage.h"

#include <memory>

#include <qrencode.h>

std::optional<QrModules> QrImage::encode(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    QrModules modules;
    modules.width = code->width;
    const qsizetype count = qsizetype(code->width) * code->width;
    modules.dark.resize(count);
    // Bit 0 of each byte is the module's colour; the other bits describe its role in the symbol.
    for (qsizetype i = 0; i < count; ++i)
        modules.dark[i] = char(code->data[i] & 1);
    return modules;
}
