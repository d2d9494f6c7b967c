/*
 * Runs the statements the parser cut from the script, one at a time, on the transaction given at
 * construction. RunFrom parses on demand, then hands each statement to executer. executer handles
 * COMMIT and ROLLBACK itself, reports Incomplete statements without sending them, and passes the
 * rest to envoyer. Each failure goes through signaler to OnExecuteError, whose Stop is checked
 * before the next statement. In a simulation, valider and interrompreTravail turn into the
 * savepoint steps of segments.
 */
#include "db/ScriptRunner.h"

#include "db/AttenteVerrou.h"
#include "db/Firebird.h"

#include <algorithm>

ScriptRunner::ScriptRunner(fb::Transaction& transaction, TOnSQLScriptExecError gestionnaire)
    : OnExecuteError(std::move(gestionnaire)), m_transaction(&transaction)
{
}

// Replacing the text drops the parsed list; it is cut again on next use.
void ScriptRunner::setScript(const QStringList& lignes)
{
    m_script = lignes;
    ResetStatements();
}

void ScriptRunner::setScript(const QString& texte)
{
    setScript(script::couperLignes(texte));
}

void ScriptRunner::ResetStatements()
{
    m_instructions.clear();
    m_analyse = false;
}

void ScriptRunner::analyserSiBesoin()
{
    if (m_analyse)
        return;
    m_instructions = script::decouper(m_script);
    m_analyse = true;
}

const QList<ScriptStatement>& ScriptRunner::statements()
{
    analyserSiBesoin();
    return m_instructions;
}

QString ScriptRunner::statementText(int numero)
{
    analyserSiBesoin();
    if (numero < 1 || numero > m_instructions.size())
        return QString();
    return script::texteInstruction(m_script, m_instructions.at(numero - 1));
}

void ScriptRunner::RunFrom(int first)
{
    m_arret = false;
    analyserSiBesoin();
    // Copies, so that a handler that sets Script cannot pull the list from under the loop:
    // this run goes on with the text it parsed.
    const QList<ScriptStatement> instructions = m_instructions;
    const QStringList lignes = m_script;
    // A first below 1 starts at statement 1. m_arret is checked before each statement, so a
    // handler's Stop takes effect before the next one.
    for (int n = std::max(first, 1); n <= instructions.size(); ++n) {
        if (m_arret)
            return;
        executer(n, instructions.at(n - 1), lignes);
    }
}

void ScriptRunner::executer(int numero, const ScriptStatement& instruction, const QStringList& lignes)
{
    // Raised even when a handler is set, since it comes before any try.
    if (!m_transaction)
        throw DbError(QStringLiteral("Aucune transaction n'est associée au script."));
    fb::Transaction& tr = *m_transaction;

    switch (instruction.kind) {
    case StatementKind::Commit:
        // A COMMIT with no active transaction has nothing to commit and is passed over.
        if (!tr.isActive())
            return;
        try {
            valider(tr);
        } catch (const DbError& e) {
            if (!OnExecuteError)
                throw;
            // signaler then replaces this with the handler's Stop. The doRollBack it returns is
            // not read, since the work is undone anyway.
            m_arret = true;
            signaler(numero, instruction, lignes, e, false);
            // A commit that failed leaves nothing of the script's earlier work behind.
            interrompreTravail(tr);
        }
        return;

    case StatementKind::Rollback:
        if (!tr.isActive())
            return;
        try {
            interrompreTravail(tr);
        } catch (const DbError& e) {
            if (!OnExecuteError)
                throw;
            m_arret = true;
            signaler(numero, instruction, lignes, e, false);
        }
        return;

    case StatementKind::Incomplete: {
        // A client-side failure: counted and reported like a refused statement, never sent.
        const DbError erreur(script::messageIncomplete(lignes, instruction));
        // With a handler, nothing is undone whatever doRollBack comes back, and the run stops
        // unless the handler clears Stop.
        if (!OnExecuteError)
            throw erreur;
        signaler(numero, instruction, lignes, erreur, false);
        return;
    }

    case StatementKind::Server:
    case StatementKind::Definition:
        envoyer(tr, numero, instruction, lignes);
        return;
    }
}

void ScriptRunner::envoyer(fb::Transaction& tr, int numero, const ScriptStatement& instruction,
                           const QStringList& lignes)
{
    try {
        // The transaction is started on demand, so after a script's COMMIT the next statement
        // opens a new one.
        if (!tr.isActive())
            tr.start();
        const QString texte = script::texteInstruction(lignes, instruction);
        if (attente)
            attente->executer([&] { tr.executeImmediate(texte); });
        else
            tr.executeImmediate(texte);
        // Definitions are committed at once outside a simulation. A commit that fails lands in the
        // catch below, like a refused statement.
        if (AutoDDL && !simulation && instruction.kind == StatementKind::Definition)
            valider(tr);
    } catch (const DbError& e) {
        if (!OnExecuteError)
            throw;
        // Work done before the failure is rolled back only if the handler leaves doRollBack true,
        // its starting value here.
        if (signaler(numero, instruction, lignes, e, true))
            interrompreTravail(tr);
    }
}

void ScriptRunner::valider(fb::Transaction& tr)
{
    // Nothing is really committed in a simulation, so the hooks are skipped.
    if (simulation) {
        segments::valider(tr);
        return;
    }
    if (avantValidation) {
        try {
            avantValidation();
        } catch (...) {
            try {
                if (tr.isActive())
                    tr.rollback();
            } catch (const DbError&) {
                // The refusal that goes on is the error to tell.
            }
            throw;
        }
    }
    try {
        tr.commit();
    } catch (const DbError& e) {
        // A commit whose answer the lost connection took may have gone through: no word either
        // way, the undo asks the database.
        if (apresValidation && !e.connexionPerdue())
            apresValidation(false);
        throw;
    }
    if (apresValidation)
        apresValidation(true);
}

void ScriptRunner::interrompreTravail(fb::Transaction& tr)
{
    // An inactive transaction has nothing to undo. In a simulation the transaction stays open,
    // back at the last segment.
    if (!tr.isActive())
        return;
    if (simulation)
        segments::revenir(tr);
    else
        tr.rollback();
}

bool ScriptRunner::signaler(int numero, const ScriptStatement& instruction, const QStringList& lignes,
                            const DbError& erreur, bool retourArriere)
{
    // The handler starts from doRollBack = retourArriere and Stop = true, so a handler that
    // changes neither stops the run. m_etatSql is set first so that the handler can read
    // lastSQLState().
    bool doRollBack = retourArriere;
    bool stop = true;
    m_etatSql = erreur.sqlState();
    OnExecuteError(*this, numero, instruction.startLine + 1, script::lignesInstruction(lignes, instruction),
                   erreur.sqlCode(), erreur.texteCrLf(), doRollBack, stop);
    m_arret = stop;
    return doRollBack;
}

QString LigneErreurScript(int StatementNo, const QString& Msg)
{
    QString message = Msg;
    // Only CR LF pairs become spaces: statement 3 with "x\r\ny" gives error stmt #3 : "x y".
    message.replace(QLatin1String("\r\n"), QLatin1String(" "));
    return QStringLiteral("error stmt #") + QString::number(StatementNo) + QStringLiteral(" : \"") + message
        + QLatin1Char('"');
}

namespace segments {

namespace {
// One name for every segment, so each new SAVEPOINT marks the point that revenir goes back to.
const char* const kNom = "MSP_SIMULATION";
}

void ouvrir(fb::Transaction& tr)
{
    tr.start();
    tr.executeImmediate(QStringLiteral("SAVEPOINT ") + QLatin1String(kNom));
}

void valider(fb::Transaction& tr)
{
    // Releasing the savepoint, then setting it again under the same name, moves the segment's
    // start to now. A later revenir then undoes only what came after this commit.
    tr.executeImmediate(QStringLiteral("RELEASE SAVEPOINT ") + QLatin1String(kNom));
    tr.executeImmediate(QStringLiteral("SAVEPOINT ") + QLatin1String(kNom));
}

void revenir(fb::Transaction& tr)
{
    tr.executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT ") + QLatin1String(kNom));
}

} // namespace segments
