/*
 * Writes a run's journal as an SQL script that puts rows back. creer makes a new file with a
 * header, and debuterOperation opens a block under the operation's transaction number. ligne
 * writes one statement per row with the checks the undo makes first, terminerOperation closes the
 * block and syncs it, and marquer records whether the transaction committed. terminerTraitement
 * writes the line saying the journal is whole, and fermer writes what remains and closes the
 * descriptor. Lines gather in a buffer written out at 64 KiB or at each vider; only vider(true)
 * syncs.
 */
#include "journal/FichierJournal.h"

#include "journal/EmpreinteLigne.h"
#include "systeme/Environnement.h"
#include "systeme/FichiersBas.h"
#include "db/Firebird.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

namespace fichier_journal {

// Empty when DossierDonnees gives no folder, so the caller can tell that there is no journal
// folder.
QString dossier()
{
    const QString donnees = DossierDonnees();
    return donnees.isEmpty() ? QString() : donnees + QStringLiteral("/module-special/journaux");
}

// The name always ends in .sql, whose four characters creer counts on to put a rank before the
// extension.
QString nomBase(const QDateTime& moment)
{
    return QStringLiteral("Journal_Brevan_") + moment.toString(QStringLiteral("yyMMdd-HHmmss")) + QStringLiteral(".sql");
}

QString creationBase(fb::Database& base)
{
    // A read-only, read-committed, nowait transaction of its own, committed at the end, reads both
    // values.
    fb::Transaction tr(base);
    tr.setParams({QStringLiteral("read"), QStringLiteral("nowait"), QStringLiteral("rec_version"),
                  QStringLiteral("read_committed")});
    tr.start();
    fb::Query q(base, tr);
    // From Firebird 4 on, the date is an instant shown in the session's time zone, which is the
    // workstation's: in UTC, a journal written by the nightly job in one zone is recognised by
    // a window in another. Firebird 3 gives the server's local time, whoever asks.
    q.setSql(QStringLiteral("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION') FROM RDB$DATABASE"));
    q.execute();
    // The major version is the text before the first point, read as an integer. A text that is not
    // a number gives 0, and the form without time zone.
    const bool zonee = q.asString(0).section(QLatin1Char('.'), 0, 0).toInt() >= 4;
    q.close();
    q.setSql(zonee ? QStringLiteral("SELECT MON$CREATION_DATE AT TIME ZONE 'UTC' FROM MON$DATABASE")
                   : QStringLiteral("SELECT MON$CREATION_DATE FROM MON$DATABASE"));
    q.execute();
    // Kept as the engine renders it, not reformatted.
    const QString creation = QString::fromLatin1(q.asExactBytes(0));
    q.close();
    tr.commit();
    return creation;
}

// Appends the line marking the journal undone, with its moment. Returns false when the file cannot
// be opened, fully written or flushed.
bool marquerDefait(const QString& chemin, const QDateTime& moment)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    QByteArray ligne = (QString::fromUtf8(kDefait) + moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))).toUtf8() + '\n';
    // After a last line that was cut, on a line of its own.
    if (f.size() > 0 && f.seek(f.size() - 1) && f.read(1) != "\n")
        ligne.prepend('\n');
    return f.write(ligne) == ligne.size() && f.flush();
}

} // namespace fichier_journal

namespace {

QString raisonSysteme(int erreur)
{
    return TexteErreurSysteme(erreur);
}

QString listeCellules(const QList<Cellule>& cellules)
{
    QStringList t;
    for (const Cellule& c : cellules)
        t << litteraux::ecrire(c);
    return t.join(QStringLiteral(", "));
}

// Finds an inserted or updated row by DB_KEY for a table that goes by it, else by each key
// column's value in the row's image. The row is touched only while its record version is still the
// run's transaction, so a row another transaction changed since matches nothing.
QString conditionRetour(const LigneChangee& l, qint64 transaction)
{
    QStringList c;
    if (l.table->parDbKey()) {
        c << QStringLiteral("RDB$DB_KEY = ") + litteraux::ecrire(Cellule{fb::TypeColonne::Octets, false, l.dbKey});
    } else {
        const QList<Cellule>& img = l.image();
        for (const QString& k : l.table->cle)
            c << IdentifiantSql(k) + QStringLiteral(" = ") + litteraux::ecrire(img.value(int(l.table->colonnes.indexOf(k))));
    }
    c << QStringLiteral("RDB$RECORD_VERSION = ") + QString::number(transaction);
    return c.join(QStringLiteral(" AND "));
}

} // namespace

// The statement that puts one row back: an inserted row is deleted, a deleted row is inserted
// again with its whole image before, and an updated row gets back the columns it changed.
QString instructionRetour(const LigneChangee& l, qint64 transaction)
{
    const StructureTable& s = *l.table;
    const QString table = IdentifiantSql(s.nom);
    switch (l.nature) {
    case LigneChangee::Nature::Ajout:
        return QStringLiteral("DELETE FROM %1 WHERE %2;").arg(table, conditionRetour(l, transaction));
    case LigneChangee::Nature::Suppression: {
        QStringList noms;
        for (const QString& c : s.colonnes)
            noms << IdentifiantSql(c);
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3);").arg(table, noms.join(QStringLiteral(", ")), listeCellules(l.avant));
    }
    case LigneChangee::Nature::Modification:
        break;
    }
    QStringList affectations;
    // Cellule's equality looks only at the null mark and the bytes. Example: columns A, B, C with
    // before 1, 'x', NULL and after 1, 'y', NULL give SET B = 'x'.
    for (int i = 0; i < s.colonnes.size(); ++i)
        if (!(l.avant.value(i) == l.apres.value(i)))
            affectations << IdentifiantSql(s.colonnes.at(i)) + QStringLiteral(" = ") + litteraux::ecrire(l.avant.value(i));
    // A row written again with the same values still carries the run's version: the undo
    // writes it too, so that an earlier operation of the run finds it as its own.
    if (affectations.isEmpty()) {
        // The column written is the table's first one when it goes by DB_KEY, else its first key
        // column, set to its value before.
        const int i = s.parDbKey() ? 0 : int(s.colonnes.indexOf(s.cle.first()));
        affectations << IdentifiantSql(s.colonnes.at(i)) + QStringLiteral(" = ") + litteraux::ecrire(l.avant.value(i));
    }
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3;").arg(table, affectations.join(QStringLiteral(", ")),
                                                            conditionRetour(l, transaction));
}

// Builds the comment after the statement: the after digest for inserted and updated rows, and the
// version and before digest for updated and deleted ones. An update carries all three, joined by
// commas. Each digest is 8 bytes, so 16 hex digits.
QString controleRetour(const LigneChangee& l)
{
    QString c = QStringLiteral("-- ");
    if (l.nature != LigneChangee::Nature::Suppression)
        c += QString::fromUtf8(fichier_journal::kImageApres) + QString::fromLatin1(EmpreinteImage(l.apres).toHex());
    if (l.nature == LigneChangee::Nature::Modification)
        c += QStringLiteral(", ");
    if (l.nature != LigneChangee::Nature::Ajout)
        c += QString::fromUtf8(fichier_journal::kVersionAvant) + QString::number(l.versionAvant) + QStringLiteral(", ")
            + QString::fromUtf8(fichier_journal::kImageAvant) + QString::fromLatin1(EmpreinteImage(l.avant).toHex());
    return c;
}

FichierJournal::~FichierJournal()
{
    fermer();
}

void FichierJournal::creer(const QString& dossier, const fichier_journal::EnteteJournal& entete)
{
    // The folder is made and restricted to its owner before any file is tried. A failure at either
    // step throws with the name the file would have had.
    const QString base = QDir(dossier).filePath(fichier_journal::nomBase(entete.moment));
    if (!QDir().mkpath(dossier))
        throw ErreurFichierJournal(base, QStringLiteral("le dossier %1 ne peut pas être créé")
                                                .arg(QDir::toNativeSeparators(dossier)));
    if (!QFile::setPermissions(dossier, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        throw ErreurFichierJournal(base, QStringLiteral("les droits du dossier %1 ne peuvent pas être réservés à son "
                                                           "propriétaire")
                                                .arg(QDir::toNativeSeparators(dossier)));
    // A file that exists moves on to the next rank, which goes before .sql, as in …-2.sql. Any
    // other error throws, and so does EEXIST on the try with rank 10000.
    for (int rang = 1;; ++rang) {
        QString chemin = base;
        if (rang > 1)
            chemin.insert(chemin.size() - 4, QStringLiteral("-%1").arg(rang));
        // O_EXCL: never over anything that exists, a link or a device included.
        int erreur = 0;
        const int fd = CreerFichierPrive(chemin, erreur);
        if (fd < 0) {
            if (erreur == EEXIST && rang < 10000)
                continue;
            throw ErreurFichierJournal(chemin, raisonSysteme(erreur));
        }
        m_fd = fd;
        m_chemin = QFileInfo(chemin).absoluteFilePath();
        break;
    }
    // The header lines wait in the buffer until the vider(true) below writes and syncs them.
    ecrire(QString::fromUtf8(fichier_journal::kEnteteSansVersion) + QString::number(fichier_journal::kVersion));
    ecrire(QStringLiteral("-- Base : ") + entete.base);
    ecrire(QStringLiteral("-- Base créée le : ") + entete.creationBase);
    ecrire(QStringLiteral("-- Centre : ") + QString::number(entete.centre)
           + (entete.multiCentre ? QStringLiteral(" (Multi Centre)") : QString()));
    ecrire(QStringLiteral("-- Traitement du : ") + entete.moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    ecrire(QStringLiteral("-- Opérations : ") + entete.operations.join(QStringLiteral(", ")));
    for (const QString& d : entete.details)
        ecrire(QStringLiteral("-- ") + d);
    ecrire(QStringLiteral("-- Chaque bloc remet les lignes d'une opération validée dans leur état d'avant."));
    ecrire(QStringLiteral("-- Après chaque instruction, ce que l'annulation vérifie d'abord : l'empreinte de la ligne "
                          "après l'opération, sa version d'avant, l'empreinte de la ligne d'avant."));
    ecrire(QStringLiteral("-- La dernière ligne, « Fin du traitement », dit que le journal est entier."));
    ecrire(QStringLiteral("-- Pour défaire le traitement : module-special --annuler ") + m_chemin);
    ecrire(QString());
    vider(true);
    // The file's name is on disk too, so that a crash cannot leave a block without its file.
    int erreur = 0;
    if (!SynchroniserDossier(QFileInfo(m_chemin).absolutePath(), erreur))
        throw ErreurFichierJournal(m_chemin, raisonSysteme(erreur));
}

// Must come before the block's ligne calls, which take the transaction number stored here. Count
// lines of tables that the capture leaves out are not written.
void FichierJournal::debuterOperation(const QString& modele, qint64 transaction, const QList<CompteTable>& comptes)
{
    m_modele = modele;
    m_lignesBloc = 0;
    ecrire(QString::fromUtf8(fichier_journal::kDebutOperation) + modele + QStringLiteral(", transaction ")
           + QString::number(transaction));
    for (const CompteTable& c : comptes)
        if (!TableHorsJournal(c.table))
            ecrire(QStringLiteral("--   ") + ComptesModifications::ligne(modele, c));
    m_transaction = transaction;
}

void FichierJournal::ligne(const LigneChangee& l)
{
    // The undo binds every value as one parameter, whose length has 16 bits: a longer one
    // could be journalled but never put back.
    for (const QList<Cellule>* image : {&l.avant, &l.apres})
        for (int i = 0; i < image->size(); ++i)
            if (image->at(i).octets.size() > 0xFFFF)
                throw ErreurFichierJournal(
                    m_chemin, QStringLiteral("la valeur de %1.%2 (ligne %3) dépasse 64 Ko : l'annulation ne pourrait pas la "
                                             "remettre")
                                  .arg(l.table->nom, l.table->colonnes.value(i), l.texteCle()));
    // Statement and check share one line, so each row is one line of the file. m_lignesBloc feeds
    // the block's end line and, once the block is marked committed, the run's total.
    ecrire(instructionRetour(l, m_transaction) + QLatin1Char(' ') + controleRetour(l));
    ++m_lignesBloc;
}

// A negative duree means the block was not timed, and the end line then gives no milliseconds. The
// block is synced to disk here.
void FichierJournal::terminerOperation(qint64 duree)
{
    ecrire(QString::fromUtf8(fichier_journal::kFinOperation) + m_modele + QStringLiteral(" : ")
           + QString::number(m_lignesBloc) + QStringLiteral(" ligne(s)")
           + (duree >= 0 ? QStringLiteral(", relevées en %1 ms").arg(duree) : QString()));
    vider(true);
}

void FichierJournal::marquer(bool validee)
{
    if (m_fd < 0)
        return;
    try {
        // The mark is written without a sync. A block's rows join the committed total only when
        // its mark was written without error.
        ecrire(QString::fromUtf8(validee ? fichier_journal::kValidee : fichier_journal::kNonValidee));
        ecrire(QString());
        vider(false);
        if (validee)
            m_lignesValidees += m_lignesBloc;
    } catch (const ErreurFichierJournal&) {
        // Best effort after the commit or its failure: the undo settles a block without its mark.
    }
}

void FichierJournal::terminerTraitement(qint32 terminees, qint32 nombre)
{
    if (m_fd < 0)
        return;
    try {
        ecrire(QString::fromUtf8(fichier_journal::kFinTraitement)
               + QStringLiteral("%1 opération(s) validée(s) sur %2, %3 ligne(s)").arg(terminees).arg(nombre).arg(m_lignesValidees));
        vider(true);
    } catch (const ErreurFichierJournal&) {
        // Without it, the undo goes block by block and says which operations have none.
    }
}

// Once the buffer reaches 65536 bytes it is written out without a sync; a smaller buffer waits for
// the next vider.
void FichierJournal::ecrire(const QString& texte)
{
    m_tampon += texte.toUtf8();
    m_tampon += '\n';
    if (m_tampon.size() >= 1 << 16)
        vider(false);
}

void FichierJournal::vider(bool surDisque)
{
    if (m_fd < 0)
        throw ErreurFichierJournal(m_chemin, QStringLiteral("le journal n'est pas ouvert"));
    int erreur = 0;
    // The buffer is emptied even on failure, so a later vider, fermer's among them, does not write
    // those bytes again.
    if (!EcrireDescripteur(m_fd, m_tampon.constData(), m_tampon.size(), erreur)) {
        m_tampon.clear();
        throw ErreurFichierJournal(m_chemin, raisonSysteme(erreur));
    }
    m_tampon.clear();
    if (surDisque && !SynchroniserDescripteur(m_fd, erreur))
        throw ErreurFichierJournal(m_chemin, raisonSysteme(erreur));
}

void FichierJournal::fermer()
{
    if (m_fd < 0)
        return;
    try {
        vider(true);
    } catch (const ErreurFichierJournal&) {
        // What is left belongs to no committed block: each went to disk before its commit.
    }
    // With m_fd at -1, a later fermer, such as the destructor's, does nothing, and marquer and
    // terminerTraitement return at once.
    FermerDescripteur(m_fd);
    m_fd = -1;
}
