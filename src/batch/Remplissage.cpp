#include "batch/Remplissage.h"

namespace remplissage {

QString finsDeLigneCrLf(QString texte)
{
    texte.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texte.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return texte;
}

QString rogner(const QString& texte)
{
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    while (debut < fin && texte.at(debut).unicode() <= 32)
        ++debut;
    while (fin > debut && texte.at(fin - 1).unicode() <= 32)
        --fin;
    return texte.mid(debut, fin - debut);
}

QString entier(qint64 valeur)
{
    return QString::number(valeur);
}

QString date(const QDate& valeur)
{
    return QLatin1Char('\'') + valeur.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
}

QString texteCite(const QString& texte)
{
    QString t = texte;
    // The client library reads a statement up to its first NUL: one inside the text would cut
    // the statement in its literal and fail the whole operation.
    t.remove(QChar(0));
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString montant(const fb::Decimal& valeur, int decimales)
{
    // Decimals added as digits: scaling the value up could leave 64 bits (an amount of
    // 17 digits given with two decimals, filled with four) and send another number.
    if (valeur.echelle <= 0 && -valeur.echelle < decimales) {
        QString t = valeur.texte();
        if (valeur.echelle == 0)
            t += QLatin1Char('.');
        return t + QString(decimales + valeur.echelle, QLatin1Char('0'));
    }
    return valeur.arrondi(decimales).texte();
}

QString prix(const fb::Decimal& valeur)
{
    return valeur.texteCourt();
}

QString drapeau(bool coche)
{
    return coche ? QStringLiteral("-1") : QStringLiteral("0");
}

QString substituer(const QString& modele, const QList<Remplacement>& remplacements)
{
    QList<int> restantes;
    for (const Remplacement& r : remplacements)
        restantes.append(r.occurrencesMax);

    QString resultat;
    resultat.reserve(modele.size() + 256);
    qsizetype i = 0;
    while (i < modele.size()) {
        bool remplace = false;
        for (qsizetype k = 0; k < remplacements.size(); ++k) {
            const Remplacement& r = remplacements.at(k);
            if (restantes.at(k) == 0 || r.motif.isEmpty())
                continue;
            if (QStringView(modele).mid(i).startsWith(r.motif)) {
                resultat += r.valeur;
                i += r.motif.size();
                if (restantes.at(k) > 0)
                    --restantes[k];
                remplace = true;
                break;
            }
        }
        if (!remplace)
            resultat += modele.at(i++);
    }
    return resultat;
}

} // namespace remplissage
