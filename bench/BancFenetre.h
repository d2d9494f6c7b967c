#pragma once
// What the benchmarks of the window share: the program's set-up for one configuration root, and
// a note of a widget's first paint once armed, since they time what the operator waits for,
// until a grid shows its rows.
#include "commandes/ConsoleOperator.h"
#include "systeme/Environnement.h"
#include "firebird/Client.h"
#include "db/Session.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>

// The application (offscreen by QT_QPA_PLATFORM), the configuration root of argv[1], a session
// not yet connected and a console operator, torn down in the program's order.
struct BancFenetre
{
    // The configuration root is the one argument; else the usage line, and false.
    static bool racineDonnee(int argc, const char* programme)
    {
        if (argc == 2)
            return true;
        std::fprintf(stderr, "usage: %s RACINE\n", programme);
        return false;
    }

    BancFenetre(int& argc, char** argv) : app(argc, argv)
    {
        DefinirDossierExecutable(QString::fromLocal8Bit(argv[1]));
    }

    QApplication app;
    fb::FinClient fin;
    Session session;
    ConsoleOperator operateur;
};

class Peinture : public QObject
{
public:
    bool peinte = false;
    bool armee = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (armee && e->type() == QEvent::Paint) {
            const bool r = QObject::eventFilter(o, e);
            peinte = true;
            return r;
        }
        return QObject::eventFilter(o, e);
    }
};
