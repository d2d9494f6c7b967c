#pragma once
// The window's controls found as the operator's scripts find them, by their names, and its
// controllers by their kind. A missing one ends the test with its name, not on a null pointer.
#include <QObject>
#include <QString>

template <typename T>
T* trouver(const QObject& parent, const char* nom = nullptr)
{
    T* trouve = parent.findChild<T*>(nom ? QString::fromLatin1(nom) : QString());
    if (!trouve)
        qFatal("%s introuvable", nom ? nom : T::staticMetaObject.className());
    return trouve;
}
