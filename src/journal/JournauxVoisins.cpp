/*
 * Finds which run of the same database wrote a given transaction, so that a refused undo can name
 * the later run to undo first. On the first call to auteur, every readable `*.sql` journal in the
 * given folders is indexed by the transaction numbers of its blocks, but only if its header names
 * the same creation stamp. The journal being undone is skipped, and so is any file already met
 * through another folder or link, since paths are compared in canonical form. texte turns a found
 * run into the refusal's wording.
 */
#include "journal/JournauxVoisins.h"

#include "journal/LectureJournal.h"

#include <QDir>
#include <QFileInfo>

JournauxVoisins::JournauxVoisins(QStringList dossiers, QString creationBase, QString exclu)
    : m_dossiers(std::move(dossiers)), m_creationBase(std::move(creationBase)),
      m_exclu(QFileInfo(exclu).canonicalFilePath())
{
}

void JournauxVoisins::indexer()
{
    // Set before the scan, so the folders are scanned at most once per object, even when the scan
    // ends on an exception it does not catch.
    m_indexe = true;
    QStringList vus;
    for (const QString& d : std::as_const(m_dossiers)) {
        const QDir dossier(d);
        for (const QFileInfo& f : dossier.entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            const QString chemin = f.canonicalFilePath();
            // The caller can pass the same folder twice (the journal's own and the default one):
            // `vus` keeps its files from being read twice.
            if (chemin == m_exclu || vus.contains(chemin))
                continue;
            vus << chemin;
            try {
                const LectureJournal j(chemin);
                if (j.entete().creationBase != m_creationBase)
                    continue;
                for (const BlocJournal& b : j.blocs())
                    m_parTransaction.insert(b.transaction, {j.entete().moment, chemin});
            } catch (const ErreurLectureJournal&) {
                // A file that is no journal, or damaged: it names no run.
            }
        }
    }
}

std::optional<JournauxVoisins::Traitement> JournauxVoisins::auteur(qint64 version)
{
    if (!m_indexe)
        indexer();
    if (const auto t = m_parTransaction.constFind(version); t != m_parTransaction.cend())
        return *t;
    return std::nullopt;
}

QString JournauxVoisins::texte(qint64 version)
{
    const std::optional<Traitement> t = auteur(version);
    if (!t)
        return {};
    // Empty when no journal names the transaction, so the caller adds nothing to its message.
    return QStringLiteral("changée depuis par le traitement du %1 (%2) : défaites-le d'abord")
        .arg(t->moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")), QDir::toNativeSeparators(t->chemin));
}
