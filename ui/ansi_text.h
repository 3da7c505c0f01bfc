// The program's file names and messages are 8-bit texts in the locale's encoding; Qt's widgets
// hold QStrings. These two functions cross between them without losing a byte that the locale
// can represent.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <string_view>

namespace vantrel {

/// Returns |text| in the locale's 8-bit encoding, as file names reach the file system.
inline std::string ToAnsiString(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/// Returns the 8-bit |text| of the locale's encoding as a QString for a widget to show.
inline QString FromAnsiString(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vantrel
