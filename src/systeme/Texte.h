#pragma once
// Conversions between text and the 8-bit texts of the club product: Windows-1252 files and
// ISO 8859-1 database connection (where "€" travels as byte 0x80, as Windows sends it).
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace texte {

// Windows-1252 bytes to text. The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control of the same value, so that every byte round-trips.
QString depuisCp1252(const QByteArray& octets);

// Text to Windows-1252 bytes; a character that the code page cannot hold becomes "?" (texts
// bound for the database are refused before, through horsCp1252).
QByteArray versCp1252(const QString& texte);

// The first character of the text that Windows-1252 cannot hold (a whole emoji, not half of
// it), empty when there is none.
QString horsCp1252(const QString& texte);
// "« 😀 » (U+1F600)": the character as a person reads it, and its code for the technician.
QString nommerCaractere(const QString& caractere);

// True when the bytes form valid UTF-8.
bool estUtf8Valide(const QByteArray& octets);

// A file's bytes as text: UTF-8 when valid (a leading byte-order mark is dropped),
// Windows-1252 otherwise.
QString decoderFichier(const QByteArray& octets);

// One field of the program's CSV files: quoted when it holds ";", a quote or a line break,
// inner quotes doubled.
QString champCsv(const QString& texte);
// One line of the CSV files the program writes: UTF-8, fields as champCsv() writes them, ";"
// between them, CR LF at the end.
QByteArray ligneCsv(const QStringList& champs);
// Boxes use CR LF and even LF CR; a terminal and a log read by scripts want plain line feeds.
QString lignesLf(QString texte);
// The fields of one CSV line (its CR LF removed) as champCsv() wrote them.
QStringList champsCsv(const QString& ligne);

} // namespace texte
