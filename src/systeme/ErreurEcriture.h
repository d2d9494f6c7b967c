#pragma once
#include <QString>
#include <stdexcept>

// A journal the program writes (the run log, the undo journal) that cannot be written: its
// path and the reason, for the message that names both.
class ErreurEcriture : public std::runtime_error
{
public:
    ErreurEcriture(const QString& chemin, const QString& raison)
        : std::runtime_error(raison.toStdString()), m_chemin(chemin), m_texte(raison)
    {
    }
    const QString& chemin() const { return m_chemin; }
    const QString& texte() const { return m_texte; }

private:
    QString m_chemin;
    QString m_texte;
};
