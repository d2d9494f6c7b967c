#pragma once
// What the undo compares a row with: a digest of its whole image, each cell's null mark and
// exact bytes in column order. The journal keeps it for every row a block left, so that a row
// is put back only when it still stands, column for column, as that block's operation left it.
#include "journal/Cellule.h"

#include <QByteArray>
#include <QList>

// 8 bytes: a change that goes unseen once in 2^64 rows.
QByteArray EmpreinteImage(const QList<Cellule>& image);
