#include "journal/EmpreinteLigne.h"

#include <QCryptographicHash>
#include <QtEndian>

QByteArray EmpreinteImage(const QList<Cellule>& image)
{
    // Not a defence against anyone: the journal is a file its reader can edit anyway. Lengths
    // keep two images whose bytes merely run together apart.
    // One per row, never one per thread: the Windows toolchain frees a thread's own variables
    // before it destroys them, and an object with a destructor there corrupts the heap when
    // the run's thread ends.
    QCryptographicHash h(QCryptographicHash::Md5);
    for (const Cellule& c : image) {
        char tete[5];
        tete[0] = c.nul ? 0 : 1;
        qToLittleEndian<quint32>(quint32(c.octets.size()), tete + 1);
        h.addData(QByteArrayView(tete, sizeof tete));
        h.addData(c.octets);
    }
    return h.result().left(8);
}
