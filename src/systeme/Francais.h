#pragma once
// What a person reads is French, whatever the machine's locale: the dates, times and numbers of
// the window, its boxes and standard error, and Qt's own texts (the file dialog's "Regarder
// dans :"). Templates, the database, the CSV, the journals, the run log and the job files keep
// their own fixed formats and never go through here.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

namespace francais {

// French of France, the club's language.
QLocale locale();

// "13/12/2026"
QString date(const QDate& date);
// "15:04:29"
QString heure(const QTime& heure);
// "13/12/2026 15:04:29"
QString dateHeure(const QDateTime& moment);
// A number read by a person: "," before the decimals, up to 15 significant digits, no grouping.
QString nombre(double valeur);
// The decimal separator a person reads: ",".
QString separateurDecimal();

// Makes French the locale of the process (what widgets format with: the date editors'
// calendar, the amount editors) and installs Qt's own French texts, looked up in the
// executable's "translations" folder, then in Qt's. False when Qt's texts were found nowhere:
// its dialogs then stay in English, and nothing else changes.
bool installer();

} // namespace francais
