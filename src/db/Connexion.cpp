#include "db/Connexion.h"

#include "operator/OperatorInterface.h"
#include "config/ConfigPrg.h"
#include "systeme/Environnement.h"
#include "systeme/Plateforme.h"
#include "db/Session.h"

#include <QFileInfo>

#include <array>
#include <cstddef>

#ifndef MSP_MOT_DE_PASSE_HEX
#error "MSP_MOT_DE_PASSE_HEX must come from the build (CMake option MSP_MOT_DE_PASSE)"
#endif

namespace {

// Each character at 1-based position i is xor-ed with 2 × i on 8 bits; the same operation
// undoes it. Done by the compiler, so that only the scrambled bytes reach the binary.
template <std::size_t N>
consteval std::array<unsigned char, N> brouiller(const char (&clair)[N + 1])
{
    std::array<unsigned char, N> r{};
    for (std::size_t i = 0; i < N; ++i)
        r[i] = static_cast<unsigned char>(static_cast<unsigned char>(clair[i]) ^ ((2 * (i + 1)) & 0xFF));
    return r;
}

consteval int chiffreHex(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : throw "hex";
}

template <std::size_t N>
consteval std::array<unsigned char, N> brouillerHex(const char (&hex)[2 * N + 1])
{
    char clair[N + 1]{};
    for (std::size_t i = 0; i < N; ++i)
        clair[i] = static_cast<char>(chiffreHex(hex[2 * i]) * 16 + chiffreHex(hex[2 * i + 1]));
    return brouiller<N>(clair);
}

static_assert(sizeof(MSP_MOT_DE_PASSE_HEX) == 2 * 11 + 1, "the built-in password has 11 characters");

constexpr std::array<unsigned char, 11> kOnze = brouillerHex<11>(MSP_MOT_DE_PASSE_HEX);
constexpr std::array<unsigned char, 8> kHuit = brouiller<8>("Zo&Mt9Q!");

// Read through volatile so that the optimiser cannot fold the clear text into the code.
template <std::size_t N>
QString debrouiller(const std::array<unsigned char, N>& brouille)
{
    const volatile unsigned char* octets = brouille.data();
    QByteArray r(static_cast<qsizetype>(N), '\0');
    for (std::size_t i = N; i-- > 0;)
        r[int(i)] = static_cast<char>(octets[i] ^ ((2 * (i + 1)) & 0xFF));
    return QString::fromLatin1(r);
}

// The likely cause of a refused connection and what to do, told by the engine's error codes;
// empty when the codes say nothing an operator can act on.
QString causeConnexion(const DbError& e)
{
    // isc_network_error, isc_net_connect_err, isc_net_connect_listen_err, isc_unavailable
    for (const qint64 c : {335544721LL, 335544722LL, 335544723LL, 335544375LL})
        if (e.aCode(c))
            return QStringLiteral("Cause probable : le serveur de données %1 ne répond pas (serveur arrêté, adresse ou "
                                  "port faux, réseau coupé).\r\nÀ faire : vérifiez que le serveur Firebird est démarré, "
                                  "puis l'adresse IPServeur et le port PortDonnee du fichier de configuration "
                                  "(module-special --config les affiche).")
                .arg(ConfigPrg.IPServeur + QLatin1Char('/') + ConfigPrg.PortDonnee);
    if (e.aCode(335544472LL))   // isc_login
        return QStringLiteral("Cause probable : le serveur a refusé l'utilisateur ou son mot de passe.\r\nÀ faire : "
                              "le compte du produit doit exister sur ce serveur avec son mot de passe ; faites appel au "
                              "service technique.");
    if (e.aCode(335544344LL))   // isc_io_error: no such file, or one that cannot be opened
        return QStringLiteral("Cause probable : la base « %1 » n'existe pas sur le serveur ou ne peut pas être ouverte."
                              "\r\nÀ faire : vérifiez l'Alias du fichier de configuration et que la base est bien "
                              "à cet endroit sur le serveur.")
            .arg(ConfigPrg.Alias);
    if (e.aCode(335544528LL))   // isc_shutdown
        return QStringLiteral("Cause probable : la base est arrêtée (shutdown) pour maintenance.\r\nÀ faire : "
                              "attendez la fin de la maintenance ou faites remettre la base en ligne.");
    return QString();
}

QString messageConnexion(const DbError& e)
{
    QString texte = e.texteCrLf();
    texte.chop(2);   // the last line's CR LF: the message goes on after it
    QString message = QStringLiteral("Impossible de se connecter au serveur de données.\r\n\r\n");
    const QString cause = causeConnexion(e);
    if (!cause.isEmpty())
        message += cause + QStringLiteral("\r\n\r\nDétail du serveur :\r\n");
    message += texte;
    const QString bibliotheque = causeBibliotheque(e.texte(), dynamic_cast<const fb::ErreurChargement*>(&e) != nullptr);
    if (!bibliotheque.isEmpty())
        message += QStringLiteral("\r\n\r\n") + bibliotheque;
    return message;
}

// Starting a transaction is a round trip to the server: it fails on a dead attachment.
bool attachementVivant(fb::Database& db)
{
    if (!db.isOpen())
        return false;
    try {
        fb::Transaction essai(db);
        essai.start();
        essai.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

QString causeBibliotheque(const QString& texteErreur, bool chargement)
{
    const QString bibliotheque = fb::Client::nomBibliothequePlateforme();
    QString cause;
    if (chargement || texteErreur.contains(QLatin1String("Code : 126")))
        cause = QStringLiteral("Cause possible : fichier \"%1\" manquant ou version incorrecte.").arg(bibliotheque);
    // Windows' ERROR_BAD_EXE_FORMAT: a 32-bit library in this 64-bit process, or no library at all.
    if (texteErreur.contains(QLatin1String("Code : 193"))) {
        if (!cause.isEmpty())
            cause += QStringLiteral("\r\n");
        cause += QStringLiteral("Le programme est en 64 bits : \"%1\" doit être la bibliothèque cliente Firebird "
                                "64 bits, version 3.0 ou plus récente (un fichier 32 bits ou endommagé donne le code 193).")
                     .arg(bibliotheque);
    }
    return cause;
}

QString BibliothequeClient()
{
    const QString locale = DossierExecutable() + fb::Client::nomBibliothequePlateforme();
    if (QFileInfo(locale).isFile())
        return locale;
    return NomBibliothequeClientSysteme();
}

QString MotDePasseIntegre(bool flag)
{
    return flag ? debrouiller(kHuit) : debrouiller(kOnze);
}

QString ChaineConnexion()
{
    if (ConfigPrg.IPServeur.isEmpty())
        return ConfigPrg.Alias;
    return ConfigPrg.IPServeur + QLatin1Char('/') + ConfigPrg.PortDonnee + QLatin1Char(':') + ConfigPrg.Alias;
}

QString TitreConnexion(qint32 centre)
{
    return QStringLiteral("Module spécial [%1 - %2 - %3]").arg(QString::number(centre), ConfigPrg.IPServeur, ConfigPrg.Nom);
}

bool ConnecterBase(Session& session, OperatorInterface& operateur)
{
    fb::Database& db = session.dbZelto();
    try {
        db.close();
    } catch (const DbError&) {
        // the attachment is gone either way
    }
    db.setDatabaseName(ChaineConnexion());
    db.setLibraryName(BibliothequeClient());
    db.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + MotDePasseIntegre(false),
                  QStringLiteral("lc_ctype=ISO8859_1")});
    GardeSession garde(session, GardeSession::Fin::TransactionLaissee);
    try {
        db.open();
        garde.demarrer();
    } catch (const DbError& e) {
        operateur.messageErreur(messageConnexion(e));
        return false;
    }

    // A missing CENTRE table or CONTEXT_ACTIVATION procedure ends the start like a refused
    // connection: going on would leave the operations with centre 0, which some of them
    // take as "every centre".
    fb::Query& q = garde.requete();
    qint64 centre = ConfigPrg.Centre;
    try {
        if (centre == -1) {
            q.setSql(QStringLiteral("SELECT FIRST 1 CTR_ID FROM CENTRE WHERE CTR_GENERATOR > 1"));
            q.execute();
            centre = q.eof() ? 0 : q.asInt64(0);
            q.close();
        }
    } catch (const DbError& e) {
        operateur.messageErreur(messageConnexion(e));
        return false;
    }
    if (!CentreValide(centre)) {
        operateur.messageAvertissement(QStringLiteral("Configuration non valide\r\n(centre)"));
        operateur.arreterProgramme();
        return false;
    }
    session.fixerCentre(qint32(centre));
    operateur.titre(TitreConnexion(session.centre()));
    try {
        q.setSql(QStringLiteral("EXECUTE PROCEDURE CONTEXT_ACTIVATION(0,%1,'OUTILS')").arg(session.centre()));
        q.execute();
        q.close();
    } catch (const DbError& e) {
        session.fixerCentre(0);
        operateur.titre(QStringLiteral("Module spécial"));
        operateur.messageErreur(messageConnexion(e));
        return false;
    }
    return true;
}

bool RetablirConnexion(Session& session, OperatorInterface& operateur)
{
    if (!session.connexionAVerifier())
        return true;
    if (!attachementVivant(session.dbZelto()) && !ConnecterBase(session, operateur))
        return false;
    session.connexionVerifiee();
    return true;
}

bool OuvrirConnexionAuDemarrage(Session& session, OperatorInterface& operateur)
{
    if (ConnecterBase(session, operateur))
        return true;
    operateur.erreur(QStringLiteral("Impossible de se connecter à la base"));
    return false;
}
