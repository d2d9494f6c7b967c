#pragma once
// What the files of the client layer share and nobody else sees: the loaded library and the
// helpers that wrap every call in a status object and turn a failure into DbError. Include it
// only from the client layer's own files.
#include "firebird/Client.h"
#include "systeme/SignauxLot.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

#include <utility>

namespace fb {

using Firebird::FbException;
using Firebird::IMaster;
using Firebird::IProvider;
using Firebird::IStatus;
using Firebird::IUtil;
using Firebird::IXpbBuilder;
using Firebird::ThrowStatusWrapper;

struct Client::Impl
{
    IMaster* master = nullptr;
    IUtil* util = nullptr;
    IProvider* dispatcher = nullptr;
    decltype(&isc_sqlcode) sqlcode = nullptr;
    decltype(&fb_sqlstate) sqlstate = nullptr;
    decltype(&fb_interpret) interpret = nullptr;
    unsigned version = 0;   // the library's major << 8 | minor
    bool arrete = false;
};

// The isc_dpb_config (or isc_spb_config) text that sends a connection string to its one
// provider: the loaded library's embedded engine for a local path, the network otherwise.
// Empty when the library is of a version whose engine has no known name: its default list.
QByteArray configurationFournisseur(const Client::Impl& c, bool local);

// The library's error status as DbError: its lines (each line after the first starts with
// "-"), the SQL code and the SQLSTATE.
DbError versDbError(const Client::Impl& c, const IStatus* statut);

// Texts travel as Windows-1252 bytes.
QByteArray octets(const QString& s);

// "C:\x", "/x", "x.fdb", "service_mgr" or an alias: no host part, the embedded engine serves it.
bool estCheminLocal(const QString& connexion);

// Owns one reference to an interface of the library and releases it when it goes. The calls
// that end an object (close, free, detach, commit, rollback) release it themselves when they
// succeed: finish() makes such a call and releases the reference only when the call failed.
template <class T>
class Owned
{
public:
    Owned() = default;
    explicit Owned(T* p) : m_p(p) {}
    ~Owned() { reset(); }
    Owned(Owned&& autre) noexcept : m_p(std::exchange(autre.m_p, nullptr)) {}
    Owned& operator=(Owned&& autre) noexcept
    {
        if (this != &autre)
            reset(std::exchange(autre.m_p, nullptr));
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    void reset(T* p = nullptr)
    {
        if (T* ancien = std::exchange(m_p, p))
            ancien->release();
    }
    // The object was ended by a call that released it: nothing is left to release.
    void forget() { m_p = nullptr; }

    // Ends the object with fin(status, object) through appel. The handle is empty afterwards
    // whatever happens: an object whose end failed is released all the same.
    template <class A, class F>
    void finish(A& appel, F&& fin)
    {
        Owned garde(std::exchange(m_p, nullptr));
        if (!garde)
            return;
        appel([&](auto* s) { fin(s, garde.get()); });
        garde.forget();
    }

private:
    T* m_p = nullptr;
};

// One status object for one call of the library; failures come out as DbError.
class Appel
{
public:
    explicit Appel(const Client::Impl& c) : m_client(c), m_statut(c.master->getStatus()) {}
    ~Appel() { m_statut.dispose(); }
    Appel(const Appel&) = delete;
    Appel& operator=(const Appel&) = delete;

    template <class F>
    auto operator()(F&& f)
    {
        try {
            m_statut.init();
            return f(&m_statut);
        } catch (const FbException& e) {
            throw versDbError(m_client, e.getStatus());
        }
    }

private:
    const Client::Impl& m_client;
    ThrowStatusWrapper m_statut;
};

// Runs f, swallowing every failure: for destructors and clean-up paths.
template <class F>
void sansErreur(const Client::Impl& c, F&& f)
{
    try {
        Appel appel(c);
        appel(std::forward<F>(f));
    } catch (...) {
        // Wanted by the caller: a destructor or a clean-up path that has no one to tell.
    }
}

class Bloc
{
public:
    Bloc(const Client::Impl& c, unsigned genre) : m_client(c)
    {
        Appel appel(c);
        m_bloc = appel([&](ThrowStatusWrapper* s) { return c.util->getXpbBuilder(s, genre, nullptr, 0); });
    }
    ~Bloc() { m_bloc->dispose(); }
    Bloc(const Bloc&) = delete;
    Bloc& operator=(const Bloc&) = delete;

    void tag(unsigned char t)
    {
        Appel appel(m_client);
        appel([&](ThrowStatusWrapper* s) { m_bloc->insertTag(s, t); });
    }
    void entier(unsigned char t, int v)
    {
        Appel appel(m_client);
        appel([&](ThrowStatusWrapper* s) { m_bloc->insertInt(s, t, v); });
    }
    void texte(unsigned char t, const QByteArray& v)
    {
        Appel appel(m_client);
        appel([&](ThrowStatusWrapper* s) { m_bloc->insertString(s, t, v.constData()); });
    }
    unsigned longueur()
    {
        Appel appel(m_client);
        return appel([&](ThrowStatusWrapper* s) { return m_bloc->getBufferLength(s); });
    }
    const unsigned char* octets()
    {
        Appel appel(m_client);
        return appel([&](ThrowStatusWrapper* s) { return m_bloc->getBuffer(s); });
    }

private:
    const Client::Impl& m_client;
    IXpbBuilder* m_bloc = nullptr;
};

} // namespace fb
