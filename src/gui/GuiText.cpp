/*
 * Converts between the widgets' QString and the program's Windows-1251 text, file paths and
 * failure messages. Each function is a stand-alone conversion.
 */
#include "gui/GuiText.h"

#include "base/CodePage.h"

#include <QFile>

namespace venqor::gui {

QString FromCp1251(Cp1251View text)
{
    // Each input byte gives exactly one QChar, so the output is as long as the input. Bytes below
    // 0x80 are taken as ASCII, and the rest go through the table.
    QString out(qsizetype(text.size()), Qt::Uninitialized);
    QChar* to = out.data();
    for (const char c : text.bytes()) {
        const auto byte = static_cast<unsigned char>(c);
        *to++ = byte < 0x80 ? QChar(byte) : QChar(Cp1251ToUnicodeTable[byte - 0x80]);
    }
    return out;
}

Cp1251String ToCp1251(const QString& text)
{
    return Utf8ToCp1251(text.toStdString());
}

std::filesystem::path ToPath(const QString& text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QString FromPath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

QString FailureText(const std::exception& failure)
{
    return QString::fromUtf8(failure.what());
}

} // namespace venqor::gui
