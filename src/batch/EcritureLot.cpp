/*
 * Converts between the two pages and a batch file. pagesEnLot takes the pages' state into a
 * FichierLot, keeping the source, the ticked boxes, the chosen list ids and only those texts,
 * dates, amounts and choices that differ from the start values. texteLot writes it as sections of
 * key=value lines in FichierLot::cles() order. enregistrerLot parses that text back before writing
 * and refuses what would fail or read back differently. ouvrirLot resets the pages and applies a
 * read job; on failure it resets them again, reapplies their previous state and reports whether
 * that worked.
 */
#include "batch/EcritureLot.h"

#include "batch/ControleurOptions.h"
#include "batch/ControleurSelection.h"
#include "systeme/FichierSortie.h"
#include "firebird/DbError.h"

#include <QDir>
#include <QFileInfo>

using Genre = FichierLot::Genre;

namespace ecriture_lot {

namespace {

QString echapper(const QString& texte)
{
    // Backslash is doubled and a newline becomes \n, so a\b followed by a newline is written
    // a\\b\n; a carriage return is left as it is, and valeurPerdue catches it.
    QString t;
    for (const QChar c : texte) {
        if (c == QLatin1Char('\\'))
            t += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            t += QLatin1String("\\n");
        else
            t += c;
    }
    return t;
}

QString cheminEcrit(const QString& fichier, const QString& chemin)
{
    const QString absolu = QFileInfo(fichier).absoluteFilePath();
    const QString relatif = QFileInfo(chemin).absoluteDir().relativeFilePath(absolu);
    // A file inside the batch file's folder is written relative to it: batch /d/lots/x.ini and
    // file /d/lots/csv/n.csv give csv/n.csv. A path that climbs out with .., or that
    // relativeFilePath leaves absolute, keeps its absolute form.
    const bool dessous = !relatif.startsWith(QLatin1String("../")) && relatif != QLatin1String("..")
        && QFileInfo(relatif).isRelative();
    return dessous ? relatif : absolu;
}

QString valeur(const FichierLot& job, const FichierLot::Cle& cle)
{
    const QString& nom = cle.nom;
    switch (cle.genre) {
    // A null QString means the key is left out; texteLot tests isNull, not isEmpty, so an empty
    // text is still written.
    case Genre::Source: return job.rgSource ? QString::number(*job.rgSource) : QString();
    case Genre::Chemin: return job.JvFilenameEdit1 ? cheminEcrit(*job.JvFilenameEdit1, job.chemin) : QString();
    case Genre::Drapeau: return job.cbxMultiCentre ? QString::number(int(*job.cbxMultiCentre)) : QString();
    case Genre::Case: {
        const CaseOption c = *ControleurOptions::caseParNom(nom);
        return job.cases.contains(c) ? QString::number(int(job.cases.value(c))) : QString();
    }
    case Genre::Texte: return job.textes.contains(nom) ? echapper(job.textes.value(nom)) : QString();
    case Genre::Date:
        return job.dates.contains(nom) ? job.dates.value(nom).toString(QStringLiteral("yyyy-MM-dd")) : QString();
    case Genre::Montant: return job.montants.contains(nom) ? job.montants.value(nom).texte() : QString();
    case Genre::Choix: return job.rgChoix2 ? QString::number(*job.rgChoix2) : QString();
    case Genre::Liste: return job.listes.contains(nom) ? QString::number(job.listes.value(nom)) : QString();
    case Genre::TypeMessage: return job.MessageType ? QString::number(*job.MessageType) : QString();
    }
    return QString();
}

// The reading trims values and knows no escape for a carriage return: such a value would come
// back changed.
QString valeurPerdue(const FichierLot& ecrit, const FichierLot& lu)
{
    // Returns the first text key whose parsed value differs from the written one.
    for (auto it = ecrit.textes.cbegin(); it != ecrit.textes.cend(); ++it)
        if (lu.textes.value(it.key()) != *it)
            return it.key();
    // The written path is made absolute before it is compared, since it may have been written
    // relative.
    if (ecrit.JvFilenameEdit1 && QFileInfo(*ecrit.JvFilenameEdit1).absoluteFilePath() != lu.JvFilenameEdit1)
        return QStringLiteral("JvFilenameEdit1");
    return QString();
}

void remettreAuDepart(ControleurSelection& selection, ControleurOptions& options)
{
    const QList<CaseOption>& cases = ControleurOptions::cases();
    // Unticks every box, going through cases() from the end.
    for (auto it = cases.crbegin(); it != cases.crend(); ++it)
        options.setCoche(*it, false);
    for (const ChampListe& liste : ChampsListe())
        options.setChoix(liste.nom, -1);
    const ValeursOptions depart = options.valeursDepart();
    // rgChoix2 is set before initialiserValeurs; the texts and message type then take their start
    // values.
    options.setRgChoix2(depart.rgChoix2);
    options.initialiserValeurs();
    for (const ChampTexte& texte : ChampsTexte())
        options.setTexte(texte.nom, depart.*texte.membre);
    options.setTypeMessage(depart.typeMessage);
    selection.setMultiCentre(false);
    selection.setNomFichier(QString());
}

} // namespace

FichierLot pagesEnLot(const ControleurSelection& selection, const ControleurOptions& options, const QString& chemin)
{
    FichierLot job;
    job.chemin = chemin;
    // The source is always written; the file and Multi Centre only when set.
    job.rgSource = selection.source();
    if (!selection.nomFichier().isEmpty())
        job.JvFilenameEdit1 = selection.nomFichier();
    if (selection.multiCentre())
        job.cbxMultiCentre = true;
    const ValeursOptions v = options.valeurs();
    const ValeursOptions depart = options.valeursDepart();
    // Only ticked boxes are stored, unticked being the start state.
    for (CaseOption c : ControleurOptions::cases())
        if (v.coche(c))
            job.cases.insert(c, true);
    for (const ChampTexte& c : ChampsTexte())
        if (v.*c.membre != depart.*c.membre)
            job.textes.insert(c.nom, v.*c.membre);
    // A date equal to its start value is still written when its ecrasee test says so.
    for (const ChampDate& c : ChampsDate())
        if (v.*c.membre != depart.*c.membre || (c.ecrasee && c.ecrasee(v, depart)))
            job.dates.insert(c.nom, v.*c.membre);
    for (const ChampMontant& c : ChampsMontant())
        if (!(v.*c.membre == depart.*c.membre) || (c.ecrasee && c.ecrasee(v, depart)))
            job.montants.insert(c.nom, v.*c.membre);
    if (v.rgChoix2 != depart.rgChoix2)
        job.rgChoix2 = v.rgChoix2;
    // Lists are stored by the chosen item's id, not its index.
    for (const ChampListe& c : ChampsListe())
        if (const auto id = c.idChoisi(v))
            job.listes.insert(c.nom, *id);
    if (v.typeMessage != depart.typeMessage)
        job.MessageType = v.typeMessage;
    return job;
}

QString texteLot(const FichierLot& job, const QString& entete)
{
    // The header goes out as a line starting with "; ".
    QString texte = QLatin1String("; ") + entete + QLatin1Char('\n');
    QString section;
    for (const FichierLot::Cle& cle : FichierLot::cles()) {
        const QString v = valeur(job, cle);
        if (v.isNull())
            continue;
        // A section header is written only before the first written key of that section; keys of
        // one section that are not adjacent in cles() would repeat the header.
        if (cle.section != section) {
            section = cle.section;
            texte += QLatin1String("\n[") + section + QLatin1String("]\n");
        }
        texte += cle.nom + QLatin1Char('=') + v + QLatin1Char('\n');
    }
    return texte;
}

void enregistrerLot(const ControleurSelection& selection, const ControleurOptions& options, const QString& chemin,
                    qint32 centre, const QDateTime& moment)
{
    const QString nom = QDir::toNativeSeparators(chemin);
    const FichierLot job = pagesEnLot(selection, options, chemin);
    const QString texte = texteLot(job, QStringLiteral("Lot enregistré le %1, centre %2")
                                            .arg(moment.toString(QStringLiteral("yyyy-MM-dd hh:mm")))
                                            .arg(centre));
    // What "--batch" would refuse or read otherwise is not written.
    FichierLot lu;
    try {
        // Parses the text in memory as --batch would, before any file is opened.
        lu = FichierLot::analyser(chemin, texte);
    } catch (const ErreurFichierLot& e) {
        throw ErreurFichierLot(QStringLiteral("Le lot « %1 » n'a pas été enregistré, --batch le refuserait :\r\n%2")
                                   .arg(nom, e.texte()));
    }
    const QString perdue = valeurPerdue(job, lu);
    if (!perdue.isEmpty())
        throw ErreurFichierLot(QStringLiteral("Le lot « %1 » n'a pas été enregistré : la valeur de %2 commence ou finit "
                                              "par des blancs, ou contient un retour chariot, qu'un fichier de lot ne "
                                              "garde pas. Corrigez-la, puis enregistrez de nouveau.")
                                   .arg(nom, perdue));
    FichierSortie sortie(chemin);
    // The file is written only after both checks; a failure to open, write or commit throws with
    // the cause and advice.
    if (!sortie.ouvrir() || !sortie.ecrire(texte.toUtf8()) || !sortie.valider())
        throw ErreurFichierLot(QStringLiteral("Le lot « %1 » ne peut pas être écrit :\r\n%2.\r\n%3")
                                   .arg(nom, sortie.cause(), sortie.conseil()));
}

void ouvrirLot(ControleurSelection& selection, ControleurOptions& options, const QString& chemin)
{
    // The reading refuses before anything changes; what the application refuses, the pages
    // taken as a job just before put back.
    FichierLot job = FichierLot::lire(chemin);
    // A job without a source starts on ClientsActifs.
    if (!job.rgSource)
        job.rgSource = ControleurSelection::ClientsActifs;   // the source "--batch" starts with
    // The pages as they are now, taken before anything changes; remettre puts them back.
    const FichierLot avant = pagesEnLot(selection, options, chemin);
    // Never throws either error kind: returns an empty string on success, else the error text.
    const auto remettre = [&] {
        try {
            remettreAuDepart(selection, options);
            avant.appliquer(selection, options);
            return QString();
        } catch (const ErreurFichierLot& e) {
            return e.texte();
        } catch (const DbError& e) {
            return e.texte();
        }
    };
    const auto refuser = [](const QString& refus, const QString& retour) {
        if (retour.isEmpty())
            return refus + QStringLiteral("\r\nLes pages sont restées comme avant.");
        return refus + QStringLiteral("\r\nLes pages n'ont pas pu être remises comme avant (%1) : vérifiez-les avant "
                                      "de traiter.")
                           .arg(retour);
    };
    // Any failure of the reset or the apply restores the earlier pages, then throws
    // ErreurFichierLot joining the refusal and the outcome of that restoring.
    try {
        remettreAuDepart(selection, options);
        job.appliquer(selection, options);
    } catch (const ErreurFichierLot& e) {
        throw ErreurFichierLot(refuser(e.texte(), remettre()));
    } catch (const DbError& e) {
        throw ErreurFichierLot(refuser(e.texte(), remettre()));
    }
}

} // namespace ecriture_lot
