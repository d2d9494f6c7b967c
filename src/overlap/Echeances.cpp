/*
 * Builds the overlap dataset's SQL text in three forms (plain, ordered by a column, counted) and
 * the Label13 caption, and streams a statement's rows into an output file as CSV.
 * ExporterEcheances runs its own query on the given transaction and gathers the header and the
 * rows into one byte block. It hands that block to the file each time it reaches kTailleBloc, and
 * once more at the end before committing. A read error abandons the file. A failed write or commit
 * abandons it too, through one shared exit.
 */
#include "overlap/Echeances.h"

#include "systeme/FichierSortie.h"
#include "systeme/Texte.h"
#include "firebird/Firebird.h"

namespace {

// Rows are gathered into blocks of about this size before they reach the file.
constexpr qsizetype kTailleBloc = 64 * 1024;

// NULL becomes an empty field. Integers, decimals and dates are formatted from their column type,
// dates as yyyy-MM-dd. Any other type falls back to the QVariant's text.
QString texteValeur(const fb::Query& q, int colonne)
{
    if (q.isNull(colonne))
        return {};
    switch (q.columnType(colonne)) {
    case fb::TypeColonne::Entier:
        return QString::number(q.asInt64(colonne));
    case fb::TypeColonne::Decimal:
        return q.asDecimal(colonne).texte();
    case fb::TypeColonne::Date:
        return q.asDate(colonne).toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return q.value(colonne).toString();
    }
}

} // namespace

QString SqlEcheances()
{
    return QStringLiteral("SELECT CLI_ID NUMERO_CLIENT,\r\n"
                          "       CLI_NOM NOM_CLIENT,\r\n"
                          "       CLI_PRENOM PRENOM_CLIENT,\r\n"
                          "       ART_NOM ACCES,\r\n"
                          "       ECHE_DERNIERE_PREC FIN_ECHEANCE_PRECEDENTE,\r\n"
                          "       ECHE_PROCHAINE ECHEANCE_PROCHAINE,\r\n"
                          "       ECHE_DERNIERE ECHEANCE_DERNIERE FROM ECHEANCES_DOUBLONS  ");
}

QString SqlEcheancesTriees(int colonne, Qt::SortOrder ordre)
{
    // ORDER BY takes the 1-based position of the select list, so column 0 (NUMERO_CLIENT)
    // ascending gives "ORDER BY 1 ASC" and column 6 descending gives "ORDER BY 7 DESC".
    return SqlEcheances() + QStringLiteral("\r\nORDER BY %1 %2")
                                .arg(colonne + 1)
                                .arg(ordre == Qt::AscendingOrder ? QLatin1String("ASC") : QLatin1String("DESC"));
}

QString SqlCompteEcheances()
{
    // Counting over the same SELECT as a derived table keeps the number in step with the rows the
    // page lists.
    return QStringLiteral("SELECT COUNT(*) FROM (\r\n") + SqlEcheances() + QStringLiteral("\r\n)");
}

QString TitreLabel13()
{
    return QStringLiteral("Echéances dont les dates se chevauchent");
}

QString TexteLabel13(qint64 nombre)
{
    return TitreLabel13() + QStringLiteral(" :") + QString::number(nombre);
}

ResultatExport ExporterEcheances(fb::Database& base, fb::Transaction& transaction, const QString& sql,
                                 FichierSortie& fichier)
{
    ResultatExport r;
    QByteArray bloc;
    const auto ecrire = [&](bool fin) {
        // Below one block and not at the end, nothing is written. Rows totalling 40 KiB stay in
        // memory; the row that takes the block past 65536 bytes triggers a write, and the
        // remainder goes out with ecrire(true).
        if (bloc.size() < kTailleBloc && !fin)
            return true;
        const bool ok = fichier.ecrire(bloc);
        bloc.clear();
        return ok;
    };
    // Shared by a failed block write and a failed final write or commit. The system's reason is
    // taken before the file is abandoned, and lignes keeps the rows already gathered.
    const auto echecFichier = [&] {
        r.etat = ResultatExport::FichierImpossible;
        r.erreur = fichier.cause();
        fichier.abandonner();
        return r;
    };

    fb::Query q(base, transaction);
    try {
        transaction.start();
        q.setSql(sql);
        q.execute();
        QStringList champs;
        for (int c = 0; c < q.columnCount(); ++c)
            champs << q.columnName(c);
        bloc += texte::ligneCsv(champs);
        // After execute the cursor is already on its first row, so each pass reads the current row
        // and then advances. An empty result leaves only the header line.
        for (; !q.eof(); q.next()) {
            champs.clear();
            for (int c = 0; c < q.columnCount(); ++c)
                champs << texteValeur(q, c);
            bloc += texte::ligneCsv(champs);
            ++r.lignes;
            if (!ecrire(false))
                return echecFichier();
        }
        q.close();
    } catch (const DbError& e) {
        // Half a list would pass for the whole one: nothing is written.
        fichier.abandonner();
        r.etat = ResultatExport::LectureImpossible;
        r.erreur = e.texte();
        r.lignes = 0;
        return r;
    }
    // The last partial block is flushed before the commit, even when it holds only the header.
    if (!ecrire(true) || !fichier.valider())
        return echecFichier();
    return r;
}
