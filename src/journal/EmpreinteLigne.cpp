#include "journal/EmpreinteLigne.h"

#include <QCryptographicHash>
#include <QtEndian>

QByteArray EmpreinteImage(const QList<Cellule>& image)
{
    // Not a defence against anyone: the journal is a file its reader can edit anyway. Lengths
    // keep two images whose bytes merely run together apart.
    // One per thread, reset for each row: a row's digest costs no allocation.
    thread_local QCryptographicHash h(QCryptographicHash::Md5);
    h.reset();
    for (const Cellule& c : image) {
        char tete[5];
        tete[0] = c.nul ? 0 : 1;
        qToLittleEndian<quint32>(quint32(c.octets.size()), tete + 1);
        h.addData(QByteArrayView(tete, sizeof tete));
        h.addData(c.octets);
    }
    return h.result().left(8);
}
